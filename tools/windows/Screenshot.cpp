#include "tools/windows/Screenshot.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "media/BinaryFile.h"
#include "output/CaptureFrame.h"
#include "output/OutputNames.h"
#include "output/windows/OutputFiles.h"
#include "output/windows/RecordingFiles.h"

namespace qira::tools {
namespace {

using Microsoft::WRL::ComPtr;
using output::RecordingResult;

// A file handle closed when it goes out of scope.
struct FileHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { output::closeFileHandle(handle); }
};

struct Picture {
    const std::uint32_t* source = nullptr;  // rows of 320 pixels
    std::uint32_t firstRow = 0;
    std::uint32_t width = 0;
    std::uint32_t bottom = 0;
};

RecordingResult failure(std::wstring detail) { return {false, {}, std::move(detail)}; }

// Encodes the pixels as a 32-bit BGRA PNG into a memory stream.
HRESULT encodePng(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
                  const ScreenshotOptions& options, ComPtr<IStream>& stream) {
    HRESULT hr = options.encoderFault ? options.encoderFault() : S_OK;
    ComPtr<IWICImagingFactory> factory;
    if (SUCCEEDED(hr)) {
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    }
    if (SUCCEEDED(hr)) {
        hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    }
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) {
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> properties;
    if (SUCCEEDED(hr)) {
        hr = encoder->CreateNewFrame(&frame, &properties);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Initialize(properties.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = frame->SetSize(width, height);
    }
    if (SUCCEEDED(hr)) {
        WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
        hr = frame->SetPixelFormat(&format);
        if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
            hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        }
    }
    const std::uint64_t stride = std::uint64_t{width} * 4;
    if (SUCCEEDED(hr) && (stride >= 0x4000'0000u || pixels.size() > std::numeric_limits<UINT>::max())) {
        hr = E_INVALIDARG;
    }
    if (SUCCEEDED(hr)) {
        hr = frame->WritePixels(height, static_cast<UINT>(stride), static_cast<UINT>(pixels.size()),
                                const_cast<BYTE*>(pixels.data()));
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Commit();
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Commit();
    }
    properties.Reset();
    frame.Reset();
    encoder.Reset();
    return hr;
}

// Writes the encoded stream through the handle that reserved the file.
RecordingResult writeEncoded(IStream* stream, HANDLE file) {
    STATSTG stat{};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    HGLOBAL memory = nullptr;
    if (SUCCEEDED(hr)) {
        hr = GetHGlobalFromStream(stream, &memory);
    }
    if (SUCCEEDED(hr) && stat.cbSize.QuadPart > std::numeric_limits<DWORD>::max()) {
        hr = E_INVALIDARG;
    }
    if (FAILED(hr)) {
        return failure(output::formatHresultError(L"Encoding the PNG screenshot", static_cast<std::uint32_t>(hr)));
    }
    const auto size = static_cast<DWORD>(stat.cbSize.QuadPart);
    const void* bytes = GlobalLock(memory);
    if (bytes == nullptr) {
        return failure(output::formatWindowsError(L"Reading the encoded screenshot", GetLastError()));
    }
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, bytes, size, &written, nullptr);
    const DWORD error = GetLastError();
    GlobalUnlock(memory);
    if (!wrote || written != size) {
        return failure(
            output::formatWindowsError(L"Writing the completed screenshot", wrote ? ERROR_HANDLE_DISK_FULL : error));
    }
    if (!FlushFileBuffers(file)) {
        return failure(output::formatWindowsError(L"Flushing the completed screenshot", GetLastError()));
    }
    return {true, {}, {}};
}

RecordingResult saveThroughImaging(const Picture& picture, const std::wstring& exeFolder,
                                   const SYSTEMTIME& captureTime, const ScreenshotOptions& options) {
    if (!output::isAbsoluteOutputFolder(exeFolder)) {
        return failure(L"The executable directory must be a valid absolute path.");
    }
    const DWORD attributes = GetFileAttributesW(exeFolder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return failure(L"The executable directory does not exist or is not a directory.");
    }
    const std::wstring snapFolder = state::joinPath(exeFolder, L"snap");
    if (!output::isValidOutputPath(snapFolder)) {
        return failure(L"The screenshot directory path is too long or invalid.");
    }
    if (const DWORD error = output::createOutputFolder(snapFolder); error != 0) {
        return failure(output::formatWindowsError(L"Creating the snap directory", error));
    }

    // The guard outlives the handle: the file is closed before it is deleted.
    output::TemporaryFileGuard guard;
    FileHandle file;
    for (int attempt = 0; attempt < output::kTemporaryNameAttempts && guard.path.empty(); ++attempt) {
        std::wstring hex;
        const HRESULT hr = output::newGuidHex(hex);
        if (FAILED(hr)) {
            return failure(
                output::formatHresultError(L"Generating a temporary screenshot name", static_cast<std::uint32_t>(hr)));
        }
        std::wstring path = state::joinPath(snapFolder, output::screenshotTemporaryName(hex));
        if (!output::isValidOutputPath(path)) {
            return failure(L"The temporary screenshot path is too long or invalid.");
        }
        file.handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file.handle != INVALID_HANDLE_VALUE) {
            guard.path = std::move(path);
        } else if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return failure(output::formatWindowsError(L"Reserving the temporary screenshot file", error));
        }
    }
    if (guard.path.empty()) {
        return failure(L"A unique temporary screenshot file could not be reserved.");
    }

    const std::uint32_t height = picture.bottom - picture.firstRow;
    const std::size_t rowBytes = std::size_t{picture.width} * 4;
    std::vector<std::uint8_t> pixels(rowBytes * height);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint32_t* from = picture.source + std::size_t{picture.firstRow + row} * output::kFrameWidth;
        for (std::uint32_t x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = from[x];
            std::uint8_t* to = pixels.data() + row * rowBytes + std::size_t{x} * 4;
            to[0] = static_cast<std::uint8_t>(pixel);
            to[1] = static_cast<std::uint8_t>(pixel >> 8);
            to[2] = static_cast<std::uint8_t>(pixel >> 16);
            to[3] = static_cast<std::uint8_t>(pixel >> 24);
        }
    }

    {
        output::ComApartment apartment;
        HRESULT hr = apartment.enter();
        if (FAILED(hr)) {
            return failure(output::formatHresultError(L"Initializing Windows imaging", static_cast<std::uint32_t>(hr)));
        }
        ComPtr<IStream> stream;
        hr = encodePng(pixels, picture.width, height, options, stream);
        if (FAILED(hr)) {
            return failure(output::formatHresultError(L"Encoding the PNG screenshot", static_cast<std::uint32_t>(hr)));
        }
        RecordingResult written = writeEncoded(stream.Get(), file.handle);
        if (!written.ok) {
            return written;
        }
    }
    output::closeFileHandle(file.handle);
    if (!SetFileAttributesW(guard.path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        return failure(output::formatWindowsError(L"Finalizing the screenshot file attributes", GetLastError()));
    }
    return output::publishScreenshot(guard.path, snapFolder, captureTime);
}

}  // namespace

