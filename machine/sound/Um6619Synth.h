#pragma once
// The UM6619's 16-channel synthesis: unsigned 8-bit samples from the 64 KiB
// sound RAM, each channel at its own pitch with an envelope and two 4-bit
// volume levels, mixed into stereo 16-bit frames at the output rate.

#include <array>
#include <cstddef>
#include <cstdint>

namespace qira::hardware {

inline constexpr std::uint32_t kUm6619ChannelCount = 16;
inline constexpr std::uint32_t kUm6619MaxRate = 2'000'000;
inline constexpr std::uint32_t kUm6619FullLevel = 0x1000000;  // 1.0 in 24-bit fraction
inline constexpr std::uint32_t kUm6619SoundRamBytes = 65'536;

// The volume nibble to its level.
inline constexpr std::array<std::uint8_t, 16> kUm6619LevelTable{
    0, 51, 68, 102, 119, 136, 153, 153, 170, 187, 204, 204, 221, 238, 238, 255};

enum class Um6619Envelope : std::uint8_t { None = 0, Attack, Decay, Hold, Sustain, Release, Finished };

// One channel; fields in the order of the saved form.
struct Um6619Channel {
    std::uint16_t pitch = 0;
    std::uint16_t length = 0;  // 64 << n bytes; 0 until register 0x5n is written
    std::uint16_t start = 0;   // in units of 64 bytes
    std::uint32_t position = 0;
    std::uint32_t end = 0;
    std::uint32_t step = 0;   // pitch x 64, in 1/65,536 of a byte per sample
    std::uint32_t phase = 0;  // below 65,536
    std::uint8_t mode = 0;
    std::uint8_t endHandling = 0;
    std::array<std::uint8_t, 4> envelope{};  // registers 0xAn, 0xBn, 0xCn, 0xDn
    std::uint8_t volume = 0;
    std::uint8_t leftLevel = 0;
    std::uint8_t rightLevel = 0;
    std::uint8_t stopAtEnd = 0;
    std::uint8_t sampleFlags = 0;
    std::uint32_t level = 0;
    std::uint32_t startLevel = 0;
    std::uint32_t targetLevel = 0;
    std::uint32_t stepCount = 0;
    std::uint32_t stepIndex = 0;
    std::uint32_t factor = 0;
    std::uint8_t envelopeState = 0;

    bool operator==(const Um6619Channel&) const = default;
};

// Everything of the synthesis that a saved state holds.
struct Um6619SynthState {
    std::array<std::uint8_t, 256> registers{};  // channel parameters and 0x17 only
    std::array<Um6619Channel, kUm6619ChannelCount> channels{};
    std::uint32_t rate = 0;
    std::uint16_t activeMask = 0;

    bool operator==(const Um6619SynthState&) const = default;
};

struct Um6619MixResult {
    std::uint8_t code = 0;  // 0 ok, 1 rate, 3 restart range, 4 RAM length, 5 channel, 6 odd count
    std::uint64_t frames = 0;
    std::uint64_t channelEnds = 0;  // end marks and restarts
    std::uint8_t channel = 255;
    std::uint32_t position = 0;
};

// True for the registers that carry a channel parameter (0x20-0x7F, 0x90-0xEF).
constexpr bool isUm6619ChannelRegister(std::uint8_t index) {
    return (index >= 0x20 && index <= 0x7F) || (index >= 0x90 && index <= 0xEF);
}

class Um6619Synth {
public:
    using ChannelEndCallback = void (*)(void* argument, std::uint8_t channel);

    // Clears everything, sets the rate, drops the callback, then resets.
    void init(std::uint32_t rate);
    // Silences every channel and clears the register image; keeps the rate
    // and the callback.
    void reset();
    void setChannelEndCallback(ChannelEndCallback callback, void* argument);

    // Stores a channel-parameter register and applies it to its channel.
    void writeChannelRegister(std::uint8_t index, std::uint8_t value);
    // Register 0x17. Answers false (and changes nothing) for a key-on that
    // cannot play.
    bool writeKey(std::uint8_t value);
    bool canKeyOn(std::uint8_t channel) const;

    void setEnvelopeState(std::uint8_t channel, std::uint8_t state);
    void stepEnvelope(std::uint8_t channel);

    // Fills sampleCount / 2 stereo frames (left first) from sound RAM.
    Um6619MixResult mix(const std::uint8_t* soundRam, std::uint32_t ramLength, std::int16_t* out,
                        std::uint64_t sampleCount);

    const Um6619SynthState& state() const { return state_; }
    std::uint32_t rate() const { return state_.rate; }

private:
    friend bool checkUm6619Synth(Um6619Synth& target, const Um6619SynthState& state);

    bool rateValid() const { return state_.rate >= 1 && state_.rate <= kUm6619MaxRate; }
    void keep(Um6619Channel& channel);
    void setDecayingFactor(Um6619Channel& channel);
    void deactivate(std::uint8_t channel);
    // Restarts a channel after its end when its sample fits in the RAM;
    // answers the mix code (0 ok).
    std::uint8_t restart(std::uint8_t channel, std::uint32_t ramLength);

    Um6619SynthState state_{};
    ChannelEndCallback callback_ = nullptr;
    void* callbackArgument_ = nullptr;
};

// Validates a saved synthesis state against the target's rate and, when it
// holds, copies it into the target.
bool checkUm6619Synth(Um6619Synth& target, const Um6619SynthState& state);

}  // namespace qira::hardware
