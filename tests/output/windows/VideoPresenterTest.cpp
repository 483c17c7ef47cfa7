#include "output/windows/VideoPresenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "output/FilterReference.h"
#include "output/windows/shaders/PresentationShaders.h"
#include "support/FilterPattern.h"

namespace qira::output {
namespace {

// A top-level popup window whose client area is exactly `width` x `height`.
class TestWindow {
public:
    TestWindow(int width, int height) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ZorvPresenterTest";
        RegisterClassW(&wc);  // already registered after the first window
        handle = CreateWindowExW(0, wc.lpszClassName, L"presenter test", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TestWindow() { destroy(); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    void destroy() {
        if (handle != nullptr) {
            DestroyWindow(handle);
            handle = nullptr;
        }
    }
    HWND handle = nullptr;
};

// Answers the swap chain's two calls with chosen results.
class InjectedCalls : public SwapChainCalls {
public:
    HRESULT present(IDXGISwapChain1&, UINT syncInterval, UINT flags) override {
        lastSync = syncInterval;
        lastFlags = flags;
        return presentResult;
    }
    HRESULT resizeBuffers(IDXGISwapChain1&, UINT width, UINT height) override {
        resizedWidth = width;
        resizedHeight = height;
        ++resizes;
        return resizeResult;
    }
    HRESULT presentResult = S_OK;
    HRESULT resizeResult = S_OK;
    UINT lastSync = 99;
    UINT lastFlags = 99;
    UINT resizedWidth = 0;
    UINT resizedHeight = 0;
    int resizes = 0;
};

std::wstring failure(const wchar_t* step, HRESULT hr) {
    return formatPresenterFailure(step, static_cast<std::int32_t>(hr));
}

const std::vector<std::uint32_t> kGrey(kFramePixels, 0xFF808080u);

// One window and one presenter for the whole suite: opening a device under
// Wine takes seconds. Each test starts from an open presenter with the
// default options.
class PresenterOnWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window = new TestWindow(640, 480);
        presenter = new VideoPresenter();
    }
    static void TearDownTestSuite() {
        delete presenter;
        delete window;
        presenter = nullptr;
        window = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window->handle, nullptr);
        presenter->swapChainCalls = nullptr;
        presenter->filter = shell::kFilterNearest;
        presenter->displayFourThree = true;
        presenter->crtFullBrightness = 100;
        if (!presenter->active || presenter->clientWidth != 640 || presenter->clientHeight != 480) {
            ASSERT_TRUE(presenter->open(window->handle, error)) << std::string(error.begin(), error.end());
        }
    }
    void TearDown() override { presenter->swapChainCalls = nullptr; }

    PresentOutcome presentGrey(bool vsync) {
        ++presenter->submittedFrames;
        return presenter->present(kGrey.data(), CaptureAperture{}, error, vsync);
    }

    static TestWindow* window;
    static VideoPresenter* presenter;
    InjectedCalls calls;
    std::wstring error;
};
TestWindow* PresenterOnWindow::window = nullptr;
VideoPresenter* PresenterOnWindow::presenter = nullptr;

TEST_F(PresenterOnWindow, OpensOnARealWindowAndPresents) {
    const auto s = presenter->statistics();
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.clientWidth, 640);
    EXPECT_EQ(s.clientHeight, 480);
    EXPECT_GE(s.featureLevel, static_cast<std::uint32_t>(D3D_FEATURE_LEVEL_10_0));
    EXPECT_EQ(s.lastHresult, 0);
    EXPECT_FALSE(presenter->clientEmpty);
    EXPECT_EQ(presenter->sourceAperture.right, 320u);

    const PresentOutcome vsync = presentGrey(true);
    EXPECT_TRUE(vsync.status == kPresented || vsync.status == kOccluded) << int(vsync.status);
    const PresentOutcome nonBlocking = presentGrey(false);
    EXPECT_TRUE(presentKeepsPath(nonBlocking.status)) << int(nonBlocking.status);

}

