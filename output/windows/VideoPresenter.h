#pragma once
// The Direct3D 11 presenter of the display frame: one device (hardware, else
// WARP), a flip-model swap chain on the video surface, a dynamic 320x240
// source texture, the full-viewport triangle, the filter pixel shader, two
// samplers and a 48-byte constant buffer. Each present uploads the frame,
// fits the picture into the client area with black around it, draws one
// triangle and presents. Window thread only; errors are kept in `lastHresult`
// and written into the caller's text; nothing throws.

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <cstdint>
#include <string>

#include "output/DisplayFrame.h"
#include "output/PresentOutcome.h"
#include "output/PresenterLayout.h"

namespace qira::output {

// The swap-chain calls whose results decide what a present or a resize does,
// so that tests can answer with occlusion, "still drawing" or device loss.
class SwapChainCalls {
public:
    virtual ~SwapChainCalls() = default;
    virtual HRESULT present(IDXGISwapChain1& swapChain, UINT syncInterval, UINT flags) = 0;
    virtual HRESULT resizeBuffers(IDXGISwapChain1& swapChain, UINT width, UINT height) = 0;
};

class VideoPresenter {
public:
    VideoPresenter() = default;
    ~VideoPresenter();
    VideoPresenter(const VideoPresenter&) = delete;
    VideoPresenter& operator=(const VideoPresenter&) = delete;

    // Opens on a window (the video surface). Clears the counters; keeps the
    // options.
    bool open(HWND surface, std::wstring& error);
    // Releases every Direct3D and DXGI object; keeps `window`, the counters
    // and the options.
    void releaseAll();
    bool createDevice(std::wstring& error);
    bool createRenderTarget(std::wstring& error);
    void reportFailure(const wchar_t* step, HRESULT hr, std::wstring& error);
    // The new client size (right - left, bottom - top; may be 0 or negative).
    bool resize(int width, int height, std::wstring& error);
    // Shows 76,800 pixels (0xAARRGGBB, rows of 320, top-down).
    PresentOutcome present(const std::uint32_t* pixels, const CaptureAperture& aperture, std::wstring& error,
                           bool vsync);
    // The drawing half of `present`: uploads the frame and draws it into
    // `target` as into a client area of `width` x `height`. Status 0 when
    // drawn, 2 when there is nothing to draw, 6 on a failure.
    PresentOutcome render(ID3D11RenderTargetView* target, std::int32_t width, std::int32_t height,
                          const std::uint32_t* pixels, const CaptureAperture& aperture, std::wstring& error);
    bool recreate(std::wstring& error);
    bool recover(std::wstring& error);
    VideoPresenterStatistics statistics() const;
    static bool isDeviceLost(HRESULT hr) { return isDeviceLostResult(static_cast<std::int32_t>(hr)); }

    HWND window = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain1* swapChain = nullptr;
    ID3D11RenderTargetView* renderTarget = nullptr;
    ID3D11Texture2D* sourceTexture = nullptr;
    ID3D11ShaderResourceView* sourceView = nullptr;
    ID3D11VertexShader* vertexShader = nullptr;
    ID3D11PixelShader* pixelShader = nullptr;
    ID3D11SamplerState* pointSampler = nullptr;
    ID3D11SamplerState* linearSampler = nullptr;
    ID3D11Buffer* apertureConstants = nullptr;
    std::uint64_t submittedFrames = 0;
    std::uint64_t presentedFrames = 0;
    std::uint64_t deviceRecoveries = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    std::uint32_t adapterVendorId = 0;
    std::uint32_t adapterDeviceId = 0;
    std::uint32_t featureLevel = 0;
    std::uint64_t dedicatedVideoMemory = 0;
    std::uint64_t sharedSystemMemory = 0;
    CaptureAperture sourceAperture{};
    std::int32_t lastHresult = 0;
    bool active = false;
    bool clientEmpty = false;
    bool usingWarp = false;
    bool displayFourThree = true;
    std::uint32_t filter = shell::kFilterNearest;
    std::uint32_t crtFullBrightness = 100;

    // Where `present` and `resize` send those two calls; the swap chain itself
    // when null. For tests.
    SwapChainCalls* swapChainCalls = nullptr;
};

}  // namespace qira::output
