/*
 * Models the UM6619's register file and timer on top of Um6619Synth. Every write passes canWrite
 * before anything changes, so a refused key-on or timer start leaves the chip as it was. Key and
 * channel-register writes go on to the synthesis, and every accepted byte lands in registers_. The
 * timer's clock timerNow_ moves only through stepTimer or passTicks. Each expiry it finds flips
 * bit 6 of register 0x14 as read and sets the fired flag, which a read of 0x14 clears.
 * applyUm6619State runs all of its checks before it touches the chip.
 */
#include "machine/sound/Um6619.h"

#include <limits>

namespace qira::hardware {

namespace {

constexpr std::uint8_t kTimerReloadLow = 0x11;
constexpr std::uint8_t kTimerReloadHigh = 0x12;
constexpr std::uint8_t kTimerControl = 0x14;
constexpr std::uint8_t kKey = 0x17;
// A timer-control byte of 64 or more (bit 6 or 7 set) starts the timer; any smaller byte stops it.
constexpr std::uint8_t kTimerStartValue = 64;

// True when a + b would wrap past 2^64 - 1; for example a = max - 5 overflows with b = 6 but not
// with b = 5.
bool addOverflows(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b;
}

}  // namespace

// The channel number is not used; any channel's end sets the one flag.
void onUm6619ChannelEnd(void* um6619, std::uint8_t) {
    if (um6619 != nullptr) {
        static_cast<Um6619*>(um6619)->setChannelEndFlag();
    }
}

Um6619::Um6619() {
    synth_.init(kUm6619OutputRate);
    // Bound after init, which clears any callback; reset keeps this binding.
    synth_.setChannelEndCallback(&onUm6619ChannelEnd, this);
}

void Um6619::reset() {
    synth_.reset();
    registers_.fill(0);
    timerNow_ = expiryCount_ = nextExpiry_ = 0;
    timerArmed_ = false;
    copy15_ = copy16_ = timerToggle_ = 0;
    timerRunning_ = timerFired_ = channelEndFlag_ = false;
}

// The period in force. A reload written while the timer runs changes the
// periods after the current one; the expiry already scheduled keeps its time.
std::uint64_t Um6619::timerPeriod() const {
    // The reload is 0x12 high, 0x11 low. Example: reload 0xFF00 gives 256 counts, 38,400 ticks;
    // reload 0 gives the longest, 9,830,400. The period is never below 150, so stepTimer's
    // division by it is defined.
    const std::uint64_t reload = static_cast<std::uint64_t>(registers_[kTimerReloadHigh]) << 8 | registers_[kTimerReloadLow];
    return (65'536 - reload) * kUm6619TimerTickScale;
}

std::uint16_t Um6619::readRegister(std::uint8_t index) {
    std::uint8_t value = registers_[index];
    if (index == kTimerControl) {
        // Bit 6 as read is the expiry toggle, not the stored bit, and the read clears the fired
        // flag. Example: a stored 0x40 with toggle 0 reads 0x100.
        value = static_cast<std::uint8_t>((value & ~0x40) | timerToggle_);
        timerFired_ = false;
    } else if (index == 0x16) {
        channelEndFlag_ = false;
    }
    return static_cast<std::uint16_t>(0x100 | value);
}

bool Um6619::canWrite(std::uint8_t index, std::uint8_t value) {
    // Values of 16 and up are key-on for channel value & 15; key-off is never refused.
    if (index == kKey && value >= 16) {
        return synth_.canKeyOn(value & 15);
    }
    // Only starting a stopped timer can be refused, when its first expiry would not fit in the
    // 64-bit clock; a start write while running is accepted and leaves the schedule as it is.
    if (index == kTimerControl && value >= kTimerStartValue && !timerRunning_) {
        return !addOverflows(timerNow_, timerPeriod());
    }
    return true;
}

bool Um6619::writeRegister(std::uint8_t index, std::uint8_t value, bool /*from68000*/) {
    // Checking first keeps the port's rule that a refusal changes nothing; writeKey's own check
    // then passes.
    if (!canWrite(index, value)) {
        return false;
    }
    if (index == kKey) {
        synth_.writeKey(value);
    } else if (isUm6619ChannelRegister(index)) {
        synth_.writeChannelRegister(index, value);
    }
    registers_[index] = value;
    // These copies must equal registers 0x15 and 0x16 in a saved state.
    if (index == 0x15) {
        copy15_ = value;
    } else if (index == 0x16) {
        copy16_ = value;
    } else if (index == kTimerControl) {
        // Stopping clears fired and armed but keeps the toggle and the expiry count; a start
        // schedules the first expiry one period from now, using the reload in force.
        if (value < kTimerStartValue) {
            timerRunning_ = timerFired_ = timerArmed_ = false;
        } else if (!timerRunning_) {
            nextExpiry_ = timerNow_ + timerPeriod();
            timerArmed_ = timerRunning_ = true;
        }
    }
    return true;
}

Um6619TimerStep Um6619::stepTimer(std::uint64_t ticks) {
    Um6619TimerStep result;
    // Nothing changes when any nonzero code is returned.
    if (addOverflows(timerNow_, ticks)) {
        result.code = 1;
        return result;
    }
    const std::uint64_t now = timerNow_ + ticks;
    // A stopped timer, or an armed one whose next expiry still lies ahead after this step, only
    // moves its clock.
    if (!timerRunning_ || (timerArmed_ && nextExpiry_ >= timerNow_ && now < nextExpiry_)) {
        timerNow_ = now;
        result.ticks = ticks;
        return result;
    }
    // A running timer must be armed with its expiry not behind the clock; otherwise the step is
    // refused.
    if (!timerArmed_ || nextExpiry_ < timerNow_) {
        result.code = 1;
        return result;
    }
    const std::uint64_t period = timerPeriod();
    // Expiries at or before now, counted with the current period. Example: nextExpiry 1,000,
    // period 38,400, now 40,000 gives 39,000 / 38,400 + 1 = 2 (at 1,000 and 39,400), and the next
    // expiry becomes 77,800.
    const std::uint64_t expiries = (now - nextExpiry_) / period + 1;
    if (addOverflows(expiryCount_, expiries)) {
        result.code = 2;
        return result;
    }
    // The next expiry must still fit in the tick counter.
    const unsigned __int128 next = static_cast<unsigned __int128>(expiries) * period + nextExpiry_;
    if (next > std::numeric_limits<std::uint64_t>::max()) {
        result.code = 1;
        return result;
    }
    nextExpiry_ = static_cast<std::uint64_t>(next);
    // Flipping once per expiry keeps the toggle equal to 0x40 times the parity of expiryCount,
    // which applyUm6619State checks.
    if (expiries & 1) {
        timerToggle_ ^= 0x40;
    }
    timerFired_ = true;
    expiryCount_ += expiries;
    timerNow_ = now;
    result.ticks = ticks;
    result.expiries = expiries;
    result.fired = 1;
    return result;
}

Um6619State Um6619::captureState() const {
    Um6619State state;
    state.synth = synth_.state();
    state.registers = registers_;
    state.timerNow = timerNow_;
    state.expiryCount = expiryCount_;
    // A stopped timer's left-over nextExpiry_ is not saved; the optional stays empty.
    if (timerArmed_) {
        state.nextExpiry = nextExpiry_;
    }
    state.copy15 = copy15_;
    state.copy16 = copy16_;
    state.timerToggle = timerToggle_;
    state.timerRunning = timerRunning_;
    state.timerFired = timerFired_;
    state.channelEndFlag = channelEndFlag_;
    return state;
}

bool applyUm6619State(Um6619& chip, const Um6619State& state) {
    if (state.version != 1) {
        return false;
    }
    // A scratch synthesis takes the first check, because checkUm6619Synth loads on success and the
    // chip must not change before the checks below pass.
    Um6619Synth scratch;
    scratch.init(kUm6619OutputRate);
    if (!checkUm6619Synth(scratch, state.synth)) {
        return false;
    }
    for (unsigned index = 0; index < 256; ++index) {
        const auto i = static_cast<std::uint8_t>(index);
        // The key and channel registers must agree with the synthesis's own register image.
        if ((i == kKey || isUm6619ChannelRegister(i)) && state.registers[i] != state.synth.registers[i]) {
            return false;
        }
    }
    const bool armed = state.nextExpiry.has_value();
    // Running must match both a control byte of 64 or more and a present nextExpiry; the toggle
    // must match the expiry count's parity, and fired needs a running timer.
    if (state.copy15 != state.registers[0x15] || state.copy16 != state.registers[0x16] ||
        state.timerRunning != (state.registers[kTimerControl] >= kTimerStartValue) || state.timerRunning != armed ||
        state.timerToggle != 0x40 * (state.expiryCount & 1) || (!state.timerRunning && state.timerFired)) {
        return false;
    }
    // A running timer's next expiry lies after its clock by at most the
    // longest period: a game may shorten the period while one is under way,
    // and that one still ends at its old time.
    if (state.timerRunning &&
        (*state.nextExpiry <= state.timerNow || *state.nextExpiry - state.timerNow > kUm6619LongestTimerPeriod)) {
        return false;
    }
    // This check also requires the chip's own rate. Nothing after it can fail, so the chip is
    // loaded whole or not at all.
    if (!checkUm6619Synth(chip.synth_, state.synth)) {
        return false;
    }
    chip.registers_ = state.registers;
    chip.timerNow_ = state.timerNow;
    chip.expiryCount_ = state.expiryCount;
    chip.timerArmed_ = armed;
    chip.nextExpiry_ = state.nextExpiry.value_or(0);
    chip.copy15_ = state.copy15;
    chip.copy16_ = state.copy16;
    chip.timerToggle_ = state.timerToggle;
    chip.timerRunning_ = state.timerRunning;
    chip.timerFired_ = state.timerFired;
    chip.channelEndFlag_ = state.channelEndFlag;
    return true;
}

}  // namespace qira::hardware
