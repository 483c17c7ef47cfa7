#include "output/windows/OutputFiles.h"

#include "media/windows/WindowsMedia.h"
#include "output/Publishing.h"

namespace qira::output {

std::wstring formatWindowsError(const std::wstring& step, DWORD error) {
    std::wstring text = state::win32FailureText(step.c_str(), error);
    // Nothing after " failed": the system has no text for the code.
    if (text.size() == step.size() + std::wstring_view(L" failed").size()) {
        text += L" (Windows error ";
        text += std::to_wstring(error);
        text += L").";
    }
    return text;
}

void closeFileHandle(HANDLE& handle) {
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

TemporaryFileGuard::~TemporaryFileGuard() {
    if (!path.empty()) {
        DeleteFileW(path.c_str());
    }
}

ComApartment::~ComApartment() {
    if (initialised_) {
        CoUninitialize();
    }
}

HRESULT ComApartment::enter() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hr)) {
        initialised_ = true;
        return hr;
    }
    return hr == RPC_E_CHANGED_MODE ? S_OK : hr;
}

LocalTime toLocalTime(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

std::wstring formatGuidHex(const GUID& guid) {
    std::uint8_t tail[8];
    for (int i = 0; i < 8; ++i) {
        tail[i] = guid.Data4[i];
    }
    return formatGuidHex(guid.Data1, guid.Data2, guid.Data3, tail);
}

DWORD createOutputFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return 0;
        }
    }
    return error;
}

RecordingResult publishScreenshot(std::wstring& temporary, const std::wstring& snapFolder, const SYSTEMTIME& time) {
    const LocalTime stamp = toLocalTime(time);
    return publishUnderUniqueName(
        temporary, snapFolder, [&](unsigned n) { return screenshotFileName(stamp, n); },
        [&](const std::wstring& finalPath) -> MoveAttempt {
            if (MoveFileExW(temporary.c_str(), finalPath.c_str(), MOVEFILE_WRITE_THROUGH)) {
                return {MoveAttempt::kMoved, 0};
            }
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                return {MoveAttempt::kNameTaken, error};
            }
            return {MoveAttempt::kFailed, error};
        },
        [](std::uint32_t error) { return formatWindowsError(L"Publishing the completed screenshot", error); },
        {L"The final screenshot path is too long or invalid.", L"A unique screenshot filename could not be created."});
}

}  // namespace qira::output
