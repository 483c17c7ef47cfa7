#pragma once
// Zorv.ini on disk: read once at start-up, written after every change.

#include <string>

namespace qira::shell {

struct AppState;

struct ConfigurationWriteResult {
    bool ok = false;
    std::wstring message;
};

// Chooses Zorv.ini or qira.ini and reads it into app.settings. Answers
// whether Zorv.ini must be written now (it was not found, or its status
// could not be read). A Zorv.ini that exists but cannot be read is kept:
// app.configurationKept is set and the reason goes to `note`.
bool readStartupConfiguration(AppState& app, std::wstring& note);

// The one way settings reach the disk. Refused while the configuration is
// kept unchanged.
ConfigurationWriteResult writeConfiguration(AppState& app);

}  // namespace qira::shell
