#include "output/windows/Mp4Recorder.h"

#include <cstring>
#include <new>
#include <optional>

#include "media/BinaryFile.h"
#include "output/OutputNames.h"

namespace qira::output {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kNotActive[] = L"No recording is active.";
constexpr UINT32 kVideoBitrate = 2'500'000;
constexpr UINT32 kAacBytesPerSecond = 16'000;  // 128 kbit/s
constexpr UINT32 kAacProfileLevel = 0x29;
constexpr UINT32 kPcmBlockAlign = 4;
constexpr UINT32 kPcmBytesPerSecond = 192'000;

// Builds a media type attribute by attribute; the first failure sticks and
// the later steps are skipped.
class MediaTypeBuilder {
public:
    MediaTypeBuilder(const GUID& major, const GUID& subtype) {
        hr_ = MFCreateMediaType(&type_);
        guid(MF_MT_MAJOR_TYPE, major);
        guid(MF_MT_SUBTYPE, subtype);
    }
    MediaTypeBuilder& guid(const GUID& key, const GUID& value) {
        if (SUCCEEDED(hr_)) {
            hr_ = type_->SetGUID(key, value);
        }
        return *this;
    }
    MediaTypeBuilder& u32(const GUID& key, UINT32 value) {
        if (SUCCEEDED(hr_)) {
            hr_ = type_->SetUINT32(key, value);
        }
        return *this;
    }
    MediaTypeBuilder& pair(const GUID& key, UINT32 high, UINT32 low) {
        if (SUCCEEDED(hr_)) {
            hr_ = type_->SetUINT64(key, (static_cast<UINT64>(high) << 32) | low);
        }
        return *this;
    }
    HRESULT result() const { return hr_; }
    IMFMediaType* get() const { return type_.Get(); }

private:
    ComPtr<IMFMediaType> type_;
    HRESULT hr_ = S_OK;
};

MediaTypeBuilder videoType(const GUID& subtype, UINT32 rateNumerator, UINT32 rateDenominator) {
    MediaTypeBuilder type(MFMediaType_Video, subtype);
    type.u32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive)
        .pair(MF_MT_FRAME_SIZE, kFrameWidth, kFrameHeight)
        .pair(MF_MT_FRAME_RATE, rateNumerator, rateDenominator)
        .pair(MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
    return type;
}

MediaTypeBuilder audioType(const GUID& subtype, UINT32 bytesPerSecond) {
    MediaTypeBuilder type(MFMediaType_Audio, subtype);
    type.u32(MF_MT_AUDIO_NUM_CHANNELS, 2)
        .u32(MF_MT_AUDIO_SAMPLES_PER_SECOND, static_cast<UINT32>(kAudioFramesPerSecond))
        .u32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16)
        .u32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, bytesPerSecond);
    return type;
}

}  // namespace