TEST_F(PresenterOnWindow, InjectedPresentResultsGiveTheirStatus) {
    presenter->swapChainCalls = &calls;
    const struct {
        bool vsync;
        HRESULT result;
        std::uint8_t status;
        HRESULT hresult;
        bool counted;
        const wchar_t* step;
    } cases[] = {
        {true, S_OK, kPresented, S_OK, true, nullptr},
        {false, S_OK, kPresented, S_OK, true, nullptr},
        {true, DXGI_STATUS_OCCLUDED, kOccluded, S_OK, false, nullptr},
        {false, DXGI_STATUS_OCCLUDED, kOccluded, S_OK, false, nullptr},
        {false, DXGI_ERROR_WAS_STILL_DRAWING, kStillDrawing, S_OK, false, nullptr},
        {true, DXGI_ERROR_WAS_STILL_DRAWING, kPresentFailed, DXGI_ERROR_WAS_STILL_DRAWING, false,
         L"IDXGISwapChain1::Present(vsync)"},
        {false, DXGI_ERROR_DEVICE_HUNG, kPresentFailed, DXGI_ERROR_DEVICE_HUNG, false,
         L"IDXGISwapChain1::Present(nonblocking)"},
        {true, E_OUTOFMEMORY, kPresentFailed, E_OUTOFMEMORY, false, L"IDXGISwapChain1::Present(vsync)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned long>(c.result));
        calls.presentResult = c.result;
        error = L"untouched";
        const std::uint64_t before = presenter->presentedFrames;
        const PresentOutcome o = presentGrey(c.vsync);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.hresult, static_cast<std::int32_t>(c.hresult));
        EXPECT_EQ(presenter->presentedFrames, before + (c.counted ? 1 : 0));
        EXPECT_EQ(presenter->lastHresult, static_cast<std::int32_t>(c.hresult));
        EXPECT_EQ(calls.lastSync, c.vsync ? 1u : 0u);
        EXPECT_EQ(calls.lastFlags, c.vsync ? 0u : static_cast<UINT>(DXGI_PRESENT_DO_NOT_WAIT));
        EXPECT_EQ(error, c.step != nullptr ? failure(c.step, c.hresult) : L"untouched");
        EXPECT_TRUE(presenter->active);  // a failed present leaves the decision to the caller
    }
}

TEST_F(PresenterOnWindow, ResizeKeepsToTheLargestSideAndToEmptyClients) {
    presenter->swapChainCalls = &calls;
    IDXGISwapChain1* chain = presenter->swapChain;

    EXPECT_FALSE(presenter->resize(16385, 600, error));
    EXPECT_EQ(error, failure(L"resize dimension validation", E_INVALIDARG));
    EXPECT_FALSE(presenter->resize(600, 16385, error));
    EXPECT_EQ(calls.resizes, 0);
    EXPECT_TRUE(presenter->active);
    EXPECT_EQ(presenter->swapChain, chain);
    EXPECT_EQ(presenter->clientWidth, 640);

    EXPECT_TRUE(presenter->resize(16384, 600, error));
    EXPECT_EQ(calls.resizedWidth, 16384u);
    EXPECT_EQ(calls.resizedHeight, 600u);
    EXPECT_EQ(presenter->lastHresult, 0);

    // An empty client: nothing is resized, and a present only uploads.
    EXPECT_TRUE(presenter->resize(0, 480, error));
    EXPECT_TRUE(presenter->resize(-3, 480, error));
    EXPECT_EQ(calls.resizes, 1);
    EXPECT_TRUE(presenter->clientEmpty);
    EXPECT_EQ(presenter->clientWidth, 0);
    const PresentOutcome empty = presentGrey(true);
    EXPECT_EQ(empty.status, kNothingToDraw);

    // Without 4:3, an empty aperture draws nothing either.
    calls.resizeResult = S_OK;
    ASSERT_TRUE(presenter->resize(640, 480, error));
    presenter->displayFourThree = false;
    presenter->lastHresult = 1234;
    EXPECT_EQ(presenter->present(kGrey.data(), CaptureAperture{0, 0, 0, 240}, error, true).status, kNothingToDraw);
    EXPECT_EQ(presenter->lastHresult, 1234);
}

