#pragma once
// The result of one present, shared by the presenter, the present glue and
// the presentation trace.

#include <cstdint>

namespace qira::output {

enum PresentStatus : std::uint8_t {
    kPresented = 0,
    kPresentedAfterRecovery = 1,
    kNothingToDraw = 2,
    kOccluded = 3,
    kInvalidFrame = 4,
    kPresentFailed = 6,
    kStillDrawing = 7,
};

struct PresentOutcome {
    std::uint8_t status = kPresentFailed;
    std::int32_t hresult = 0;
};

// Statuses 0, 1, 2, 3 and 7 keep the Direct3D 11 path; 4 and 6 end it.
inline bool presentKeepsPath(std::uint8_t status) {
    return status == kPresented || status == kPresentedAfterRecovery || status == kNothingToDraw ||
           status == kOccluded || status == kStillDrawing;
}

}  // namespace qira::output
