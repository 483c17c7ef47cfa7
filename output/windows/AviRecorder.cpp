#include "output/windows/AviRecorder.h"

#include <limits>
#include <new>

#include "media/BinaryFile.h"
#include "output/OutputNames.h"

namespace qira::output {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kNotActive[] = L"No AVI recording is active.";
constexpr std::uint32_t kBgrStride = kFrameWidth * 3;
constexpr float kJpegQuality = 0.9f;

}  // namespace

bool AviFile::write(const void* data, std::uint64_t count, std::wstring& error) {
    if (data == nullptr || count > std::numeric_limits<DWORD>::max() || !isOpen()) {
        error = L"The AVI write request is invalid or too large.";
        return false;
    }
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr) || written != count) {
        const DWORD code = GetLastError();
        error = formatWindowsErrorCode(L"Writing the AVI", code != 0 ? code : ERROR_HANDLE_DISK_FULL);
        return false;
    }
    position_ += count;
    return true;
}

bool AviFile::seek(std::uint64_t offset, std::wstring& error) {
    if (!isOpen() || offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
        error = L"The AVI seek position is invalid.";
        return false;
    }
    LARGE_INTEGER target;
    target.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, target, nullptr, FILE_BEGIN)) {
        error = formatWindowsErrorCode(L"Seeking in the AVI", GetLastError());
        return false;
    }
    position_ = offset;
    return true;
}

bool AviFile::createTemporary(const std::wstring& path, std::wstring& error, DWORD& lastError) {
    close();
    handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        lastError = GetLastError();
        error = formatWindowsErrorCode(L"Creating the AVI temporary file", lastError);
        return false;
    }
    lastError = 0;
    position_ = 0;
    return true;
}

bool AviFile::close() {
    if (!isOpen()) {
        return true;
    }
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
}

AviRecorder::~AviRecorder() {
    file.close();
    imagingFactory.Reset();
    if (!temporaryPath.empty()) {
        DeleteFileW(temporaryPath.c_str());
    }
}

void AviRecorder::fail(RecordingResult& result, std::wstring message) {
    stickyError = std::move(message);
    result = {false, {}, stickyError};
}

HRESULT AviRecorder::encodeFrame(ComPtr<IStream>& stream, std::uint64_t& size) {
    HRESULT hr = encoderFault ? encoderFault(container.videoFrames()) : S_OK;
    if (SUCCEEDED(hr)) {
        hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    }
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) {
        hr = imagingFactory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder);
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    }
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    if (SUCCEEDED(hr)) {
        hr = encoder->CreateNewFrame(&frame, &options);
    }
    if (SUCCEEDED(hr) && options) {
        wchar_t name[] = L"ImageQuality";
        PROPBAG2 option{};
        option.pstrName = name;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = kJpegQuality;
        hr = options->Write(1, &option, &value);
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Initialize(options.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = frame->SetSize(kFrameWidth, kFrameHeight);
    }
    if (SUCCEEDED(hr)) {
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        hr = frame->SetPixelFormat(&format);
        if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
            hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = frame->WritePixels(kFrameHeight, kBgrStride, static_cast<UINT>(bgrFrame.size()), bgrFrame.data());
    }
    if (SUCCEEDED(hr)) {
        hr = frame->Commit();
    }
    if (SUCCEEDED(hr)) {
        hr = encoder->Commit();
    }
    if (SUCCEEDED(hr)) {
        STATSTG stat{};
        hr = stream->Stat(&stat, STATFLAG_NONAME);
        size = stat.cbSize.QuadPart;
        if (SUCCEEDED(hr) && (size == 0 || size > std::numeric_limits<std::uint32_t>::max())) {
            hr = E_FAIL;
        }
    }
    return hr;
}

void AviRecorder::start(RecordingResult& result, std::unique_ptr<AviRecorder>& slot, const std::wstring& exeFolder,
                        const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod,
                        const AviRecorderOptions& options) {
    try {
        const auto failed = [&](std::wstring message) { result = {false, {}, std::move(message)}; };
        if (slot) {
            return failed(L"An AVI recording is already active.");
        }
        std::wstring error;
        if (!checkRecordingRequest(exeFolder, identity, identityLength, framePeriod, kAviTimingMessage, error)) {
            return failed(std::move(error));
        }
        std::unique_ptr<AviRecorder> recorder(new AviRecorder(options.sizeLimit));
        recorder->identityPrefix.assign(identity, 12);
        recorder->startTime = recordingStartTime(options.localTime);
        recorder->encoderFault = options.encoderFault;
        recorder->bgrFrame.resize(std::size_t{kBgrStride} * kFrameHeight);

        HRESULT hr = recorder->apartment.enter();
        if (FAILED(hr)) {
            return failed(formatHresultError(L"Initializing COM for AVI recording", static_cast<std::uint32_t>(hr)));
        }
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&recorder->imagingFactory));
        if (FAILED(hr)) {
            return failed(formatHresultError(L"Creating the Windows JPEG encoder", static_cast<std::uint32_t>(hr)));
        }
        if (!prepareRecordDirectory(exeFolder, recorder->recordDirectory, error)) {
            return failed(std::move(error));
        }
        for (int attempt = 0; attempt < kTemporaryNameAttempts && !recorder->file.isOpen(); ++attempt) {
            std::wstring hex;
            hr = newGuidHex(hex);
            if (FAILED(hr)) {
                return failed(formatHresultError(L"Generating an AVI temporary name", static_cast<std::uint32_t>(hr)));
            }
            std::wstring path = state::joinPath(recorder->recordDirectory, recordingTemporaryName(hex, L".avi"));
            if (!isValidOutputPath(path)) {
                return failed(L"The AVI temporary path is too long or invalid.");
            }
            DWORD lastError = 0;
            if (recorder->file.createTemporary(path, error, lastError)) {
                recorder->temporaryPath = std::move(path);
            } else if (lastError != ERROR_FILE_EXISTS) {
                return failed(std::move(error));
            }
        }
        if (!recorder->file.isOpen()) {
            return failed(L"A unique AVI temporary name could not be created.");
        }
        if (!recorder->container.writeHeaders(recorder->file, framePeriod, error)) {
            return failed(std::move(error));
        }
        slot = std::move(recorder);
        result = {true, {}, {}};
    } catch (const std::bad_alloc&) {
        result = {false, {}, L"There is not enough memory to start AVI recording."};
    } catch (...) {
        result = {false, {}, L"An unexpected AVI setup error was contained."};
    }
}

