#pragma once
// Files and folders for the Windows test programs: a scratch folder that is
// removed afterwards, whole-file reads and writes, folder listings, and the
// folder in which tests keep media files for the checks that run outside
// Wine (ffprobe, pngcheck).

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qira::test {

inline void removeTree(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring child = path + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// A fresh, empty folder under the temporary folder.
class ScratchFolder {
public:
    ScratchFolder() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        GUID guid{};
        CoCreateGuid(&guid);
        wchar_t name[64];
        swprintf(name, 64, L"zorv-test-%08lX%04X", static_cast<unsigned long>(guid.Data1), guid.Data2);
        path_ = std::wstring(temp) + name;
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() { removeTree(path_); }

    const std::wstring& path() const { return path_; }
    std::wstring join(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// The names in a folder (hidden ones too), sorted by the file system.
inline std::vector<std::wstring> listFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

inline std::vector<std::uint8_t> readWholeFile(const std::wstring& path) {
    std::vector<std::uint8_t> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 0x4000'0000) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
            bytes.clear();
        }
    }
    CloseHandle(file);
    return bytes;
}

inline bool writeWholeFile(const std::wstring& path, const void* data, std::size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(file);
    return ok;
}

inline std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The folder named by ZORV_MEDIA_DIR (a Linux path, reached through drive
// Z:), or empty when the variable is not set.
inline std::wstring mediaCheckFolder() {
    const char* folder = std::getenv("ZORV_MEDIA_DIR");
    if (folder == nullptr || *folder == '\0') {
        return {};
    }
    std::wstring path = L"Z:";
    for (const char* c = folder; *c != '\0'; ++c) {
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*c));
    }
    return path;
}

// Keeps a file for the media checks: copies it as `name` and writes the
// reference files beside it, then adds `line` to manifest.txt. Nothing
// happens when no media folder is set.
struct MediaReference {
    std::string suffix;  // appended to the name: ".bgra", ".pcm", ".rgb"
    std::vector<std::uint8_t> bytes;
};

inline bool keepForMediaCheck(const std::wstring& file, const std::string& name, const std::string& line,
                              const std::vector<MediaReference>& references) {
    const std::wstring folder = mediaCheckFolder();
    if (folder.empty()) {
        return true;
    }
    const std::wstring target = folder + L"\\" + std::wstring(name.begin(), name.end());
    if (!CopyFileW(file.c_str(), target.c_str(), FALSE)) {
        return false;
    }
    for (const MediaReference& reference : references) {
        const std::string refName = name + reference.suffix;
        if (!writeWholeFile(folder + L"\\" + std::wstring(refName.begin(), refName.end()), reference.bytes.data(),
                            reference.bytes.size())) {
            return false;
        }
    }
    HANDLE manifest = CreateFileW((folder + L"\\manifest.txt").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  0, nullptr);
    if (manifest == INVALID_HANDLE_VALUE) {
        return false;
    }
    const std::string text = line + "\n";
    DWORD written = 0;
    const bool ok = WriteFile(manifest, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(manifest);
    return ok;
}

}  // namespace qira::test
