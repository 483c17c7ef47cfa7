#pragma once
// The present glue: what the shell does around one present of the display
// frame: the frame and aperture checks, the presenter's source rectangle,
// nothing to draw while the client area is empty, and one recreation and
// one more present after a lost device.

#include <cstdint>
#include <string>

#include "output/DisplayFrame.h"
#include "output/PresentOutcome.h"

namespace qira::shell {

// The presenter as the glue sees it.
class PresenterPort {
public:
    virtual ~PresenterPort() = default;
    virtual bool clientEmpty() const = 0;
    virtual void setSourceAperture(const output::CaptureAperture& aperture) = 0;
    virtual void countSubmittedFrame() = 0;
    virtual std::int32_t lastHresult() const = 0;
    virtual void setLastHresult(std::int32_t hresult) = 0;
    virtual output::PresentOutcome present(const std::uint32_t* pixels, const output::CaptureAperture& aperture,
                                           std::wstring& error, bool verticalSync) = 0;
    virtual bool recreate(std::wstring& error) = 0;
};

struct PresentGlueResult {
    output::PresentOutcome outcome;
    bool keepsDirect3D = true;  // false: statuses 4 and 6 end the Direct3D 11 path
    std::wstring error;         // the failure text for the fallback
};

PresentGlueResult presentThroughGlue(PresenterPort& presenter, const std::uint32_t* pixels, std::size_t pixelCount,
                                     const output::CaptureAperture& aperture, bool verticalSync);

}  // namespace qira::shell