void AviRecorder::writeVideoFrame(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                  const std::uint32_t* frame) {
    try {
        AviRecorder* recorder = slot.get();
        if (!mayWrite(result, recorder, kNotActive)) {
            return;
        }
        if (frame == nullptr) {
            return recorder->fail(result, L"The AVI write request is invalid or too large.");
        }
        std::uint8_t* bgr = recorder->bgrFrame.data();
        for (std::size_t i = 0; i < kFramePixels; ++i) {
            const std::uint32_t pixel = frame[i];
            bgr[3 * i] = static_cast<std::uint8_t>(pixel);
            bgr[3 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
            bgr[3 * i + 2] = static_cast<std::uint8_t>(pixel >> 16);
        }
        ComPtr<IStream> stream;
        std::uint64_t size = 0;
        HRESULT hr = recorder->encodeFrame(stream, size);
        if (FAILED(hr)) {
            return recorder->fail(result,
                                  formatHresultError(L"Encoding an AVI MJPEG frame", static_cast<std::uint32_t>(hr)));
        }
        if (!recorder->container.chunkFits(recorder->file, size)) {
            result = {false, {}, kAviLimitMessage};
            return;
        }
        HGLOBAL memory = nullptr;
        hr = GetHGlobalFromStream(stream.Get(), &memory);
        const void* jpeg = SUCCEEDED(hr) ? GlobalLock(memory) : nullptr;
        if (SUCCEEDED(hr) && jpeg == nullptr) {
            hr = HRESULT_FROM_WIN32(GetLastError());
            hr = SUCCEEDED(hr) ? E_FAIL : hr;
        }
        if (FAILED(hr)) {
            return recorder->fail(
                result, formatHresultError(L"Reading an encoded MJPEG frame", static_cast<std::uint32_t>(hr)));
        }
        std::wstring error;
        const AviContainer::ChunkResult written = recorder->container.writeVideoChunk(
            recorder->file, static_cast<const std::uint8_t*>(jpeg), static_cast<std::uint32_t>(size), error);
        GlobalUnlock(memory);
        if (written == AviContainer::ChunkResult::kFailed) {
            return recorder->fail(result, std::move(error));
        }
        result = {written == AviContainer::ChunkResult::kWritten, {}, std::move(error)};
    } catch (...) {
        markFailed(result);
    }
}

void AviRecorder::writeAudioBlock(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                  const std::int16_t* samples, std::uint32_t frames) {
    try {
        AviRecorder* recorder = slot.get();
        if (!mayWrite(result, recorder, kNotActive)) {
            return;
        }
        std::wstring error;
        const AviContainer::ChunkResult written =
            recorder->container.writeAudioChunk(recorder->file, samples, frames, error);
        if (written == AviContainer::ChunkResult::kFailed) {
            return recorder->fail(result, std::move(error));
        }
        result = {written == AviContainer::ChunkResult::kWritten, {}, std::move(error)};
    } catch (...) {
        markFailed(result);
    }
}

void AviRecorder::stop(RecordingResult& result, std::unique_ptr<AviRecorder>& slot) {
    std::unique_ptr<AviRecorder> recorder = std::move(slot);
    try {
        if (!recorder) {
            result = {false, {}, kNotActive};
            return;
        }
        if (!recorder->stickyError.empty()) {
            result = {false, {}, recorder->stickyError};
            return;
        }
        std::wstring error;
        if (!recorder->container.finish(recorder->file, error)) {
            result = {false, {}, std::move(error)};
            return;
        }
        if (!recorder->file.close()) {
            result = {false, {}, formatWindowsErrorCode(L"Closing the completed AVI", GetLastError())};
            return;
        }
        result = publishRecording(recorder->temporaryPath, recorder->recordDirectory, recorder->identityPrefix,
                                  recorder->startTime, L".avi",
                                  {L"The completed AVI path is too long or invalid.", L"Publishing the completed AVI",
                                   L"A unique completed AVI filename could not be created."});
    } catch (...) {
        markFailed(result);
    }
}

}  // namespace qira::output
