#pragma once
// The frame clock's state: the full-speed audio collection that is squeezed
// into the real time elapsed at each present.

#include <array>
#include <cstdint>

namespace qira::shell {

inline constexpr std::uint32_t kFullSpeedInputFrames = 32'768;
inline constexpr std::uint32_t kFullSpeedOutputFrames = 8'192;

struct FullSpeedAudioBuffer {
    std::array<std::int16_t, kFullSpeedInputFrames * 2> input{};    // stereo frames, left first
    std::array<std::int16_t, kFullSpeedOutputFrames * 2> output{};
    std::uint64_t framesCollected = 0;
    std::uint64_t framesSeen = 0;
    std::uint32_t keepStride = 1;
    std::int64_t previousSqueezeTime = 0;  // performance-counter value, 0 = none
    std::uint64_t remainder = 0;           // of the 48,000 Hz conversion
};

}  // namespace qira::shell
