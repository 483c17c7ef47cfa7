#include "output/windows/RecordingFiles.h"

#include "media/BinaryFile.h"
#include "output/OutputNames.h"
#include "output/Publishing.h"
#include "output/RecordingTimebase.h"
#include "output/windows/OutputFiles.h"

namespace qira::output {

SYSTEMTIME recordingStartTime(const LocalTimeSource& source) {
    if (source) {
        return source();
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

bool checkRecordingRequest(const std::wstring& exeFolder, const wchar_t* identity, std::size_t identityLength,
                           std::uint64_t framePeriod, const wchar_t* timingMessage, std::wstring& error) {
    if (!isAbsoluteOutputFolder(exeFolder)) {
        error = L"The executable directory is invalid.";
        return false;
    }
    if (identity == nullptr || !isRecordingIdentity(std::wstring_view(identity, identityLength))) {
        error = L"The recording requires a normalized ROM SHA-256 identity.";
        return false;
    }
    if (framePeriod == 0 || framePeriod > kMaxRecordingFramePeriod) {
        error = timingMessage;
        return false;
    }
    return true;
}

bool prepareRecordDirectory(const std::wstring& exeFolder, std::wstring& recordDirectory, std::wstring& error) {
    recordDirectory = state::joinPath(exeFolder, L"record");
    if (!isValidOutputPath(recordDirectory)) {
        error = L"The recording directory path is too long or invalid.";
        return false;
    }
    const DWORD failure = createOutputFolder(recordDirectory);
    if (failure != 0) {
        error = formatWindowsErrorCode(L"Creating the recording directory", failure);
        return false;
    }
    return true;
}

HRESULT newGuidHex(std::wstring& hex) {
    GUID guid{};
    const HRESULT hr = CoCreateGuid(&guid);
    if (SUCCEEDED(hr)) {
        hex = formatGuidHex(guid);
    }
    return hr;
}

RecordingResult publishRecording(std::wstring& temporaryPath, const std::wstring& recordDirectory,
                                 const std::wstring& identityPrefix, const SYSTEMTIME& startTime,
                                 std::wstring_view extension, const RecordingPublishTexts& texts) {
    SetFileAttributesW(temporaryPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const LocalTime stamp = toLocalTime(startTime);
    RecordingResult result = publishUnderUniqueName(
        temporaryPath, recordDirectory,
        [&](unsigned n) { return formatRecordingFileName(identityPrefix, stamp, n, extension); },
        [&](const std::wstring& finalPath) -> MoveAttempt {
            if (MoveFileExW(temporaryPath.c_str(), finalPath.c_str(), 0)) {
                return {MoveAttempt::kMoved, 0};
            }
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                return {MoveAttempt::kNameTaken, error};
            }
            return {MoveAttempt::kFailed, error};
        },
        [&](std::uint32_t error) { return formatWindowsErrorCode(texts.failedStep, error); },
        {texts.invalidPath, texts.noUniqueName});
    if (!result.ok && !temporaryPath.empty()) {
        // The recording itself is complete: keep it rather than lose it.
        result.message += L" The completed recording was kept as \"";
        result.message += temporaryPath;
        result.message += L"\".";
        temporaryPath.clear();
    }
    return result;
}

}  // namespace qira::output
