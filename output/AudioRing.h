#pragma once
// The arithmetic of the sound output: the 8,192-frame sample ring between the
// window thread and the audio thread, the 256-frame device blocks, the start
// thresholds and the saturating counters. No locking here: the audio output
// calls these under its own lock.

#include <cstdint>
#include <limits>

namespace qira::output {

inline constexpr std::uint32_t kAudioSampleRate = 48000;
inline constexpr std::uint32_t kAudioChannels = 2;
inline constexpr std::uint32_t kAudioFrameBytes = 4;  // left then right, 16-bit signed little-endian
inline constexpr std::uint32_t kAudioRingFrames = 8192;
inline constexpr std::uint32_t kAudioBlockFrames = 256;
inline constexpr std::uint32_t kAudioBufferCount = 18;
inline constexpr std::uint32_t kAudioBufferBytes = kAudioBlockFrames * kAudioFrameBytes;  // 1,024
inline constexpr std::uint32_t kAudioFirstStartFrames = 4608;  // before the first start and after a flush
inline constexpr std::uint32_t kAudioRestartFrames = 3072;     // after an underrun
inline constexpr std::uint32_t kNoAudioBuffer = 0xFFFFFFFFu;

// What the output reports to the diagnostics: a copy of its counters.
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

// counter + amount, stopping at the largest value instead of wrapping.
constexpr std::uint64_t saturatingAdd(std::uint64_t counter, std::uint64_t amount) {
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - counter;
    return amount > room ? std::numeric_limits<std::uint64_t>::max() : counter + amount;
}

// Frames that must be queued before the device is started: more before the
// first start (and after a flush) than after an underrun.
constexpr std::uint32_t audioStartThreshold(bool started) {
    return started ? kAudioRestartFrames : kAudioFirstStartFrames;
}

// Stores the first frames of `samples` (interleaved stereo, `frames` frames)
// into the ring at `ringWrite`, as many as there is room for; the newest
// frames are the ones left out. Returns the number stored.
std::uint32_t storeAudioFrames(std::int16_t* ring, std::uint32_t& ringWrite, std::uint32_t& ringQueued,
                               const std::int16_t* samples, std::uint32_t frames);

// Moves one block of 256 frames from the ring at `ringRead` into `block`
// (1,024 bytes). The caller has checked that 256 frames are queued.
void takeAudioBlock(const std::int16_t* ring, std::uint32_t& ringRead, std::uint32_t& ringQueued,
                    std::uint8_t* block);

// The first device buffer not in flight, searching cyclically from
// `nextBuffer`; `nextBuffer` then names the one after it. kNoAudioBuffer when
// all 18 are in flight.
std::uint32_t findFreeAudioBuffer(const bool* inFlight, std::uint64_t& nextBuffer);

}  // namespace qira::output
