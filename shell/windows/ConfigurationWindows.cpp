#include "shell/windows/ConfigurationWindows.h"

#include "media/windows/WindowsMedia.h"

namespace qira::shell {

ConfigurationStartup readConfigurationFromDisk(const std::wstring& zorvIniPath, const std::wstring& qiraIniPath,
                                               const Settings& defaults) {
    qira::state::WindowsMediaFileHost host;
    return readConfiguration(host, zorvIniPath, qiraIniPath, defaults);
}

qira::state::AtomicWriteResult writeConfigurationToDisk(const std::wstring& zorvIniPath, const Settings& settings) {
    qira::state::WindowsAtomicWriteHost host;
    return writeConfiguration(host, zorvIniPath, settings);
}

}  // namespace qira::shell
