#pragma once
// The small Windows steps of start-up.

#include <windows.h>

#include <cstdint>
#include <string>

namespace qira::shell {

struct AppState;
struct AppPaths;

// The executable's full path, by a buffer that starts at 512 characters and
// doubles while the answer is truncated, up to 32,768; then the folder and
// the paths beside it.
bool resolveApplicationPaths(AppPaths& paths);
// Creates the folder and any missing parents; an existing folder is fine.
bool createFolderTree(const std::wstring& folder);
bool regularFileExists(const std::wstring& path);
// xinput1_4.dll from the system folder only, and its XInputGetState.
void loadXInput(AppState& app);
LANGID uiLanguageIdentifier(std::int32_t language);

}  // namespace qira::shell
