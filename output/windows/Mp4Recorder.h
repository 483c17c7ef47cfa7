#pragma once
// The MP4 recorder: the composed 320x240 capture frames as H.264 and the
// 48,000 Hz stereo sound as AAC, through the Media Foundation sink writer.
// Sample times follow the console's exact frame rate and the audio sample
// count in 100-ns units, the remainder carried so that nothing drifts. The
// file is written under a hidden temporary name in the record folder and
// published under a unique name when the recording stops.

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "output/DisplayFrame.h"
#include "output/RecordingTimebase.h"
#include "output/windows/OutputFiles.h"
#include "output/windows/RecordingFiles.h"

namespace qira::output {

// The platform services a recording uses; empty members mean the real ones.
struct Mp4RecorderOptions {
    LocalTimeSource localTime;
    // MFCreateSinkWriterFromURL.
    std::function<HRESULT(const std::wstring& url, IMFAttributes* attributes, IMFSinkWriter** writer)>
        createSinkWriter;
    // MFStartup (full start-up of the current version) and MFShutdown.
    std::function<HRESULT()> startMediaFoundation;
    std::function<void()> shutdownMediaFoundation;
};

class Mp4Recorder {
public:
    Mp4Recorder(const Mp4Recorder&) = delete;
    Mp4Recorder& operator=(const Mp4Recorder&) = delete;
    ~Mp4Recorder();

    // A recording counts as open while its sink writer exists and writing began.
    bool isOpen() const { return sinkWriter && writingBegun; }
    // The first write failure, which every later write and the stop report.
    const std::wstring& writeError() const { return stickyError; }

    // Starts a recording into the empty slot: the executable folder, the
    // 64-digit game identity and the frame period in master ticks. Success
    // is `ok` with an empty path and message.
    static void start(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot, const std::wstring& exeFolder,
                      const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod,
                      const Mp4RecorderOptions& options = {});
    // One composed frame of 320x240 pixels 0xAARRGGBB.
    static void writeVideoFrame(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                const std::uint32_t* frame, std::uint64_t framePeriod);
    // One block of interleaved stereo samples (left first), at most 256 frames.
    static void writeAudioBlock(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                const std::int16_t* samples, std::uint32_t frames);
    // Finalises, publishes and destroys the recording; the slot is empty
    // afterwards.
    static void stop(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot);

private:
    Mp4Recorder() = default;
    HRESULT configureStreams(std::uint64_t framePeriod);
    void fail(RecordingResult& result, std::wstring message);
    // One sample of `count` units at `rate` per second on the stream.
    void writeSample(RecordingResult& result, DWORD stream, MediaClock& clock, std::uint64_t count, std::uint64_t rate,
                     const void* data, std::uint64_t bytes, const wchar_t* overflow, const wchar_t* step);

    ComApartment apartment;  // left last
    Microsoft::WRL::ComPtr<IMFSinkWriter> sinkWriter;
    DWORD videoStream = 0;
    DWORD audioStream = 0;
    std::wstring recordDirectory;
    std::wstring temporaryPath;
    std::wstring identityPrefix;
    SYSTEMTIME startTime{};
    std::wstring stickyError;
    MediaClock video;
    MediaClock audio;
    std::uint64_t videoFrames = 0;
    std::uint64_t audioFrames = 0;
    std::function<void()> shutdownMediaFoundation;
    bool mediaFoundationStarted = false;
    bool writingBegun = false;
};

// A sample of a copy of `length` bytes at `time` lasting `duration` (100-ns
// units). E_INVALIDARG for no data, no length or no duration.
HRESULT makeMediaSample(const void* data, DWORD length, LONGLONG time, LONGLONG duration, IMFSample** sample);

}  // namespace qira::output