ScreenshotResult saveScreenshot(const std::uint32_t* pixels, std::size_t pixelCount,
                                const output::CaptureAperture& aperture, bool fourThree,
                                const std::wstring& exeFolder, const SYSTEMTIME& captureTime,
                                const ScreenshotOptions& options) {
    std::unique_ptr<std::uint32_t[]> composed;
    Picture picture;
    if (fourThree) {
        composed.reset(new (std::nothrow) std::uint32_t[output::kFramePixels]);
        if (!composed || !output::composeCaptureFrame(pixels, pixelCount, aperture, true, composed.get())) {
            ScreenshotResult result;
            result.framePrepared = false;
            return result;
        }
        picture = {composed.get(), 0, output::kFrameWidth, output::kFrameHeight};
    }
    ScreenshotResult result;
    try {
        if (!fourThree) {
            if (!output::isDisplayModeAperture(aperture)) {
                result.saved = failure(L"The screenshot aperture is not a valid UM6618 display mode.");
                return result;
            }
            if (pixels == nullptr || pixelCount < output::kFramePixels) {
                result.saved = failure(L"The screenshot framebuffer is shorter than 320x240.");
                return result;
            }
            picture = {pixels, aperture.top, aperture.right, aperture.bottom};
        }
        result.saved = saveThroughImaging(picture, exeFolder, captureTime, options);
    } catch (const std::bad_alloc&) {
        result.saved = {false, {}, L"Not enough memory is available to encode the screenshot."};
    } catch (const std::exception&) {
        result.saved = {false, {}, L"The screenshot could not be saved because of an unexpected path or imaging error."};
    } catch (...) {
        result.saved = {false, {}, {}};
    }
    return result;
}

ScreenshotText screenshotStatusText(const ScreenshotResult& result) {
    if (!result.framePrepared) {
        return {true, L"截圖失敗：記憶體不足或顯示範圍無效。",
                L"Screenshot not saved: not enough memory or the display aperture is invalid."};
    }
    if (result.saved.ok) {
        return {false, L"截圖已儲存：" + result.saved.path, L"Screenshot saved: " + result.saved.path};
    }
    const bool noDetail = result.saved.message.empty();
    return {true,
            L"截圖失敗：無法將 PNG 儲存到 Zorv.exe 旁的 snap 資料夾。\n詳細資料：" +
                (noDetail ? std::wstring(L"Windows 影像元件未提供錯誤細節。") : result.saved.message),
            L"Screenshot could not be saved to the snap folder beside Zorv.exe.\nDetails: " +
                (noDetail ? std::wstring(L"Windows Imaging Component returned no diagnostic detail.")
                          : result.saved.message)};
}

ScreenshotText screenshotNoFrameText() {
    return {true, L"截圖失敗：目前沒有可擷取的遊戲畫面。",
            L"Screenshot not saved: there is no rendered game frame to capture."};
}

}  // namespace qira::tools
