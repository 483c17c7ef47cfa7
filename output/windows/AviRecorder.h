#pragma once
// The fast AVI recorder: the composed 320x240 capture frames as Motion-JPEG
// (encoded by the Windows Imaging Component) and the 48,000 Hz stereo sound
// as PCM, in a classic RIFF AVI that it writes itself. Stopping appends the
// index and patches the header; the file is published under a unique name
// in the record folder. Reaching the size limit ends the recording with its
// completed portion saved.

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/AviContainer.h"
#include "output/DisplayFrame.h"
#include "output/windows/OutputFiles.h"
#include "output/windows/RecordingFiles.h"

namespace qira::output {

struct AviRecorderOptions {
    LocalTimeSource localTime;
    // The size the file stays below; never more than the classic 1.75 GiB.
    std::uint64_t sizeLimit = kAviSizeLimit;
    // Asked before each frame is encoded, with the number of frames written
    // so far; a failure HRESULT stands in for the JPEG encoder's own.
    std::function<HRESULT(std::uint64_t frame)> encoderFault;
};

// The recording's file: a handle written front to back, whose position is
// also its size.
class AviFile : public AviFileSink {
public:
    AviFile() = default;
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;
    ~AviFile() override { close(); }

    bool write(const void* data, std::uint64_t count, std::wstring& error) override;
    bool seek(std::uint64_t offset, std::wstring& error) override;
    std::uint64_t position() const override { return position_; }

    // A new hidden temporary file (never an existing one); `lastError`
    // tells a taken name (ERROR_FILE_EXISTS) from other failures.
    bool createTemporary(const std::wstring& path, std::wstring& error, DWORD& lastError);
    // Whether the handle closed cleanly (true when it was not open).
    bool close();
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::uint64_t position_ = 0;
};

class AviRecorder {
public:
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;
    ~AviRecorder();

    // A recording counts as open while its file is open.
    bool isOpen() const { return file.isOpen(); }
    // The first write failure, which every later write and the stop report.
    const std::wstring& writeError() const { return stickyError; }

    static void start(RecordingResult& result, std::unique_ptr<AviRecorder>& slot, const std::wstring& exeFolder,
                      const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod,
                      const AviRecorderOptions& options = {});
    // One composed frame of 320x240 pixels 0xAARRGGBB.
    static void writeVideoFrame(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                const std::uint32_t* frame);
    // One block of interleaved stereo samples (left first), at most 256 frames.
    static void writeAudioBlock(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                const std::int16_t* samples, std::uint32_t frames);
    // Appends the index, patches the header, publishes and destroys the
    // recording; the slot is empty afterwards.
    static void stop(RecordingResult& result, std::unique_ptr<AviRecorder>& slot);

private:
    explicit AviRecorder(std::uint64_t sizeLimit) : container(sizeLimit) {}
    HRESULT encodeFrame(Microsoft::WRL::ComPtr<IStream>& stream, std::uint64_t& size);
    void fail(RecordingResult& result, std::wstring message);

    ComApartment apartment;  // left last
    AviFile file;
    Microsoft::WRL::ComPtr<IWICImagingFactory> imagingFactory;
    std::wstring recordDirectory;
    std::wstring temporaryPath;
    std::wstring identityPrefix;
    SYSTEMTIME startTime{};
    AviContainer container;
    std::vector<std::uint8_t> bgrFrame;
    std::wstring stickyError;
    std::function<HRESULT(std::uint64_t)> encoderFault;
};

}  // namespace qira::output
