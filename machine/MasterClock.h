#pragma once
// The console's master time base. Every chip counts in master ticks.

#include <cstdint>

namespace qira::session {

inline constexpr std::uint64_t kMasterTicksPerSecond = 107'386'350;
inline constexpr std::uint64_t kTicksPer68000Cycle = 10;
inline constexpr std::uint64_t kSoundClockHz = 4'474'431;          // 65C02 edges
inline constexpr std::uint64_t kSynthesisRate = 44'744;             // UM6619 native samples
inline constexpr std::uint64_t kTicksToFirstNativeSample = 2'401;   // 107,386,350 / 44,744 rounded up
inline constexpr std::uint64_t kAudioOutputRate = 48'000;
inline constexpr std::uint64_t kLinesPerFrame = 262;

}  // namespace qira::session
