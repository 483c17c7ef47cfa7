#include "output/windows/VideoPresenter.h"

#include <cstring>

#include "output/windows/shaders/PresentationShaders.h"

namespace qira::output {
namespace {

template <typename T>
void release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

D3D11_SAMPLER_DESC clampSampler(D3D11_FILTER filter) {
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = filter;
    desc.AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 0;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0.0f;
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    return desc;
}

}  // namespace

VideoPresenter::~VideoPresenter() {
    releaseAll();
    window = nullptr;
    clientWidth = 0;
    clientHeight = 0;
    clientEmpty = false;
}

void VideoPresenter::reportFailure(const wchar_t* step, HRESULT hr, std::wstring& error) {
    lastHresult = static_cast<std::int32_t>(hr);
    error = formatPresenterFailure(step, static_cast<std::int32_t>(hr));
}

void VideoPresenter::releaseAll() {
    active = false;
    if (context != nullptr) {
        context->ClearState();
        context->Flush();
    }
    release(renderTarget);
    if (swapChain != nullptr) {
        swapChain->SetFullscreenState(FALSE, nullptr);
        release(swapChain);
    }
    release(apertureConstants);
    release(linearSampler);
    release(pointSampler);
    release(pixelShader);
    release(vertexShader);
    release(sourceView);
    release(sourceTexture);
    release(context);
    release(device);
    usingWarp = false;
}

bool VideoPresenter::open(HWND surface, std::wstring& error) {
    releaseAll();
    window = nullptr;
    clientEmpty = false;
    usingWarp = false;
    lastHresult = 0;
    submittedFrames = presentedFrames = deviceRecoveries = 0;
    clientWidth = clientHeight = 0;
    adapterVendorId = adapterDeviceId = 0;
    dedicatedVideoMemory = sharedSystemMemory = 0;
    featureLevel = 0;
    sourceAperture = CaptureAperture{};

    if (surface == nullptr || !IsWindow(surface)) {
        reportFailure(L"open window validation", E_INVALIDARG, error);
        return false;
    }
    RECT client{};
    if (!GetClientRect(surface, &client)) {
        reportFailure(L"GetClientRect", HRESULT_FROM_WIN32(GetLastError()), error);
        return false;
    }
    window = surface;
    const LONG w = client.right - client.left;
    const LONG h = client.bottom - client.top;
    clientWidth = w > 0 ? w : 0;
    clientHeight = h > 0 ? h : 0;
    clientEmpty = w <= 0 || h <= 0;

    if (!createDevice(error)) {
        releaseAll();
        window = nullptr;
        return false;
    }
    active = true;
    lastHresult = 0;
    return true;
}

bool VideoPresenter::createDevice(std::wstring& error) {
    static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0,
                                                D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    D3D_FEATURE_LEVEL obtained{};
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   kLevels, 4, D3D11_SDK_VERSION, &device, &obtained, &context);
    if (FAILED(hr)) {
        release(context);
        release(device);
        hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4,
                               D3D11_SDK_VERSION, &device, &obtained, &context);
        usingWarp = SUCCEEDED(hr);
        if (FAILED(hr)) {
            reportFailure(L"D3D11CreateDevice hardware/WARP", hr, error);
            return false;
        }
    }
    featureLevel = static_cast<std::uint32_t>(obtained);

    IDXGIDevice1* dxgiDevice1 = nullptr;
    hr = device->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgiDevice1));
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::QueryInterface(IDXGIDevice1)", hr, error);
        return false;
    }
    hr = dxgiDevice1->SetMaximumFrameLatency(1);
    release(dxgiDevice1);
    if (FAILED(hr)) {
        reportFailure(L"IDXGIDevice1::SetMaximumFrameLatency", hr, error);
        return false;
    }

    hr = device->CreateVertexShader(shaders::kPresentationVertexShader, sizeof shaders::kPresentationVertexShader,
                                    nullptr, &vertexShader);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateVertexShader", hr, error);
        return false;
    }
    hr = device->CreatePixelShader(shaders::kPresentationFilterShader, sizeof shaders::kPresentationFilterShader,
                                   nullptr, &pixelShader);
    if (FAILED(hr)) {
        // Every filter then shows the picture point-sampled.
        hr = device->CreatePixelShader(shaders::kPresentationFallbackShader,
                                       sizeof shaders::kPresentationFallbackShader, nullptr, &pixelShader);
        if (FAILED(hr)) {
            reportFailure(L"ID3D11Device::CreatePixelShader", hr, error);
            return false;
        }
    }

    D3D11_TEXTURE2D_DESC texture{};
    texture.Width = kFrameWidth;
    texture.Height = kFrameHeight;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    texture.SampleDesc = {1, 0};
    texture.Usage = D3D11_USAGE_DYNAMIC;
    texture.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    texture.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    hr = device->CreateTexture2D(&texture, nullptr, &sourceTexture);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateTexture2D", hr, error);
        return false;
    }
    hr = device->CreateShaderResourceView(sourceTexture, nullptr, &sourceView);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateShaderResourceView", hr, error);
        return false;
    }

    const D3D11_SAMPLER_DESC pointDesc = clampSampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    hr = device->CreateSamplerState(&pointDesc, &pointSampler);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateSamplerState", hr, error);
        return false;
    }
    const D3D11_SAMPLER_DESC linearDesc = clampSampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    hr = device->CreateSamplerState(&linearDesc, &linearSampler);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateSamplerState(linear)", hr, error);
        return false;
    }

    D3D11_BUFFER_DESC constants{};
    constants.ByteWidth = sizeof(PresenterConstants::words);
    constants.Usage = D3D11_USAGE_DYNAMIC;
    constants.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    constants.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    hr = device->CreateBuffer(&constants, nullptr, &apertureConstants);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateBuffer(source aperture)", hr, error);
        return false;
    }

    IDXGIDevice* dxgiDevice = nullptr;
    hr = device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice));
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::QueryInterface(IDXGIDevice)", hr, error);
        return false;
    }
    IDXGIAdapter* adapter = nullptr;
    hr = dxgiDevice->GetAdapter(&adapter);
    release(dxgiDevice);
    if (FAILED(hr)) {
        reportFailure(L"IDXGIDevice::GetAdapter", hr, error);
        return false;
    }
    DXGI_ADAPTER_DESC description{};
    if (SUCCEEDED(adapter->GetDesc(&description))) {
        adapterVendorId = description.VendorId;
        adapterDeviceId = description.DeviceId;
        dedicatedVideoMemory = description.DedicatedVideoMemory;
        sharedSystemMemory = description.SharedSystemMemory;
    }
    IDXGIFactory2* factory = nullptr;
    hr = adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory));
    release(adapter);
    if (FAILED(hr)) {
        reportFailure(L"IDXGIAdapter::GetParent(IDXGIFactory2)", hr, error);
        return false;
    }

    DXGI_SWAP_CHAIN_DESC1 chain{};
    chain.Width = clientWidth > 0 ? static_cast<UINT>(clientWidth) : 1;
    chain.Height = clientHeight > 0 ? static_cast<UINT>(clientHeight) : 1;
    chain.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    chain.Stereo = FALSE;
    chain.SampleDesc = {1, 0};
    chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain.BufferCount = 2;
    chain.Scaling = DXGI_SCALING_STRETCH;
    chain.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    chain.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    chain.Flags = 0;
    hr = factory->CreateSwapChainForHwnd(device, window, &chain, nullptr, nullptr, &swapChain);
    if (SUCCEEDED(hr)) {
        hr = factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
    }
    release(factory);
    if (FAILED(hr)) {
        reportFailure(L"IDXGIFactory2::CreateSwapChainForHwnd/MakeWindowAssociation", hr, error);
        return false;
    }
    return createRenderTarget(error);
}

