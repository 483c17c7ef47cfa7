#pragma once
// What the MP4 and AVI recorders share: the checks before a recording
// starts, the record folder, fresh temporary names, the start time, and
// publishing the finished file under a unique name.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/DisplayFrame.h"

namespace qira::output {

// The local time that names a recording; GetLocalTime when empty.
using LocalTimeSource = std::function<SYSTEMTIME()>;

SYSTEMTIME recordingStartTime(const LocalTimeSource& source);

// The executable folder, the game identity and the frame period, in that
// order; the first failure's text goes to `error`.
bool checkRecordingRequest(const std::wstring& exeFolder, const wchar_t* identity, std::size_t identityLength,
                           std::uint64_t framePeriod, const wchar_t* timingMessage, std::wstring& error);

// The executable folder joined with "record", created when missing.
bool prepareRecordDirectory(const std::wstring& exeFolder, std::wstring& recordDirectory, std::wstring& error);

// 32 upper-case hexadecimal digits of a fresh GUID.
HRESULT newGuidHex(std::wstring& hex);

// Whether a recorder may write: it exists, is open and holds no sticky
// error; otherwise the result says why.
template <class Recorder>
bool mayWrite(RecordingResult& result, const Recorder* recorder, const wchar_t* notActive) {
    if (recorder == nullptr || !recorder->isOpen()) {
        result = {false, {}, notActive};
        return false;
    }
    if (!recorder->writeError().empty()) {
        result = {false, {}, recorder->writeError()};
        return false;
    }
    return true;
}

// A failed result without a message, for when even that cannot be built.
inline void markFailed(RecordingResult& result) noexcept {
    result.ok = false;
    result.path.clear();
    result.message.clear();
}

struct RecordingPublishTexts {
    std::wstring_view invalidPath;
    std::wstring_view failedStep;
    std::wstring_view noUniqueName;
};

// Makes the finished temporary file an ordinary one and moves it into the
// record folder under "Zorv-<prefix>-<start time><extension>" (or with -001
// to -999), never replacing a file. `temporaryPath` is cleared on success.
// When no final name can be used, the complete recording stays where it is,
// visible, `temporaryPath` is cleared so that nothing deletes it, and the
// message names it.
RecordingResult publishRecording(std::wstring& temporaryPath, const std::wstring& recordDirectory,
                                 const std::wstring& identityPrefix, const SYSTEMTIME& startTime,
                                 std::wstring_view extension, const RecordingPublishTexts& texts);

}  // namespace qira::output