HRESULT makeMediaSample(const void* data, DWORD length, LONGLONG time, LONGLONG duration, IMFSample** sample) {
    if (sample == nullptr) {
        return E_POINTER;
    }
    *sample = nullptr;
    if (length == 0 || data == nullptr || duration == 0) {
        return E_INVALIDARG;
    }
    ComPtr<IMFMediaBuffer> buffer;
    HRESULT hr = MFCreateMemoryBuffer(length, &buffer);
    if (FAILED(hr)) {
        return hr;
    }
    BYTE* bytes = nullptr;
    hr = buffer->Lock(&bytes, nullptr, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    std::memcpy(bytes, data, length);
    hr = buffer->Unlock();
    if (SUCCEEDED(hr)) {
        hr = buffer->SetCurrentLength(length);
    }
    ComPtr<IMFSample> made;
    if (SUCCEEDED(hr)) {
        hr = MFCreateSample(&made);
    }
    if (SUCCEEDED(hr)) {
        hr = made->AddBuffer(buffer.Get());
    }
    if (SUCCEEDED(hr)) {
        hr = made->SetSampleTime(time);
    }
    if (SUCCEEDED(hr)) {
        hr = made->SetSampleDuration(duration);
    }
    if (SUCCEEDED(hr)) {
        *sample = made.Detach();
    }
    return hr;
}

Mp4Recorder::~Mp4Recorder() {
    sinkWriter.Reset();
    if (!temporaryPath.empty()) {
        DeleteFileW(temporaryPath.c_str());
    }
    if (mediaFoundationStarted) {
        if (shutdownMediaFoundation) {
            shutdownMediaFoundation();
        } else {
            MFShutdown();
        }
    }
}

HRESULT Mp4Recorder::configureStreams(std::uint64_t framePeriod) {
    const std::uint64_t gcd = timebaseGcd(framePeriod);
    const auto rateNumerator = static_cast<UINT32>(kMasterTicksPerSecond / gcd);
    const auto rateDenominator = static_cast<UINT32>(framePeriod / gcd);

    MediaTypeBuilder videoOut = videoType(MFVideoFormat_H264, rateNumerator, rateDenominator);
    videoOut.u32(MF_MT_AVG_BITRATE, kVideoBitrate);
    MediaTypeBuilder videoIn = videoType(MFVideoFormat_RGB32, rateNumerator, rateDenominator);
    videoIn.u32(MF_MT_DEFAULT_STRIDE, kFrameWidth * 4);
    MediaTypeBuilder audioOut = audioType(MFAudioFormat_AAC, kAacBytesPerSecond);
    audioOut.u32(MF_MT_AAC_PAYLOAD_TYPE, 0).u32(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, kAacProfileLevel);
    MediaTypeBuilder audioIn = audioType(MFAudioFormat_PCM, kPcmBytesPerSecond);
    audioIn.u32(MF_MT_AUDIO_BLOCK_ALIGNMENT, kPcmBlockAlign).u32(MF_MT_ALL_SAMPLES_INDEPENDENT, 1);

    for (const MediaTypeBuilder* type : {&videoOut, &videoIn, &audioOut, &audioIn}) {
        if (FAILED(type->result())) {
            return type->result();
        }
    }
    HRESULT hr = sinkWriter->AddStream(videoOut.get(), &videoStream);
    if (SUCCEEDED(hr)) {
        hr = sinkWriter->SetInputMediaType(videoStream, videoIn.get(), nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = sinkWriter->AddStream(audioOut.get(), &audioStream);
    }
    if (SUCCEEDED(hr)) {
        hr = sinkWriter->SetInputMediaType(audioStream, audioIn.get(), nullptr);
    }
    if (SUCCEEDED(hr)) {
        hr = sinkWriter->BeginWriting();
    }
    return hr;
}

void Mp4Recorder::fail(RecordingResult& result, std::wstring message) {
    stickyError = std::move(message);
    result = {false, {}, stickyError};
}

void Mp4Recorder::start(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot, const std::wstring& exeFolder,
                        const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod,
                        const Mp4RecorderOptions& options) {
    try {
        const auto failed = [&](std::wstring message) { result = {false, {}, std::move(message)}; };
        if (slot) {
            return failed(L"A recording is already active.");
        }
        std::wstring error;
        if (!checkRecordingRequest(exeFolder, identity, identityLength, framePeriod,
                                   L"The emulated video timing cannot be represented safely.", error)) {
            return failed(std::move(error));
        }
        std::unique_ptr<Mp4Recorder> recorder(new Mp4Recorder());
        recorder->identityPrefix.assign(identity, 12);
        recorder->startTime = recordingStartTime(options.localTime);

        HRESULT hr = recorder->apartment.enter();
        if (FAILED(hr)) {
            return failed(formatHresultError(L"Initializing COM for recording", static_cast<std::uint32_t>(hr)));
        }
        hr = options.startMediaFoundation ? options.startMediaFoundation() : MFStartup(MF_VERSION, MFSTARTUP_FULL);
        if (FAILED(hr)) {
            return failed(formatHresultError(L"Starting Windows Media Foundation", static_cast<std::uint32_t>(hr)));
        }
        recorder->mediaFoundationStarted = true;
        recorder->shutdownMediaFoundation = options.shutdownMediaFoundation;

        if (!prepareRecordDirectory(exeFolder, recorder->recordDirectory, error)) {
            return failed(std::move(error));
        }
        for (int attempt = 0; attempt < kTemporaryNameAttempts && recorder->temporaryPath.empty(); ++attempt) {
            std::wstring hex;
            hr = newGuidHex(hex);
            if (FAILED(hr)) {
                return failed(
                    formatHresultError(L"Generating a temporary recording name", static_cast<std::uint32_t>(hr)));
            }
            std::wstring path = state::joinPath(recorder->recordDirectory, recordingTemporaryName(hex, L".mp4"));
            if (!isValidOutputPath(path)) {
                return failed(L"The temporary recording path is too long or invalid.");
            }
            if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                GetLastError() == ERROR_FILE_NOT_FOUND) {
                recorder->temporaryPath = std::move(path);
            }
        }
        if (recorder->temporaryPath.empty()) {
            return failed(L"A unique temporary recording name could not be created.");
        }

        ComPtr<IMFAttributes> attributes;
        hr = MFCreateAttributes(&attributes, 2);
        if (SUCCEEDED(hr)) {
            hr = attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
        }
        if (SUCCEEDED(hr)) {
            hr = attributes->SetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, 1);
        }
        if (SUCCEEDED(hr)) {
            hr = options.createSinkWriter
                     ? options.createSinkWriter(recorder->temporaryPath, attributes.Get(), &recorder->sinkWriter)
                     : MFCreateSinkWriterFromURL(recorder->temporaryPath.c_str(), nullptr, attributes.Get(),
                                                 &recorder->sinkWriter);
        }
        if (SUCCEEDED(hr) && !recorder->sinkWriter) {
            hr = E_POINTER;
        }
        if (FAILED(hr)) {
            return failed(formatHresultError(L"Creating the MP4 recording", static_cast<std::uint32_t>(hr)));
        }
        hr = recorder->configureStreams(framePeriod);
        if (FAILED(hr)) {
            return failed(
                formatHresultError(L"Configuring the Windows H.264/AAC encoder", static_cast<std::uint32_t>(hr)));
        }
        recorder->writingBegun = true;
        SetFileAttributesW(recorder->temporaryPath.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY);
        slot = std::move(recorder);
        result = {true, {}, {}};
    } catch (const std::bad_alloc&) {
        result = {false, {}, L"There is not enough memory to start recording safely."};
    } catch (...) {
        result = {false, {}, L"An unexpected Windows media error was contained while starting recording."};
    }
}