bool VideoPresenter::createRenderTarget(std::wstring& error) {
    ID3D11Texture2D* buffer = nullptr;
    HRESULT hr = swapChain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer));
    if (FAILED(hr)) {
        reportFailure(L"IDXGISwapChain1::GetBuffer", hr, error);
        return false;
    }
    hr = device->CreateRenderTargetView(buffer, nullptr, &renderTarget);
    release(buffer);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11Device::CreateRenderTargetView", hr, error);
        return false;
    }
    return true;
}

bool VideoPresenter::resize(int width, int height, std::wstring& error) {
    if (!active) {
        return true;
    }
    if (swapChain == nullptr || context == nullptr) {
        reportFailure(L"resize unavailable presenter", E_UNEXPECTED, error);
        return false;
    }
    if (width > kMaxPresenterSide || height > kMaxPresenterSide) {
        reportFailure(L"resize dimension validation", E_INVALIDARG, error);
        return false;
    }
    clientWidth = width > 0 ? width : 0;
    clientHeight = height > 0 ? height : 0;
    clientEmpty = width <= 0 || height <= 0;
    if (clientEmpty) {
        lastHresult = 0;
        return true;
    }

    context->OMSetRenderTargets(0, nullptr, nullptr);
    release(renderTarget);
    context->Flush();
    const auto w = static_cast<UINT>(clientWidth);
    const auto h = static_cast<UINT>(clientHeight);
    const HRESULT hr = swapChainCalls != nullptr ? swapChainCalls->resizeBuffers(*swapChain, w, h)
                                                 : swapChain->ResizeBuffers(0, w, h, DXGI_FORMAT_UNKNOWN, 0);
    if (FAILED(hr)) {
        if (isDeviceLost(hr)) {
            return recreate(error);
        }
        reportFailure(L"IDXGISwapChain1::ResizeBuffers", hr, error);
        releaseAll();
        return false;
    }
    if (!createRenderTarget(error)) {
        releaseAll();
        return false;
    }
    lastHresult = 0;
    return true;
}