TEST(VideoPresenterWindow, OpenAndRecoverNeedALiveWindow) {
    VideoPresenter presenter;
    std::wstring error;
    EXPECT_FALSE(presenter.open(nullptr, error));
    EXPECT_EQ(error, failure(L"open window validation", E_INVALIDARG));

    auto window = std::make_unique<TestWindow>(320, 240);
    HWND handle = window->handle;
    window->destroy();
    EXPECT_FALSE(presenter.open(handle, error));
    EXPECT_EQ(presenter.lastHresult, static_cast<std::int32_t>(E_INVALIDARG));
    EXPECT_EQ(presenter.window, nullptr);
    EXPECT_FALSE(presenter.active);

    TestWindow live(320, 240);
    ASSERT_TRUE(presenter.open(live.handle, error));
    ASSERT_TRUE(presenter.recover(error));
    EXPECT_EQ(presenter.deviceRecoveries, 1u);
    EXPECT_TRUE(presenter.active);

    live.destroy();
    EXPECT_FALSE(presenter.recover(error));
    EXPECT_EQ(error, failure(L"recover window validation", E_UNEXPECTED));
    EXPECT_EQ(presenter.lastHresult, static_cast<std::int32_t>(E_UNEXPECTED));
    EXPECT_FALSE(presenter.active);
    EXPECT_EQ(presenter.device, nullptr);
    EXPECT_EQ(presenter.deviceRecoveries, 1u);
}

TEST(VideoPresenterWindow, OpensOnAnEmptyClientArea) {
    TestWindow window(0, 0);
    ASSERT_NE(window.handle, nullptr);
    VideoPresenter presenter;
    std::wstring error;
    ASSERT_TRUE(presenter.open(window.handle, error)) << std::string(error.begin(), error.end());
    EXPECT_TRUE(presenter.clientEmpty);
    EXPECT_EQ(presenter.clientWidth, 0);
    EXPECT_EQ(presenter.present(kGrey.data(), CaptureAperture{}, error, true).status, kNothingToDraw);
    EXPECT_TRUE(presenter.resize(0, 0, error));
    EXPECT_TRUE(presenter.resize(320, 240, error));
    EXPECT_FALSE(presenter.clientEmpty);
}

TEST(VideoPresenterWindow, DestroyingAnUnopenedPresenterIsSafe) {
    auto presenter = std::make_unique<VideoPresenter>();
    presenter->releaseAll();
    EXPECT_FALSE(presenter->active);
    presenter.reset();
}

// Renders through the presenter's pipeline into an offscreen texture and
// reads the pixels back (0xAARRGGBB).
class OffscreenTarget {
public:
    OffscreenTarget(ID3D11Device* device, int width, int height) : width_(width), height_(height) {
        D3D11_TEXTURE2D_DESC desc{};
        desc.Width = static_cast<UINT>(width);
        desc.Height = static_cast<UINT>(height);
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        ok = SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &texture)) &&
             SUCCEEDED(device->CreateRenderTargetView(texture, nullptr, &view));
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ok = ok && SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &staging));
    }
    ~OffscreenTarget() {
        for (IUnknown* o : {static_cast<IUnknown*>(staging), static_cast<IUnknown*>(view),
                            static_cast<IUnknown*>(texture)}) {
            if (o != nullptr) {
                o->Release();
            }
        }
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    std::vector<std::uint32_t> read(ID3D11DeviceContext* context) {
        context->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            return {};
        }
        for (int y = 0; y < height_; ++y) {
            std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                        static_cast<const std::uint8_t*>(mapped.pData) + static_cast<std::size_t>(y) * mapped.RowPitch,
                        static_cast<std::size_t>(width_) * 4);
        }
        context->Unmap(staging, 0);
        return pixels;
    }

    bool ok = false;
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    ID3D11Texture2D* staging = nullptr;

