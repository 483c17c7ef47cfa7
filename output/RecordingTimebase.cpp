#include "output/RecordingTimebase.h"

#include <bit>
#include <limits>
#include <utility>

namespace qira::output {

std::uint64_t timebaseGcd(std::uint64_t framePeriod) {
    if (framePeriod == 0) {
        return kMasterTicksPerSecond;
    }
    // One remainder step brings both numbers below the period; binary
    // halving does the rest.
    std::uint64_t a = framePeriod;
    std::uint64_t b = kMasterTicksPerSecond % framePeriod;
    if (b == 0) {
        return a;
    }
    const int shift = std::countr_zero(a | b);
    a >>= std::countr_zero(a);
    do {
        b >>= std::countr_zero(b);
        if (a > b) {
            std::swap(a, b);
        }
        b -= a;
    } while (b != 0);
    return a << shift;
}

std::optional<MediaStep> nextMediaStep(const MediaClock& clock, std::uint64_t count, std::uint64_t rate) {
    constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (count == 0 || rate == 0 || count > kLimit / kMediaUnitsPerSecond) {
        return std::nullopt;
    }
    const std::uint64_t scaled = count * kMediaUnitsPerSecond;
    if (clock.remainder > kLimit - scaled) {
        return std::nullopt;
    }
    const std::uint64_t sum = scaled + clock.remainder;
    if (sum < rate) {
        return std::nullopt;
    }
    const MediaStep step{sum / rate, sum % rate};
    if (clock.time > kLimit || step.duration > kLimit - clock.time) {
        return std::nullopt;
    }
    return step;
}

void advanceMediaClock(MediaClock& clock, const MediaStep& step) {
    clock.time += step.duration;
    clock.remainder = step.remainder;
}

}  // namespace qira::output