PresentOutcome VideoPresenter::render(ID3D11RenderTargetView* target, std::int32_t width, std::int32_t height,
                                      const std::uint32_t* pixels, const CaptureAperture& aperture,
                                      std::wstring& error) {
    if (context == nullptr || sourceTexture == nullptr || apertureConstants == nullptr || target == nullptr) {
        reportFailure(L"present resource validation", E_UNEXPECTED, error);
        return {kPresentFailed, static_cast<std::int32_t>(E_UNEXPECTED)};
    }
    if (pixels == nullptr) {
        reportFailure(L"frame span validation", E_INVALIDARG, error);
        return {kInvalidFrame, static_cast<std::int32_t>(E_INVALIDARG)};
    }

    D3D11_MAPPED_SUBRESOURCE mapped{};
    HRESULT hr = context->Map(sourceTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11DeviceContext::Map", hr, error);
        return {kPresentFailed, static_cast<std::int32_t>(hr)};
    }
    auto* rows = static_cast<std::uint8_t*>(mapped.pData);
    for (std::uint32_t y = 0; y < kFrameHeight; ++y) {
        std::memcpy(rows + static_cast<std::size_t>(y) * mapped.RowPitch, pixels + y * kFrameWidth, kFrameWidth * 4);
    }
    context->Unmap(sourceTexture, 0);

    const auto viewport = fitPresenterViewport(width, height, displayFourThree, aperture);
    if (!viewport) {
        return {kNothingToDraw, 0};
    }

    hr = context->Map(apertureConstants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(hr)) {
        reportFailure(L"ID3D11DeviceContext::Map(source aperture)", hr, error);
        return {kPresentFailed, static_cast<std::int32_t>(hr)};
    }
    const PresenterConstants constants =
        packPresenterConstants(aperture, *viewport, filter, submittedFrames, crtFullBrightness);
    std::memcpy(mapped.pData, constants.words.data(), sizeof constants.words);
    context->Unmap(apertureConstants, 0);

    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    context->ClearRenderTargetView(target, kBlack);
    const D3D11_VIEWPORT vp = {static_cast<float>(viewport->x),
                               static_cast<float>(viewport->y),
                               static_cast<float>(viewport->width),
                               static_cast<float>(viewport->height),
                               0.0f,
                               1.0f};
    context->RSSetViewports(1, &vp);
    context->OMSetRenderTargets(1, &target, nullptr);
    context->IASetInputLayout(nullptr);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->VSSetShader(vertexShader, nullptr, 0);
    context->PSSetShader(pixelShader, nullptr, 0);
    context->PSSetConstantBuffers(0, 1, &apertureConstants);
    context->PSSetShaderResources(0, 1, &sourceView);
    ID3D11SamplerState* samplers[2] = {pointSampler, linearSampler};
    context->PSSetSamplers(0, 2, samplers);
    context->Draw(3, 0);
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(0, 1, &none);
    return {kPresented, 0};
}

