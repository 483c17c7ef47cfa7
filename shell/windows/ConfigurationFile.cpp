#include "shell/windows/ConfigurationFile.h"

#include "shell/windows/AppState.h"
#include "shell/windows/ConfigurationWindows.h"

namespace qira::shell {

bool readStartupConfiguration(AppState& app, std::wstring& note) {
    const ConfigurationStartup read = readConfigurationFromDisk(app.paths.iniPath, app.paths.legacyIniPath, app.settings);
    app.settings = read.settings;
    app.configurationKept = read.keepZorvIni;
    if (read.keepZorvIni) {
        note = uiText(app, L"無法讀取 Zorv.ini：本次以預設設定執行，且不會覆寫該檔案。",
                      L"Zorv.ini could not be read: Zorv runs with default settings and leaves the file unchanged. ");
        note += read.reason;
    }
    return read.writeAtStartup();
}

ConfigurationWriteResult writeConfiguration(AppState& app) {
    if (app.configurationKept) {
        return {false, L"Zorv.ini could not be read at start-up and is left unchanged in this run."};
    }
    const state::AtomicWriteResult written = writeConfigurationToDisk(app.paths.iniPath, app.settings);
    return {written.ok, written.message};
}

}  // namespace qira::shell
