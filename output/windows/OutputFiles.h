#pragma once
// The Windows side of the files that leave the program: the error text with
// the system's wording, handle and temporary-file ownership, the COM
// apartment of an output operation, and publishing a finished screenshot
// under a unique name.

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "output/DisplayFrame.h"
#include "output/OutputNames.h"

namespace qira::output {

// step + " failed: " + the system's text for the code (its line break kept),
// or step + " failed (Windows error N)." when the system has no text.
std::wstring formatWindowsError(const std::wstring& step, DWORD error);

// Closes the handle unless it is INVALID_HANDLE_VALUE, and marks it closed.
void closeFileHandle(HANDLE& handle);

// Deletes the file it names when it goes out of scope; a caller that has
// published the file clears the path first.
class TemporaryFileGuard {
public:
    TemporaryFileGuard() = default;
    explicit TemporaryFileGuard(std::wstring file) : path(std::move(file)) {}
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;
    ~TemporaryFileGuard();

    std::wstring path;
};

// The calling thread's single-threaded COM apartment for the lifetime of
// the object. A thread already in another apartment is accepted and left as
// it is.
class ComApartment {
public:
    ComApartment() = default;
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

    // S_OK, S_FALSE and RPC_E_CHANGED_MODE count as success.
    HRESULT enter();
    bool initialised() const { return initialised_; }

private:
    bool initialised_ = false;
};

LocalTime toLocalTime(const SYSTEMTIME& time);
std::wstring formatGuidHex(const GUID& guid);

// Creates the folder; an existing directory is accepted. 0 or the error.
DWORD createOutputFolder(const std::wstring& path);

// Moves the finished screenshot `temporary` into `snapFolder` under
// "Zorv-YYYYMMDD-HHMMSS-mmm.png" (or with -001 to -999), never replacing a
// file. `temporary` is cleared on success and left for its guard otherwise.
RecordingResult publishScreenshot(std::wstring& temporary, const std::wstring& snapFolder, const SYSTEMTIME& time);

}  // namespace qira::output
