#pragma once
// waveOut audio output: 48,000 Hz stereo 16-bit through a ring and an audio
// thread. (Placeholder until the output is built: opens nothing, plays
// nothing.)

#include <cstdint>

namespace qira::output {

struct AudioOutputStatistics {
    bool active = false;
    bool failed = false;
    bool started = false;
    std::uint32_t lastError = 0;
    std::uint64_t receivedFrames = 0;
    std::uint64_t acceptedFrames = 0;
    std::uint64_t playedFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t underruns = 0;
    std::uint32_t ringQueued = 0;
    std::uint32_t deviceQueued = 0;
};

class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput() { close(); }
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool open() { return false; }
    void close() {}
    void push(const std::int16_t* samples, std::uint32_t count) {
        (void)samples;
        (void)count;
    }
    void pause() {}
    void resume() {}
    bool flush() { return false; }
    AudioOutputStatistics statistics() const { return {}; }
};

}  // namespace qira::output
