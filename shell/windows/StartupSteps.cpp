#include "shell/windows/StartupSteps.h"

#include <vector>

#include "shell/windows/AppState.h"

namespace qira::shell {

bool resolveApplicationPaths(AppPaths& paths) {
    std::vector<wchar_t> buffer(512);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        SetLastError(0);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) return false;
        if (length < size - 1) {
            const std::wstring full(buffer.data(), length);
            const std::size_t slash = full.find_last_of(L"\\/");
            if (slash == std::wstring::npos) return false;
            paths.exeFolder = full.substr(0, slash);
            paths.biosFolder = paths.exeFolder + L"\\bios";
            paths.saveFolder = paths.exeFolder + L"\\save";
            paths.iniPath = paths.exeFolder + L"\\Zorv.ini";
            paths.legacyIniPath = paths.exeFolder + L"\\qira.ini";
            return true;
        }
        if (size >= 32'768) return false;
        buffer.resize(size * 2);
    }
}

bool createFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::size_t slash = folder.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 0) {
        const std::wstring parent = folder.substr(0, slash);
        // A drive root ("C:") exists or not; it is never created.
        if (!(parent.size() == 2 && parent[1] == L':') && !createFolderTree(parent)) return false;
    }
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD after = GetFileAttributesW(folder.c_str());
    return after != INVALID_FILE_ATTRIBUTES && (after & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool regularFileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void loadXInput(AppState& app) {
    app.xinputModule = LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (app.xinputModule == nullptr) return;
    app.xinputGetState =
        reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(app.xinputModule, "XInputGetState")));
    if (app.xinputGetState == nullptr) {
        FreeLibrary(app.xinputModule);
        app.xinputModule = nullptr;
    }
}

LANGID uiLanguageIdentifier(std::int32_t language) {
    switch (language) {
        case 0: return 0x0404;
        case 1: return 0x0409;
        case 2: return 0x0411;
        case 3: return 0x040C;
        case 4: return 0x040A;
        case 5: return 0x0804;
        default: return 0x0409;
    }
}

}  // namespace qira::shell
