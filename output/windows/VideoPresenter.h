#pragma once
// The Direct3D 11 presenter of the display frame. (Placeholder until the
// presenter is built: it never opens, so the shell takes the GDI path.)

#include <windows.h>

#include <cstdint>
#include <string>

#include "output/DisplayFrame.h"
#include "output/PresentOutcome.h"

namespace qira::output {

struct VideoPresenterStatistics {
    std::uint64_t submittedFrames = 0;
    std::uint64_t presentedFrames = 0;
    std::uint64_t deviceRecoveries = 0;
    std::int32_t lastHresult = 0;
    bool active = false;
    bool usingWarp = false;
};

class VideoPresenter {
public:
    VideoPresenter() = default;
    ~VideoPresenter() { releaseAll(); }
    VideoPresenter(const VideoPresenter&) = delete;
    VideoPresenter& operator=(const VideoPresenter&) = delete;

    bool open(HWND surface, std::wstring& error) {
        window = surface;
        error = L"The Direct3D 11 presenter is not available in this build.";
        return false;
    }
    void releaseAll() { active = false; }
    bool resize(int width, int height, std::wstring& error) {
        (void)error;
        clientWidth = width > 0 ? width : 0;
        clientHeight = height > 0 ? height : 0;
        clientEmpty = width <= 0 || height <= 0;
        return true;
    }
    PresentOutcome present(const std::uint32_t* pixels, const CaptureAperture& aperture, std::wstring& error,
                           bool vsync) {
        (void)pixels;
        (void)aperture;
        (void)vsync;
        error = L"The Direct3D 11 presenter is not available in this build.";
        return {kPresentFailed, 0};
    }
    bool recreate(std::wstring& error) { return open(window, error); }
    bool recover(std::wstring& error) { return open(window, error); }
    VideoPresenterStatistics statistics() const { return {}; }
    static bool isDeviceLost(std::int32_t hr) {
        const auto u = static_cast<std::uint32_t>(hr);
        return u == 0x887A0005u || u == 0x887A0006u || u == 0x887A0007u || u == 0x887A0020u;
    }

    HWND window = nullptr;
    std::uint64_t submittedFrames = 0;
    std::uint64_t presentedFrames = 0;
    std::uint64_t deviceRecoveries = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    CaptureAperture sourceAperture{};
    std::int32_t lastHresult = 0;
    bool active = false;
    bool clientEmpty = false;
    bool usingWarp = false;
    bool displayFourThree = true;
    std::uint32_t filter = 0;
    std::uint32_t crtFullBrightness = 100;
};

}  // namespace qira::output
