#pragma once
// The PNG screenshot: the picture the player sees, encoded by the Windows
// Imaging Component and published in the snap folder beside the executable
// under a unique time-stamped name, never replacing a file.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/DisplayFrame.h"

namespace qira::tools {

struct ScreenshotOptions {
    // Asked before the PNG is encoded; a failure HRESULT stands in for the
    // encoder's own.
    std::function<HRESULT()> encoderFault;
};

struct ScreenshotResult {
    // ok with the final path, or the English detail of the failure.
    output::RecordingResult saved;
    // False when the 4:3 capture frame could not be prepared (no memory for
    // it, or the aperture is invalid); nothing else was tried.
    bool framePrepared = true;
};

// Saves the display frame as a PNG in <exeFolder>\snap, named by
// `captureTime`. With `fourThree` the picture is the 320x240 capture frame
// of the aperture; otherwise it is the aperture itself, which must be one of
// the video chip's display modes (320 or 256 wide, 240 or 224 high).
ScreenshotResult saveScreenshot(const std::uint32_t* pixels, std::size_t pixelCount,
                                const output::CaptureAperture& aperture, bool fourThree,
                                const std::wstring& exeFolder, const SYSTEMTIME& captureTime,
                                const ScreenshotOptions& options = {});

// A status-strip text in its two forms, for the UI-text selection.
struct ScreenshotText {
    bool error = false;  // errors are always shown; the rest is an operation message
    std::wstring traditionalChinese;
    std::wstring english;
};

// What to show after saveScreenshot.
ScreenshotText screenshotStatusText(const ScreenshotResult& result);
// What to show when no game frame has been rendered yet (nothing is saved).
ScreenshotText screenshotNoFrameText();

}  // namespace qira::tools
