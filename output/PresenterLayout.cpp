#include "output/PresenterLayout.h"

#include "media/Bytes.h"

#include <bit>

namespace qira::output {

std::optional<PresenterViewport> fitPresenterViewport(std::int32_t clientWidth, std::int32_t clientHeight,
                                                      bool fourThree, const CaptureAperture& aperture) {
    const std::int64_t w = clientWidth > 0 ? clientWidth : 0;
    const std::int64_t h = clientHeight > 0 ? clientHeight : 0;
    if (w == 0 || h == 0) {
        return std::nullopt;
    }
    std::int64_t vw = 0;
    std::int64_t vh = 0;
    if (fourThree) {
        vh = 3 * w / 4;
        vw = w;
        if (vh > h) {
            vh = h;
            vw = 4 * h / 3;
        }
    } else {
        if (aperture.right <= aperture.left || aperture.bottom <= aperture.top) {
            return std::nullopt;
        }
        const std::int64_t aw = aperture.right - aperture.left;
        const std::int64_t ah = aperture.bottom - aperture.top;
        vh = w * ah / aw;
        vw = w;
        if (vh > h) {
            vh = h;
            vw = h * aw / ah;
        }
    }
    if (vw == 0 || vh == 0) {
        return std::nullopt;
    }
    return PresenterViewport{static_cast<std::int32_t>((w - vw) / 2), static_cast<std::int32_t>((h - vh) / 2),
                             static_cast<std::int32_t>(vw), static_cast<std::int32_t>(vh)};
}

float PresenterConstants::c0(int i) const { return std::bit_cast<float>(words[static_cast<std::size_t>(i)]); }
float PresenterConstants::c1(int i) const { return std::bit_cast<float>(words[static_cast<std::size_t>(4 + i)]); }
float PresenterConstants::brightness() const { return std::bit_cast<float>(words[10]); }

PresenterConstants packPresenterConstants(const CaptureAperture& aperture, const PresenterViewport& viewport,
                                          std::uint32_t filter, std::uint64_t submittedFrames,
                                          std::uint32_t crtFullBrightness) {
    const std::uint32_t aw = aperture.right > aperture.left ? aperture.right - aperture.left : 0;
    const std::uint32_t ah = aperture.bottom > aperture.top ? aperture.bottom - aperture.top : 0;
    const auto word = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    const auto f = [](std::uint32_t value) { return static_cast<float>(value); };
    PresenterConstants c;
    c.words = {
        word(f(aperture.left) / 320.0f),
        word(f(aperture.top) / 240.0f),
        word(f(aw) / 320.0f),
        word(f(ah) / 240.0f),
        word(f(aw)),
        word(f(ah)),
        word(f(static_cast<std::uint32_t>(viewport.width))),
        word(f(static_cast<std::uint32_t>(viewport.height))),
        filter,
        static_cast<std::uint32_t>(submittedFrames & 3),
        word(f(crtFullBrightness) / 100.0f),
        0,
    };
    return c;
}

std::wstring formatPresenterFailure(std::wstring_view step, std::int32_t hresult) {
    // The message buffer holds 192 characters with its terminator.
    constexpr std::size_t kCapacity = 191;
    std::wstring text(step);
    text += L" failed (HRESULT 0x";
    state::appendHexNumber(text, static_cast<std::uint32_t>(hresult), 8, true);
    text += L").";
    if (text.size() > kCapacity) {
        return L"D3D11/DXGI operation failed.";
    }
    return text;
}

}  // namespace qira::output
