#pragma once
// The time arithmetic of recordings: the console's frame rate as an exact
// fraction of the master clock, and sample times in 100-ns units whose
// remainder is carried from sample to sample so that no drift accumulates.

#include <cstdint>
#include <optional>

namespace qira::output {

inline constexpr std::uint64_t kMasterTicksPerSecond = 107'386'350;
inline constexpr std::uint64_t kAudioFramesPerSecond = 48'000;
inline constexpr std::uint64_t kMediaUnitsPerSecond = 10'000'000;  // 100-ns units
// The largest frame period in master ticks that a recording accepts.
inline constexpr std::uint64_t kMaxRecordingFramePeriod = 0xFFFF'FFFFu;

// The greatest common divisor of the master clock rate and `framePeriod`
// (the master clock rate itself when the period is 0).
std::uint64_t timebaseGcd(std::uint64_t framePeriod);

// The next sample time of a stream and the remainder of its division, in
// units of 1/rate of 100 ns.
struct MediaClock {
    std::uint64_t time = 0;
    std::uint64_t remainder = 0;
};

struct MediaStep {
    std::uint64_t duration = 0;   // 100-ns units
    std::uint64_t remainder = 0;  // the clock's remainder after this sample
};

// The duration of a sample of `count` units of 1/rate seconds starting at
// the clock's time (video: the frame period in master ticks at the master
// clock rate; audio: sample frames at 48,000 Hz). Empty when the sum would
// pass the largest signed 64-bit value, when the duration would be zero, or
// when the sample would end beyond that value.
std::optional<MediaStep> nextMediaStep(const MediaClock& clock, std::uint64_t count, std::uint64_t rate);

// Moves the clock past a sample written with `step`.
void advanceMediaClock(MediaClock& clock, const MediaStep& step);

}  // namespace qira::output
