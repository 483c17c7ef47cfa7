#pragma once
// The MP4 (Media Foundation) and AVI (own RIFF writer) recorders.
// (Placeholder until the recorders are built: starting always fails.)

#include <cstdint>
#include <memory>
#include <string>

#include "output/DisplayFrame.h"

namespace qira::output {

class Mp4Recorder {
public:
    // A recording counts as open while its sink writer exists and writing began.
    bool isOpen() const { return false; }

    static void start(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot, const std::wstring& exeFolder,
                      const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod) {
        (void)slot, (void)exeFolder, (void)identity, (void)identityLength, (void)framePeriod;
        result = {false, {}, L"MP4 recording is not available in this build."};
    }
    static void writeVideoFrame(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                const std::uint32_t* frame, std::uint64_t framePeriod) {
        (void)slot, (void)frame, (void)framePeriod;
        result = {false, {}, L"No recording is active."};
    }
    static void writeAudioBlock(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot,
                                const std::int16_t* samples, std::uint32_t frames) {
        (void)slot, (void)samples, (void)frames;
        result = {false, {}, L"No recording is active."};
    }
    static void stop(RecordingResult& result, std::unique_ptr<Mp4Recorder>& slot) {
        slot.reset();
        result = {false, {}, L"No recording is active."};
    }
};

class AviRecorder {
public:
    // A recording counts as open while its file is open.
    bool isOpen() const { return false; }

    static void start(RecordingResult& result, std::unique_ptr<AviRecorder>& slot, const std::wstring& exeFolder,
                      const wchar_t* identity, std::size_t identityLength, std::uint64_t framePeriod) {
        (void)slot, (void)exeFolder, (void)identity, (void)identityLength, (void)framePeriod;
        result = {false, {}, L"AVI recording is not available in this build."};
    }
    static void writeVideoFrame(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                const std::uint32_t* frame) {
        (void)slot, (void)frame;
        result = {false, {}, L"No AVI recording is active."};
    }
    static void writeAudioBlock(RecordingResult& result, std::unique_ptr<AviRecorder>& slot,
                                const std::int16_t* samples, std::uint32_t frames) {
        (void)slot, (void)samples, (void)frames;
        result = {false, {}, L"No AVI recording is active."};
    }
    static void stop(RecordingResult& result, std::unique_ptr<AviRecorder>& slot) {
        slot.reset();
        result = {false, {}, L"No AVI recording is active."};
    }
};

}  // namespace qira::output