void Mp4Recorder::writeSample(RecordingResult& result, DWORD stream, MediaClock& clock, std::uint64_t count,
                              std::uint64_t rate, const void* data, std::uint64_t bytes, const wchar_t* overflow,
                              const wchar_t* step) {
    const std::optional<MediaStep> next = nextMediaStep(clock, count, rate);
    if (!next) {
        return fail(result, overflow);
    }
    ComPtr<IMFSample> sample;
    HRESULT hr = bytes > MAXDWORD ? E_INVALIDARG
                                  : makeMediaSample(data, static_cast<DWORD>(bytes), static_cast<LONGLONG>(clock.time),
                                                    static_cast<LONGLONG>(next->duration), &sample);
    if (SUCCEEDED(hr)) {
        hr = sinkWriter->WriteSample(stream, sample.Get());
    }
    if (FAILED(hr)) {
        return fail(result, formatHresultError(step, static_cast<std::uint32_t>(hr)));
    }
    advanceMediaClock(clock, *next);
    result = {true, {}, {}};
}

void Mp4Recorder::writeVideoFrame(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                  const std::uint32_t* frame, std::uint64_t framePeriod) {
    try {
        Mp4Recorder* recorder = slot.get();
        if (!mayWrite(result, recorder, kNotActive)) {
            return;
        }
        recorder->writeSample(result, recorder->videoStream, recorder->video, framePeriod, kMasterTicksPerSecond,
                              frame, kFrameBytes, L"The recording video timestamp overflowed safely.",
                              L"Writing a video frame");
        recorder->videoFrames += result.ok ? 1 : 0;
    } catch (...) {
        markFailed(result);
    }
}

void Mp4Recorder::writeAudioBlock(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                  const std::int16_t* samples, std::uint32_t frames) {
    try {
        Mp4Recorder* recorder = slot.get();
        if (!mayWrite(result, recorder, kNotActive)) {
            return;
        }
        recorder->writeSample(result, recorder->audioStream, recorder->audio, frames, kAudioFramesPerSecond, samples,
                              std::uint64_t{frames} * kPcmBlockAlign,
                              L"The recording audio timestamp overflowed safely.", L"Writing recorded audio");
        recorder->audioFrames += result.ok ? frames : 0;
    } catch (...) {
        markFailed(result);
    }
}

void Mp4Recorder::stop(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot) {
    std::unique_ptr<Mp4Recorder> recorder = std::move(slot);
    try {
        if (!recorder) {
            result = {false, {}, kNotActive};
            return;
        }
        HRESULT finalized = S_OK;
        if (recorder->sinkWriter) {
            if (recorder->writingBegun) {
                finalized = recorder->sinkWriter->Finalize();
            }
            recorder->sinkWriter.Reset();
        }
        if (!recorder->stickyError.empty()) {
            result = {false, {}, recorder->stickyError};
        } else if (FAILED(finalized)) {
            result = {false, {}, formatHresultError(L"Finalizing the MP4 recording", static_cast<std::uint32_t>(finalized))};
        } else {
            result = publishRecording(recorder->temporaryPath, recorder->recordDirectory, recorder->identityPrefix,
                                      recorder->startTime, L".mp4",
                                      {L"The completed recording path is too long or invalid.",
                                       L"Publishing the completed recording",
                                       L"A unique completed recording filename could not be created."});
        }
    } catch (...) {
        markFailed(result);
    }
}

}  // namespace qira::output
