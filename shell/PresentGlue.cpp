#include "shell/PresentGlue.h"

#include "output/PresenterLayout.h"

namespace qira::shell {

namespace {

constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057u);

PresentGlueResult refused(PresenterPort& presenter, const wchar_t* step) {
    presenter.setLastHresult(kInvalidArgument);
    return {{output::kInvalidFrame, kInvalidArgument}, false, output::formatPresenterFailure(step, kInvalidArgument)};
}

}  // namespace

PresentGlueResult presentThroughGlue(PresenterPort& presenter, const std::uint32_t* pixels, std::size_t pixelCount,
                                     const output::CaptureAperture& aperture, bool verticalSync) {
    if (pixels == nullptr || pixelCount < output::kFramePixels) return refused(presenter, L"frame span validation");
    if (!output::isValidAperture(aperture)) return refused(presenter, L"source aperture validation");
    presenter.setSourceAperture(aperture);
    if (presenter.clientEmpty()) {
        presenter.setLastHresult(0);
        return {{output::kNothingToDraw, 0}, true, {}};
    }
    PresentGlueResult result;
    presenter.countSubmittedFrame();
    result.outcome = presenter.present(pixels, aperture, result.error, verticalSync);
    if (result.outcome.status == output::kPresentFailed && output::isDeviceLostResult(result.outcome.hresult)) {
        if (presenter.recreate(result.error)) {
            result.outcome = presenter.present(pixels, aperture, result.error, verticalSync);
            if (result.outcome.status == output::kPresented) result.outcome.status = output::kPresentedAfterRecovery;
        } else {
            result.outcome = {output::kPresentFailed, presenter.lastHresult()};
        }
    }
    result.keepsDirect3D = output::presentKeepsPath(result.outcome.status);
    return result;
}

}  // namespace qira::shell
