#pragma once
// The arithmetic of the Direct3D 11 presenter that needs no Direct3D: where
// the picture goes in the client area, the 48 bytes of shader constants, the
// failure texts and which results mean a lost device.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/DisplayFrame.h"
#include "shell/Settings.h"

namespace qira::output {

// The largest client side the swap chain is resized to.
inline constexpr std::int32_t kMaxPresenterSide = 16384;

// What the presenter reports to the diagnostics: a copy of its fields.
struct VideoPresenterStatistics {
    bool active = false;
    bool usingWarp = false;
    std::uint32_t adapterVendorId = 0;
    std::uint32_t adapterDeviceId = 0;
    std::uint32_t featureLevel = 0;
    std::uint64_t dedicatedVideoMemory = 0;
    std::uint64_t sharedSystemMemory = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::uint64_t submittedFrames = 0;
    std::uint64_t presentedFrames = 0;
    std::uint64_t deviceRecoveries = 0;
    std::int32_t lastHresult = 0;
};

// The part of the client area the picture is drawn into; the rest is black.
struct PresenterViewport {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The largest 4:3 rectangle (with `fourThree`) or rectangle of the aperture's
// aspect that fits the client area, centred. Nothing when there is nothing to
// draw: an empty client area, an empty aperture or a viewport of no pixels.
std::optional<PresenterViewport> fitPresenterViewport(std::int32_t clientWidth, std::int32_t clientHeight,
                                                      bool fourThree, const CaptureAperture& aperture);

// The filter numbers are the settings' `VideoFilter` values (0-10); any
// larger number draws `composite`.
//
// The 48-byte constant buffer the shaders read as c0, c1 and c2, as twelve
// 32-bit words in register order.
struct PresenterConstants {
    std::array<std::uint32_t, 12> words{};
    float c0(int i) const;
    float c1(int i) const;
    std::uint32_t filter() const { return words[8]; }
    std::uint32_t frameCycle() const { return words[9]; }
    float brightness() const;
};
PresenterConstants packPresenterConstants(const CaptureAperture& aperture, const PresenterViewport& viewport,
                                          std::uint32_t filter, std::uint64_t submittedFrames,
                                          std::uint32_t crtFullBrightness);

// "STEP failed (HRESULT 0xXXXXXXXX)." for a failing Direct3D or DXGI step;
// "D3D11/DXGI operation failed." when the text would not fit the presenter's
// 192-character message buffer.
std::wstring formatPresenterFailure(std::wstring_view step, std::int32_t hresult);

// DXGI_ERROR_DEVICE_REMOVED, _DEVICE_HUNG, _DEVICE_RESET and
// _DRIVER_INTERNAL_ERROR: the results after which the device is rebuilt.
constexpr bool isDeviceLostResult(std::int32_t hresult) {
    const auto u = static_cast<std::uint32_t>(hresult);
    return u == 0x887A0005u || u == 0x887A0006u || u == 0x887A0007u || u == 0x887A0020u;
}

}  // namespace qira::output
