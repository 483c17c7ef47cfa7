#pragma once
// Moving a finished file to a new, unique name: the plain time-stamped name
// first, then the names with the suffixes -001 to -999. An existing file is
// never replaced.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/DisplayFrame.h"

namespace qira::output {

struct MoveAttempt {
    enum Outcome { kMoved, kNameTaken, kFailed };
    Outcome outcome = kFailed;
    std::uint32_t error = 0;  // the system's code when kFailed
};

struct PublishTexts {
    std::wstring_view invalidPath;   // a final path fails the output-path check
    std::wstring_view noUniqueName;  // all 1,000 names are taken
};

// Tries the names nameFor(0) to nameFor(999) in `folder`. `move` moves the
// finished file to a final path without replacing anything; a failure other
// than a taken name ends with failureText(error). On success `temporary` is
// cleared (so that nothing deletes the published file) and the result holds
// the final path; on failure `temporary` is left as it was.
RecordingResult publishUnderUniqueName(std::wstring& temporary, const std::wstring& folder,
                                       const std::function<std::wstring(unsigned)>& nameFor,
                                       const std::function<MoveAttempt(const std::wstring&)>& move,
                                       const std::function<std::wstring(std::uint32_t)>& failureText,
                                       const PublishTexts& texts);

}  // namespace qira::output
