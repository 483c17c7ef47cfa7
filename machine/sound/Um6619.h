#pragma once
// The UM6619 sound and I/O chip: 256 register bytes behind the sound I/O
// page's index and data ports, a timer counted in master ticks, the
// channel-end flag, and the 16-channel synthesis it drives.

#include <array>
#include <cstdint>
#include <optional>

#include "machine/sound/Um6619RegisterPort.h"
#include "machine/sound/Um6619Synth.h"

namespace qira::hardware {

inline constexpr std::uint32_t kUm6619OutputRate = 44'744;
inline constexpr std::uint64_t kUm6619TimerTickScale = 150;  // master ticks per timer count
inline constexpr std::uint64_t kUm6619LongestTimerPeriod = 65'536 * kUm6619TimerTickScale;

struct Um6619TimerStep {
    std::uint8_t code = 0;  // 0 ok, 1 clock or schedule unusable, 2 expiry count overflow
    std::uint64_t ticks = 0;
    std::uint64_t expiries = 0;
    std::uint8_t fired = 0;
};

// The saved state of the chip, in the order of its stored form.
struct Um6619State {
    std::uint16_t version = 1;
    Um6619SynthState synth{};
    std::array<std::uint8_t, 256> registers{};
    std::uint64_t timerNow = 0;
    std::uint64_t expiryCount = 0;
    std::optional<std::uint64_t> nextExpiry;  // present while the timer is armed
    std::uint8_t copy15 = 0;
    std::uint8_t copy16 = 0;
    std::uint8_t timerToggle = 0;
    bool timerRunning = false;
    bool timerFired = false;
    bool channelEndFlag = false;

    bool operator==(const Um6619State&) const = default;
};

class Um6619 final : public Um6619RegisterPort {
public:
    // Synthesis at 44,744 Hz, everything else zero, channel-end callback
    // bound to this chip.
    Um6619();
    Um6619(const Um6619&) = delete;
    Um6619& operator=(const Um6619&) = delete;

    void reset() override;
    std::uint16_t readIndexPort() override { return 0x100; }
    std::uint16_t readRegister(std::uint8_t index) override;
    bool isWritable(std::uint8_t) override { return true; }
    bool canWrite(std::uint8_t index, std::uint8_t value) override;
    bool writeRegister(std::uint8_t index, std::uint8_t value, bool from68000) override;

    // Advances the timer by n master ticks.
    Um6619TimerStep stepTimer(std::uint64_t ticks);

    Um6619State captureState() const;

    // Called by the synthesis when a channel reports its end.
    void setChannelEndFlag() { channelEndFlag_ = true; }

    Um6619Synth& synth() { return synth_; }
    const Um6619Synth& synth() const { return synth_; }
    std::uint8_t registerByte(std::uint8_t index) const { return registers_[index]; }
    std::uint64_t timerNow() const { return timerNow_; }
    // Moves the timer's clock on by ticks in which it cannot expire (the
    // scheduler's fast path has made sure of that); the same as stepTimer
    // for such a step, without its checks.
    void passTicks(std::uint64_t ticks) { timerNow_ += ticks; }
    std::uint64_t expiryCount() const { return expiryCount_; }
    bool timerArmed() const { return timerArmed_; }
    std::uint64_t nextExpiry() const { return nextExpiry_; }
    bool timerRunning() const { return timerRunning_; }
    bool timerFired() const { return timerFired_; }
    bool channelEndFlag() const { return channelEndFlag_; }
    std::uint8_t timerToggle() const { return timerToggle_; }
    // (65,536 - reload) x 150 master ticks.
    std::uint64_t timerPeriod() const;

private:
    friend bool applyUm6619State(Um6619& chip, const Um6619State& state);

    Um6619Synth synth_;
    std::array<std::uint8_t, 256> registers_{};
    std::uint64_t timerNow_ = 0;
    std::uint64_t expiryCount_ = 0;
    std::uint64_t nextExpiry_ = 0;
    bool timerArmed_ = false;
    std::uint8_t copy15_ = 0;
    std::uint8_t copy16_ = 0;
    std::uint8_t timerToggle_ = 0;
    bool timerRunning_ = false;
    bool timerFired_ = false;
    bool channelEndFlag_ = false;
};

// The synthesis callback that sets the channel-end flag of the Um6619 given
// as its argument (nothing when given none).
void onUm6619ChannelEnd(void* um6619, std::uint8_t channel);

// Checks a saved state and, when it holds, loads it into the chip.
bool applyUm6619State(Um6619& chip, const Um6619State& state);

}  // namespace qira::hardware