private:
    int width_;
    int height_;
};

struct RenderCase {
    const char* name;
    CaptureAperture aperture;
    int width, height;
    bool fourThree;
    std::uint32_t brightness;
    std::uint32_t tolerance;  // largest channel difference from the reference
};

// Scales whose pixel centres never fall on a texel boundary, so that point
// sampling cannot round two ways. The device rounds linear sample positions
// to a fraction of a texel; on the noise of the test picture that moves a
// channel by up to 2/255, and CRT Full's gain of 1.12 x brightness carries
// that further at 200 %.
const RenderCase kRenderCases[] = {
    {"256-wide aperture at scale 2", {32, 0, 288, 240}, 512, 480, false, 100, 2},
    {"full frame letterboxed 4:3", {0, 0, 320, 240}, 640, 500, true, 100, 2},
    {"256-wide aperture, CRT Full at 200 %", {32, 0, 288, 240}, 512, 480, false, 200, 4},
};

TEST_F(PresenterOnWindow, EveryFilterDrawsWhatTheReferenceComputes) {
    for (const auto& c : kRenderCases) {
        SCOPED_TRACE(c.name);
        OffscreenTarget target(presenter->device, c.width, c.height);
        ASSERT_TRUE(target.ok);
        const auto magenta = test::filterTestPattern(c.aperture, test::kOutsideMagenta, true);
        const auto green = test::filterTestPattern(c.aperture, test::kOutsideGreen, true);
        presenter->displayFourThree = c.fourThree;
        presenter->crtFullBrightness = c.brightness;
        presenter->submittedFrames = 2;
        // Every filter number and one past them; at 200 % only CRT Full.
        const auto crtFull = static_cast<std::uint32_t>(shell::kFilterCrtFull);
        const std::uint32_t first = c.brightness == 100 ? 0u : crtFull;
        const std::uint32_t last = c.brightness == 100 ? static_cast<std::uint32_t>(shell::kVideoFilterCount) : crtFull;
        for (std::uint32_t f = first; f <= last; ++f) {
            SCOPED_TRACE(f);
            presenter->filter = f;
            ASSERT_EQ(presenter->render(target.view, c.width, c.height, magenta.data(), c.aperture, error).status,
                      kPresented);
            const auto drawn = target.read(presenter->context);
            const auto expected = renderPresentationReference(magenta.data(), c.aperture, c.width, c.height,
                                                              c.fourThree, f, 2, c.brightness);
            ASSERT_EQ(drawn.size(), expected.size());
            EXPECT_LE(test::maxChannelDifference(drawn, expected), c.tolerance);
            for (std::uint32_t p : drawn) {
                ASSERT_EQ(p >> 24, 0xFFu);
            }
            // The colour around the aperture never shows.
            ASSERT_EQ(presenter->render(target.view, c.width, c.height, green.data(), c.aperture, error).status,
                      kPresented);
            EXPECT_LE(test::maxChannelDifference(target.read(presenter->context), drawn), 1u);
        }
    }
}

TEST_F(PresenterOnWindow, TheFallbackShaderPointSamplesWithTheTexturesAlpha) {
    ID3D11PixelShader* fallback = nullptr;
    ASSERT_TRUE(SUCCEEDED(presenter->device->CreatePixelShader(shaders::kPresentationFallbackShader,
                                                               sizeof shaders::kPresentationFallbackShader, nullptr,
                                                               &fallback)));
    ID3D11PixelShader* filterShader = presenter->pixelShader;
    presenter->pixelShader = fallback;
    const RenderCase& c = kRenderCases[0];
    const auto frame = test::filterTestPattern(c.aperture, test::kOutsideMagenta, true);
    presenter->displayFourThree = c.fourThree;
    presenter->filter = shell::kFilterCrtFull;  // every filter looks like nearest
    std::vector<std::uint32_t> drawn;
    {
        OffscreenTarget target(presenter->device, c.width, c.height);
        if (target.ok && presenter->render(target.view, c.width, c.height, frame.data(), c.aperture, error).status ==
                             kPresented) {
            drawn = target.read(presenter->context);
        }
    }
    presenter->pixelShader = filterShader;
    fallback->Release();
    const auto expected =
        renderPresentationReference(frame.data(), c.aperture, c.width, c.height, c.fourThree, 0, 0, 100, true);
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_EQ(test::maxChannelDifference(drawn, expected), 0u);
}

