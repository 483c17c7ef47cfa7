// present_timing: presents a test picture through the Direct3D 11 presenter
// in a 960x720 client area (scale 3) and prints, for each filter named, the
// window thread's time inside `present` and the time until the device has
// finished the frame.
//
//   present_timing [FRAMES] [FILTER...] [fallback]
//     300 frames and nearest, crt_full and xbrz unless named; `fallback`
//     draws with the point-sampling fallback shader instead of the filters.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/windows/VideoPresenter.h"
#include "output/windows/shaders/PresentationShaders.h"
#include "support/FilterPattern.h"

namespace {

using qira::output::VideoPresenter;

const char* const kFilterNames[] = {"nearest", "bilinear", "scanline25", "scanline50", "scanline75", "crt_lite",
                                    "crt_full", "hq2x", "xbrz", "ntsc", "composite"};

int filterNumber(const char* name) {
    for (int i = 0; i < 11; ++i) {
        if (std::strcmp(name, kFilterNames[i]) == 0) {
            return i;
        }
    }
    return -1;
}

double seconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::vector<int> filters;
    bool fallback = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "fallback") == 0) {
            fallback = true;
        } else if (filterNumber(argv[i]) >= 0) {
            filters.push_back(filterNumber(argv[i]));
        } else {
            frames = std::max(1, std::atoi(argv[i]));
        }
    }
    if (filters.empty()) {
        filters = {0, 6, 8};
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZorvPresentTiming";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"present timing", WS_POPUP | WS_VISIBLE, 0, 0, 960, 720,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "present_timing: no window\n");
        return 1;
    }

    VideoPresenter presenter;
    std::wstring error;
    if (!presenter.open(window, error)) {
        std::fprintf(stderr, "present_timing: %ls\n", error.c_str());
        return 1;
    }
    std::printf("client %dx%d, feature level 0x%x, %s\n", presenter.clientWidth, presenter.clientHeight,
                presenter.featureLevel, presenter.usingWarp ? "WARP" : "hardware");

    if (fallback) {
        // The point-sampling fallback shader in place of the filter shader:
        // what the pipeline costs without the filters.
        ID3D11PixelShader* shader = nullptr;
        if (SUCCEEDED(presenter.device->CreatePixelShader(qira::output::shaders::kPresentationFallbackShader,
                                                          sizeof qira::output::shaders::kPresentationFallbackShader,
                                                          nullptr, &shader))) {
            presenter.pixelShader->Release();
            presenter.pixelShader = shader;
            std::printf("fallback shader\n");
        }
    }

    D3D11_QUERY_DESC queryDesc{D3D11_QUERY_EVENT, 0};
    ID3D11Query* done = nullptr;
    presenter.device->CreateQuery(&queryDesc, &done);

    const auto picture = qira::test::filterTestPattern(qira::output::CaptureAperture{}, 0);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    for (int filter : filters) {
        presenter.filter = static_cast<std::uint32_t>(filter);
        double insidePresent = 0;
        double untilFinished = 0;
        int stillDrawing = 0;
        int presented = 0;
        for (int n = -30; n < frames; ++n) {  // 30 frames of warm-up
            pumpMessages();
            LARGE_INTEGER start, afterPresent, finished;
            QueryPerformanceCounter(&start);
            ++presenter.submittedFrames;
            const auto outcome = presenter.present(picture.data(), qira::output::CaptureAperture{}, error, false);
            QueryPerformanceCounter(&afterPresent);
            presenter.context->End(done);
            while (presenter.context->GetData(done, nullptr, 0, 0) == S_FALSE) {
                YieldProcessor();
            }
            QueryPerformanceCounter(&finished);
            if (outcome.status == qira::output::kPresentFailed) {
                std::fprintf(stderr, "present_timing: %ls\n", error.c_str());
                return 1;
            }
            if (n < 0) {
                continue;
            }
            stillDrawing += outcome.status == qira::output::kStillDrawing ? 1 : 0;
            presented += outcome.status == qira::output::kPresented ? 1 : 0;
            insidePresent += seconds(start, afterPresent, frequency);
            untilFinished += seconds(start, finished, frequency);
        }
        std::printf("%-10s  %d frames: present %.3f ms/frame, until finished %.3f ms/frame "
                    "(%d presented, %d still drawing)\n",
                    kFilterNames[filter], frames, 1000.0 * insidePresent / frames, 1000.0 * untilFinished / frames,
                    presented, stillDrawing);

        // The same work in its two halves: drawing into the back buffer
        // (upload, constants, one triangle, until the device has finished)
        // and the swap chain's Present alone.
        double drawing = 0;
        double swapping = 0;
        for (int n = 0; n < frames; ++n) {
            pumpMessages();
            LARGE_INTEGER start, drawn, swapped;
            QueryPerformanceCounter(&start);
            presenter.render(presenter.renderTarget, presenter.clientWidth, presenter.clientHeight, picture.data(),
                             qira::output::CaptureAperture{}, error);
            presenter.context->End(done);
            while (presenter.context->GetData(done, nullptr, 0, 0) == S_FALSE) {
                YieldProcessor();
            }
            QueryPerformanceCounter(&drawn);
            presenter.swapChain->Present(0, DXGI_PRESENT_DO_NOT_WAIT);
            QueryPerformanceCounter(&swapped);
            drawing += seconds(start, drawn, frequency);
            swapping += seconds(drawn, swapped, frequency);
        }
        std::printf("%-10s  drawing %.3f ms/frame, Present %.3f ms/frame\n", kFilterNames[filter],
                    1000.0 * drawing / frames, 1000.0 * swapping / frames);
        double upload = 0;
        for (int n = 0; n < frames; ++n) {
            LARGE_INTEGER start, end;
            QueryPerformanceCounter(&start);
            presenter.render(presenter.renderTarget, 0, 0, picture.data(), qira::output::CaptureAperture{}, error);
            presenter.context->End(done);
            while (presenter.context->GetData(done, nullptr, 0, 0) == S_FALSE) {
                YieldProcessor();
            }
            QueryPerformanceCounter(&end);
            upload += seconds(start, end, frequency);
        }
        std::printf("%-10s  upload alone %.3f ms/frame\n", kFilterNames[filter], 1000.0 * upload / frames);
    }
    if (done != nullptr) {
        done->Release();
    }
    presenter.releaseAll();
    DestroyWindow(window);
    return 0;
}
