// The present glue against a scripted presenter.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "shell/PresentGlue.h"

namespace qira::shell {
namespace {

constexpr std::int32_t kDeviceRemoved = static_cast<std::int32_t>(0x887A0005u);
constexpr std::int32_t kDeviceHung = static_cast<std::int32_t>(0x887A0006u);

class ScriptedPresenter : public PresenterPort {
public:
    std::deque<output::PresentOutcome> outcomes;
    bool empty = false;
    bool recreateWorks = true;
    std::int32_t hresult = 0;
    int submitted = 0;
    int presents = 0;
    int recreations = 0;
    output::CaptureAperture aperture{9, 9, 9, 9};

    bool clientEmpty() const override { return empty; }
    void setSourceAperture(const output::CaptureAperture& a) override { aperture = a; }
    void countSubmittedFrame() override { ++submitted; }
    std::int32_t lastHresult() const override { return hresult; }
    void setLastHresult(std::int32_t h) override { hresult = h; }
    output::PresentOutcome present(const std::uint32_t*, const output::CaptureAperture&, std::wstring& error,
                                   bool) override {
        ++presents;
        output::PresentOutcome o = outcomes.front();
        outcomes.pop_front();
        if (o.status == output::kPresentFailed) error = L"Present failed.";
        return o;
    }
    bool recreate(std::wstring& error) override {
        ++recreations;
        if (!recreateWorks) {
            hresult = kDeviceHung;
            error = L"D3D11CreateDevice failed.";
        }
        return recreateWorks;
    }
};

const std::vector<std::uint32_t> kFrame(output::kFramePixels);
const output::CaptureAperture kFull{0, 0, 320, 240};

TEST(PresentGlue, ALostDeviceIsRecreatedAndPresentedOnceMore) {
    ScriptedPresenter p;
    p.outcomes = {{output::kPresentFailed, kDeviceRemoved}, {output::kPresented, 0}};
    const PresentGlueResult r = presentThroughGlue(p, kFrame.data(), kFrame.size(), {32, 0, 288, 240}, true);
    EXPECT_EQ(r.outcome.status, output::kPresentedAfterRecovery);
    EXPECT_TRUE(r.keepsDirect3D);
    EXPECT_EQ(p.recreations, 1);
    EXPECT_EQ(p.presents, 2);
    EXPECT_EQ(p.submitted, 1);
    EXPECT_EQ(p.aperture.left, 32u);
}

TEST(PresentGlue, ADeviceThatCannotBeRecreatedEndsDirect3D) {
    ScriptedPresenter p;
    p.recreateWorks = false;
    p.outcomes = {{output::kPresentFailed, kDeviceRemoved}};
    const PresentGlueResult r = presentThroughGlue(p, kFrame.data(), kFrame.size(), kFull, true);
    EXPECT_EQ(r.outcome.status, output::kPresentFailed);
    EXPECT_EQ(r.outcome.hresult, kDeviceHung);  // the presenter's last failure
    EXPECT_FALSE(r.keepsDirect3D);
    EXPECT_EQ(r.error, L"D3D11CreateDevice failed.");

    // A failure that is no device loss is not retried.
    ScriptedPresenter q;
    q.outcomes = {{output::kPresentFailed, static_cast<std::int32_t>(0x80004005u)}};
    EXPECT_FALSE(presentThroughGlue(q, kFrame.data(), kFrame.size(), kFull, true).keepsDirect3D);
    EXPECT_EQ(q.recreations, 0);
}

TEST(PresentGlue, StatusesThatKeepTheDirect3DPath) {
    for (const std::uint8_t status : {output::kPresented, output::kOccluded, output::kStillDrawing}) {
        ScriptedPresenter p;
        p.outcomes = {{status, 0}};
        const PresentGlueResult r = presentThroughGlue(p, kFrame.data(), kFrame.size(), kFull, false);
        EXPECT_EQ(r.outcome.status, status);
        EXPECT_TRUE(r.keepsDirect3D);
    }
    ScriptedPresenter empty;
    empty.empty = true;
    empty.hresult = 5;
    const PresentGlueResult r = presentThroughGlue(empty, kFrame.data(), kFrame.size(), kFull, true);
    EXPECT_EQ(r.outcome.status, output::kNothingToDraw);
    EXPECT_TRUE(r.keepsDirect3D);
    EXPECT_EQ(empty.presents, 0);
    EXPECT_EQ(empty.submitted, 0);
    EXPECT_EQ(empty.hresult, 0);
}

TEST(PresentGlue, AShortFrameOrABadApertureGoesToGdi) {
    ScriptedPresenter p;
    const std::vector<std::uint32_t> shortFrame(output::kFramePixels - 1);
    PresentGlueResult r = presentThroughGlue(p, shortFrame.data(), shortFrame.size(), kFull, true);
    EXPECT_EQ(r.outcome.status, output::kInvalidFrame);
    EXPECT_FALSE(r.keepsDirect3D);
    EXPECT_EQ(r.error, L"frame span validation failed (HRESULT 0x80070057).");
    EXPECT_EQ(p.hresult, static_cast<std::int32_t>(0x80070057u));
    r = presentThroughGlue(p, kFrame.data(), kFrame.size(), {0, 0, 321, 240}, true);
    EXPECT_EQ(r.error, L"source aperture validation failed (HRESULT 0x80070057).");
    r = presentThroughGlue(p, kFrame.data(), kFrame.size(), {10, 0, 10, 240}, true);
    EXPECT_EQ(r.outcome.status, output::kInvalidFrame);
    EXPECT_EQ(p.presents, 0);
}

}  // namespace
}  // namespace qira::shell