TEST_F(PresenterOnWindow, DeviceLossIsRecoveredByRecreatingTheDevice) {
    presenter->swapChainCalls = &calls;
    const std::uint64_t submittedBefore = presenter->submittedFrames;
    const std::uint64_t recoveriesBefore = presenter->deviceRecoveries;
    calls.presentResult = DXGI_ERROR_DEVICE_REMOVED;
    const PresentOutcome lost = presentGrey(true);
    ASSERT_EQ(lost.status, kPresentFailed);
    ASSERT_TRUE(VideoPresenter::isDeviceLost(lost.hresult));

    // What the present glue does next: recreate and present once more.
    ASSERT_TRUE(presenter->recreate(error));
    EXPECT_EQ(presenter->deviceRecoveries, recoveriesBefore + 1);
    EXPECT_TRUE(presenter->active);
    calls.presentResult = S_OK;
    EXPECT_EQ(presentGrey(true).status, kPresented);
    EXPECT_EQ(presenter->submittedFrames, submittedBefore + 2);  // counters survive the recreation

    // Device loss in ResizeBuffers rebuilds without a message.
    calls.resizeResult = DXGI_ERROR_DEVICE_RESET;
    error = L"untouched";
    EXPECT_TRUE(presenter->resize(800, 600, error));
    EXPECT_EQ(error, L"untouched");
    EXPECT_EQ(presenter->deviceRecoveries, recoveriesBefore + 2);
    EXPECT_TRUE(presenter->active);
    EXPECT_EQ(presenter->clientWidth, 800);

    // Any other ResizeBuffers failure closes the presenter.
    calls.resizeResult = E_OUTOFMEMORY;
    EXPECT_FALSE(presenter->resize(700, 500, error));
    EXPECT_EQ(error, failure(L"IDXGISwapChain1::ResizeBuffers", E_OUTOFMEMORY));
    EXPECT_FALSE(presenter->active);
    EXPECT_EQ(presenter->swapChain, nullptr);
    EXPECT_EQ(presenter->window, window->handle);  // kept for recover

    // Without its objects a present fails, a resize does nothing.
    const PresentOutcome closed = presenter->present(kGrey.data(), CaptureAperture{}, error, true);
    EXPECT_EQ(closed.status, kPresentFailed);
    EXPECT_EQ(closed.hresult, static_cast<std::int32_t>(E_UNEXPECTED));
    EXPECT_EQ(error, failure(L"present resource validation", E_UNEXPECTED));
    EXPECT_TRUE(presenter->resize(640, 480, error));
    presenter->active = true;  // active without a swap chain
    EXPECT_FALSE(presenter->resize(640, 480, error));
    EXPECT_EQ(error, failure(L"resize unavailable presenter", E_UNEXPECTED));

    // Opening again clears the counters and keeps the options.
    presenter->active = false;
    presenter->filter = shell::kFilterXbrz;
    presenter->displayFourThree = false;
    ASSERT_TRUE(presenter->open(window->handle, error));
    EXPECT_EQ(presenter->submittedFrames, 0u);
    EXPECT_EQ(presenter->presentedFrames, 0u);
    EXPECT_EQ(presenter->deviceRecoveries, 0u);
    EXPECT_EQ(presenter->filter, static_cast<std::uint32_t>(shell::kFilterXbrz));
    EXPECT_FALSE(presenter->displayFourThree);
}

}  // namespace
}  // namespace qira::output
