#pragma once
// Zorv.ini on disk: the configuration reader and writer over the Windows
// file services of the media code.

#include "shell/Configuration.h"

#include <string>

namespace qira::shell {

// Start-up: chooses Zorv.ini or qira.ini and reads it (see readConfiguration).
ConfigurationStartup readConfigurationFromDisk(const std::wstring& zorvIniPath, const std::wstring& qiraIniPath,
                                               const Settings& defaults);

// Writes the complete configuration to Zorv.ini atomically.
qira::state::AtomicWriteResult writeConfigurationToDisk(const std::wstring& zorvIniPath, const Settings& settings);

}  // namespace qira::shell
