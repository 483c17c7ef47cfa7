#include "shell/windows/ConfigurationFile.h"

#include "shell/windows/AppState.h"

namespace qira::shell {

bool readStartupConfiguration(AppState& app, std::wstring& note) {
    (void)app;
    (void)note;
    return false;
}

ConfigurationWriteResult writeConfiguration(AppState& app) {
    (void)app;
    return {true, {}};
}

}  // namespace qira::shell