PresentOutcome VideoPresenter::present(const std::uint32_t* pixels, const CaptureAperture& aperture,
                                       std::wstring& error, bool vsync) {
    if (context == nullptr || sourceTexture == nullptr || apertureConstants == nullptr || renderTarget == nullptr ||
        swapChain == nullptr) {
        reportFailure(L"present resource validation", E_UNEXPECTED, error);
        return {kPresentFailed, static_cast<std::int32_t>(E_UNEXPECTED)};
    }
    const PresentOutcome drawn = render(renderTarget, clientWidth, clientHeight, pixels, aperture, error);
    if (drawn.status != kPresented) {
        return drawn;
    }

    const UINT sync = vsync ? 1 : 0;
    const UINT flags = vsync ? 0 : DXGI_PRESENT_DO_NOT_WAIT;
    const HRESULT hr =
        swapChainCalls != nullptr ? swapChainCalls->present(*swapChain, sync, flags) : swapChain->Present(sync, flags);
    if (!vsync && hr == DXGI_ERROR_WAS_STILL_DRAWING) {
        lastHresult = 0;
        return {kStillDrawing, 0};
    }
    if (hr == DXGI_STATUS_OCCLUDED) {
        lastHresult = 0;
        return {kOccluded, 0};
    }
    if (SUCCEEDED(hr)) {
        ++presentedFrames;
        lastHresult = 0;
        return {kPresented, 0};
    }
    reportFailure(vsync ? L"IDXGISwapChain1::Present(vsync)" : L"IDXGISwapChain1::Present(nonblocking)", hr, error);
    return {kPresentFailed, static_cast<std::int32_t>(hr)};
}

bool VideoPresenter::recreate(std::wstring& error) {
    releaseAll();
    if (!createDevice(error)) {
        releaseAll();
        return false;
    }
    active = true;
    ++deviceRecoveries;
    lastHresult = 0;
    return true;
}

bool VideoPresenter::recover(std::wstring& error) {
    if (window == nullptr || !IsWindow(window)) {
        reportFailure(L"recover window validation", E_UNEXPECTED, error);
        releaseAll();
        return false;
    }
    return recreate(error);
}

VideoPresenterStatistics VideoPresenter::statistics() const {
    VideoPresenterStatistics s;
    s.active = active;
    s.usingWarp = usingWarp;
    s.adapterVendorId = adapterVendorId;
    s.adapterDeviceId = adapterDeviceId;
    s.featureLevel = featureLevel;
    s.dedicatedVideoMemory = dedicatedVideoMemory;
    s.sharedSystemMemory = sharedSystemMemory;
    s.clientWidth = clientWidth;
    s.clientHeight = clientHeight;
    s.submittedFrames = submittedFrames;
    s.presentedFrames = presentedFrames;
    s.deviceRecoveries = deviceRecoveries;
    s.lastHresult = lastHresult;
    return s;
}

}  // namespace qira::output
