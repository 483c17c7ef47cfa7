#include "machine/IoTimer.h"

#include <limits>

#include "machine/MasterClock.h"

namespace qira::hardware {

namespace {

constexpr std::uint64_t kPositionInUnits = 1ull << 63;

std::uint64_t ceilDiv(std::uint64_t numerator, std::uint64_t divisor) {
    return numerator / divisor + (numerator % divisor != 0 ? 1 : 0);
}

}  // namespace

IoTimerPeriod ioTimerPeriod(std::uint16_t control, std::uint16_t reload) {
    const std::uint8_t high = static_cast<std::uint8_t>(control >> 8);
    const std::uint64_t units = static_cast<std::uint64_t>(reload) + 1;
    if (high == 0xA3) return {kIoTimerDisplayStartCount, 0, 1};
    if (high != 0xA2) return {kIoTimerOff, 0, 1};
    // Only the low nibble selects the period; bits 4-7 of the low byte play
    // no part (0xA2F1 counts like 0xA201).
    switch (control & 0x0F) {
        case 0x0: return {kIoTimerOneSecond, session::kMasterTicksPerSecond, 1};
        case 0x1: return {kIoTimerReload1024, units * kIoTimerUnit1024, kIoTimerClockDivisor};
        case 0xF: return {kIoTimerReload9040, units * kIoTimerUnit9040, kIoTimerClockDivisor};
        default: return {kIoTimerUnsupported, 0, 1};
    }
}

std::uint64_t ioTimerTicksToExpiry(const IoTimer& timer, std::uint64_t fraction) {
    if (timer.numerator == 0 || timer.divisor == 0 || fraction >= timer.numerator) return 0;
    return ceilDiv(timer.numerator - fraction, timer.divisor);
}

void restartIoTimerPeriod(IoTimer& timer) {
    timer.fraction = 0;
    timer.elapsed = 0;
    timer.displayStartCount = 0;
    timer.remaining = ioTimerTicksToExpiry(timer, 0);
}

void programIoTimer(IoTimer& timer) {
    const IoTimerPeriod period = ioTimerPeriod(timer.control, timer.reload);
    timer.mode = period.mode;
    timer.numerator = period.numerator;
    timer.divisor = period.divisor;
    restartIoTimerPeriod(timer);
    ++timer.writeCount;
}

IoTimerStepResult stepIoTimer(IoTimer& timer, std::uint64_t ticks) {
    IoTimerStepResult result;
    if (ticks > std::numeric_limits<std::uint64_t>::max() - timer.clock) {
        result.fault = 3;
        return result;
    }
    result.ticks = ticks;
    if (timer.numerator == 0 || ticks < timer.remaining) {
        passIoTimerTicks(timer, ticks);
        return result;
    }
    using u128 = unsigned __int128;
    if (timer.divisor == 0) {
        result.fault = 4;
        return result;
    }
    const u128 position = static_cast<u128>(timer.divisor) * timer.elapsed + timer.fraction;
    if (position >= timer.numerator) {
        result.fault = 4;
        return result;
    }
    const u128 total = position + static_cast<u128>(ticks) * timer.divisor;
    const u128 count = total / timer.numerator;
    const std::uint64_t fraction = static_cast<std::uint64_t>(total % timer.numerator);
    if (count > std::numeric_limits<std::uint64_t>::max() ||
        static_cast<std::uint64_t>(count) > std::numeric_limits<std::uint64_t>::max() - timer.expiries) {
        result.fault = 4;
        return result;
    }
    const std::uint64_t k = static_cast<std::uint64_t>(count);
    timer.clock += ticks;
    timer.elapsed = 0;
    timer.fraction = fraction;
    timer.remaining = ioTimerTicksToExpiry(timer, fraction);
    timer.expiries += k;
    result.expiries = k;
    // Periodic expiries do not consult the interrupt enable byte.
    if (k > 0 && !timer.pending) {
        timer.pending = true;
        result.expired = 1;
    }
    return result;
}

DisplayStartTimerResult stepDisplayStartTimer(IoTimer& timer) {
    DisplayStartTimerResult result;
    if (timer.mode != kIoTimerDisplayStartCount) return result;
    std::uint64_t count = 0;
    if (timer.reload == 0) {
        count = 1;
        timer.displayStartCount = 0;
    } else if (static_cast<std::uint64_t>(timer.displayStartCount) + 1 > timer.reload) {
        count = 1;
        timer.displayStartCount -= timer.reload;
    } else {
        ++timer.displayStartCount;
    }
    if (count > std::numeric_limits<std::uint64_t>::max() - timer.expiries) {
        result.fault = 4;
        return result;
    }
    timer.expiries += count;
    result.expiries = count;
    if (count > 0 && (timer.interruptEnableCopy & 0x08) != 0 && !timer.pending) {
        timer.pending = true;
        result.expired = 1;
    }
    return result;
}

std::uint16_t ioTimerCount(const IoTimer& timer, std::uint64_t soundCycles) {
    if (timer.mode == kIoTimerReload9040) {
        const unsigned __int128 position =
            static_cast<unsigned __int128>(timer.divisor) * timer.elapsed + timer.fraction;
        const unsigned __int128 units = position / kIoTimerUnit9040;
        return units < timer.reload ? static_cast<std::uint16_t>(units) : timer.reload;
    }
    if (timer.mode == kIoTimerDisplayStartCount) return static_cast<std::uint16_t>(timer.displayStartCount);
    // Every other mode shows the 65C02 cycle counter. The modulus is 65,535
    // as the register is documented (not 65,536): the count never reads
    // 0xFFFF.
    return static_cast<std::uint16_t>(soundCycles % 65'535);
}

IoTimerState captureIoTimerState(const IoTimer& timer) {
    IoTimerState state;
    state.clock = timer.clock;
    state.expiries = timer.expiries;
    if (timer.numerator != 0) {
        state.position = (timer.divisor * timer.elapsed + timer.fraction) | kPositionInUnits;
    }
    state.displayStartCount = timer.displayStartCount;
    state.control = timer.control;
    state.reload = timer.reload;
    state.interruptEnableCopy = timer.interruptEnableCopy;
    state.pending = timer.pending ? 1 : 0;
    return state;
}

bool applyIoTimerState(IoTimer& result, const IoTimerState& state) {
    const IoTimerPeriod period = ioTimerPeriod(state.control, state.reload);
    std::uint64_t position = 0;
    switch (period.mode) {
        case kIoTimerOneSecond:
        case kIoTimerReload1024:
        case kIoTimerReload9040:
            if ((state.position & kPositionInUnits) != 0) {
                position = state.position & ~kPositionInUnits;
            } else {
                if (state.position >= ceilDiv(period.numerator, period.divisor)) return false;
                position = state.position * period.divisor;
            }
            if (position >= period.numerator || state.displayStartCount != 0) return false;
            break;
        case kIoTimerDisplayStartCount:
            if (state.position != 0 || state.displayStartCount > state.reload) return false;
            break;
        default:
            if (state.position != 0 || state.displayStartCount != 0) return false;
            break;
    }
    IoTimer built;
    built.clock = state.clock;
    built.expiries = state.expiries;
    built.fraction = position;
    built.displayStartCount = state.displayStartCount;
    built.control = state.control;
    built.reload = state.reload;
    built.interruptEnableCopy = state.interruptEnableCopy;
    built.pending = state.pending != 0;
    built.writeCount = result.writeCount;
    built.mode = period.mode;
    built.numerator = period.numerator;
    built.divisor = period.divisor;
    built.remaining = ioTimerTicksToExpiry(built, position);
    result = built;
    return true;
}

}  // namespace qira::hardware
