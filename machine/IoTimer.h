#pragma once
// The I/O timer of the system bus: a period counted in exact rational
// master ticks (numerator / divisor), or a count of display starts. It raises
// interrupt level 3 through the scheduler.

#include <cstdint>

namespace qira::hardware {

enum IoTimerMode : std::uint8_t {
    kIoTimerOff = 0,
    kIoTimerDisplayStartCount = 1,
    kIoTimerOneSecond = 2,
    kIoTimerReload1024 = 3,
    kIoTimerReload9040 = 4,
    kIoTimerUnsupported = 5,
};

inline constexpr std::uint64_t kIoTimerClockDivisor = 8'948'862;
inline constexpr std::uint64_t kIoTimerUnit1024 = 109'963'622'400;   // 1,024 x 107,386,350
inline constexpr std::uint64_t kIoTimerUnit9040 = 970'772'604'000;   // 9,040 x 107,386,350

struct IoTimer {
    std::uint64_t clock = 0;         // master tick the timer has been advanced to
    std::uint64_t expiries = 0;
    std::uint64_t fraction = 0;      // numerator units into the period at the last expiry or restart
    std::uint64_t elapsed = 0;       // ticks since then
    std::uint64_t remaining = 0;     // ticks until the next expiry, rounded up
    std::uint32_t displayStartCount = 0;
    std::uint16_t control = 0;
    std::uint16_t reload = 0;
    std::uint8_t interruptEnableCopy = 0;
    bool pending = false;            // expiry signalled, level 3 not yet acknowledged
    std::uint64_t writeCount = 0;    // control and reload writes
    std::uint8_t mode = kIoTimerOff;
    std::uint64_t numerator = 0;     // period = numerator / divisor ticks; 0 = no period
    std::uint64_t divisor = 1;
};

// The saved form (34 bytes on the wire).
struct IoTimerState {
    std::uint64_t clock = 0;
    std::uint64_t expiries = 0;
    std::uint64_t position = 0;  // with a period: divisor x elapsed + fraction, bit 63 set; else 0
    std::uint32_t displayStartCount = 0;
    std::uint16_t control = 0;
    std::uint16_t reload = 0;
    std::uint8_t interruptEnableCopy = 0;
    std::uint8_t pending = 0;
};

struct IoTimerStepResult {
    std::uint8_t fault = 0;  // 3 clock overflow, 4 period arithmetic
    std::uint64_t ticks = 0;
    std::uint64_t expiries = 0;
    std::uint8_t expired = 0;  // pending was raised by this step
};

struct DisplayStartTimerResult {
    std::uint8_t fault = 0;
    std::uint64_t expiries = 0;
    std::uint8_t expired = 0;
};

struct IoTimerPeriod {
    std::uint8_t mode = kIoTimerOff;
    std::uint64_t numerator = 0;
    std::uint64_t divisor = 1;
};

// Mode, numerator and divisor selected by a control and reload word.
IoTimerPeriod ioTimerPeriod(std::uint16_t control, std::uint16_t reload);

// Ticks until the next expiry from a position of `fraction` numerator units.
std::uint64_t ioTimerTicksToExpiry(const IoTimer& timer, std::uint64_t fraction);

// A control or reload write: stores nothing itself; recomputes the period
// from the timer's control and reload, restarts it and counts the write.
void programIoTimer(IoTimer& timer);

// Restarts the current period from now (fraction, elapsed and display-start
// count 0), as at the end of the instruction that programmed the timer.
void restartIoTimerPeriod(IoTimer& timer);

IoTimerStepResult stepIoTimer(IoTimer& timer, std::uint64_t ticks);

// Moves the timer on by ticks in which it cannot expire (the caller has made
// sure of that): stepIoTimer for such a step, without its checks.
inline void passIoTimerTicks(IoTimer& timer, std::uint64_t ticks) {
    timer.clock += ticks;
    if (timer.numerator != 0) {
        timer.elapsed += ticks;
        timer.remaining -= ticks;
    }
}
DisplayStartTimerResult stepDisplayStartTimer(IoTimer& timer);

// The 68000 acknowledged interrupt level 3: the expiry is no longer pending.
inline void acknowledgeIoTimer(IoTimer& timer) { timer.pending = false; }

// The count register (0xE90018). `soundCycles` is the 65C02 cycle counter.
std::uint16_t ioTimerCount(const IoTimer& timer, std::uint64_t soundCycles);

IoTimerState captureIoTimerState(const IoTimer& timer);

// Checks a saved timer and, when it is valid, builds `result` from it.
bool applyIoTimerState(IoTimer& result, const IoTimerState& state);

}  // namespace qira::hardware
