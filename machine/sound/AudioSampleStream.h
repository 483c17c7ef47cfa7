#pragma once
// The emulated audio stream: turns master ticks into 44,744 Hz samples of
// the UM6619 synthesis, converts them to 48,000 Hz with a linear resampler
// and appends them to a ring of 65,536 stereo frames for the shell to drain.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/sound/Um6619Synth.h"

namespace qira::hardware {

inline constexpr std::uint32_t kAudioInputRate = 44'744;
inline constexpr std::uint32_t kAudioOutputRate = 48'000;
inline constexpr std::uint64_t kAudioTicksPerSecond = 107'386'350;
inline constexpr std::uint64_t kAudioTicksToFirstSample = 2'401;
inline constexpr std::uint64_t kAudioNativeChunkFrames = 8'192;
inline constexpr std::uint64_t kAudioResampledFrames = 8'790;
inline constexpr std::uint64_t kAudioRingFrames = 65'536;
inline constexpr std::size_t kAudioBufferBytes =
    (kAudioNativeChunkFrames + kAudioResampledFrames + kAudioRingFrames) * 2 * sizeof(std::int16_t);

struct LinearResamplerState {
    std::uint32_t inputRate = kAudioInputRate;
    std::uint32_t outputRate = kAudioOutputRate;
    std::uint64_t position = 0;  // in 1/outputRate of an input frame
    std::int16_t lastLeft = 0;
    std::int16_t lastRight = 0;
    std::uint8_t primed = 0;
};

struct ResampleResult {
    std::uint8_t code = 0;  // 0 ok, 1 input rate 0, 2 output rate 0, 3 odd count, 5 areas overlap
    std::uint64_t consumed = 0;
    std::uint64_t produced = 0;
};

// Converts stereo frames from the input rate to the output rate by linear
// interpolation; writes at most 8,790 frames to output.
ResampleResult resampleLinearStereo(LinearResamplerState& state, const std::int16_t* input,
                                    std::uint64_t inputSampleCount, std::int16_t* output);

struct AudioStreamRunResult {
    std::uint8_t code = 0;
    std::uint8_t synthesisCode = 0;
    std::uint8_t synthesisChannel = 255;
    std::uint32_t synthesisPosition = 0;
    std::uint8_t resamplerCode = 0;
    std::uint64_t ticks = 0;
    std::uint64_t samples = 0;
    std::uint64_t appended = 0;
    std::uint64_t dropped = 0;
};

// The saved state of the stream, in the order of its stored form.
struct AudioStreamState {
    std::uint16_t version = 1;
    std::uint32_t inputRate = 0;
    std::uint32_t outputRate = 0;
    std::uint64_t position = 0;
    std::int16_t lastLeft = 0;
    std::int16_t lastRight = 0;
    bool primed = false;
    std::uint64_t accumulator = 0;
    std::uint64_t producedTotal = 0;
    std::uint64_t droppedTotal = 0;
    std::vector<std::int16_t> samples;  // the queued frames, oldest first

    bool operator==(const AudioStreamState&) const = default;
};

class AudioSampleStream {
public:
    // Allocates the one zero-filled buffer; a stream whose buffer cannot be
    // allocated (or that is built without one) reports it when run.
    explicit AudioSampleStream(bool allocateBuffer = true);

    // Counters and indices to zero, the first native sample 2,401 ticks on.
    void reset();

    AudioStreamRunResult run(std::uint64_t ticks, Um6619Synth& synth, const std::uint8_t* soundRam,
                             std::uint64_t soundRamLength);
    void append(const std::int16_t* frames, std::uint64_t sampleCount, AudioStreamRunResult& result);

    // Ticks the scheduler lets pass while no native sample is due.
    void addPendingTicks(std::uint64_t ticks) {
        pendingTicks_ += ticks;
        ticksToNextSample_ -= ticks;
    }

    // Copies up to maxFrames queued frames to out, oldest first, and
    // removes them; answers the frames taken.
    std::uint64_t take(std::int16_t* out, std::uint64_t maxFrames);

    AudioStreamState captureState() const;
    bool restore(const AudioStreamState& state);

    bool hasBuffer() const { return buffer_ != nullptr; }
    std::uint64_t ticksToNextSample() const { return ticksToNextSample_; }
    std::uint64_t pendingTicks() const { return pendingTicks_; }
    std::uint64_t accumulator() const { return accumulator_; }
    std::uint64_t producedTotal() const { return producedTotal_; }
    std::uint64_t droppedTotal() const { return droppedTotal_; }
    std::uint64_t readIndex() const { return readIndex_; }
    std::uint64_t writeIndex() const { return writeIndex_; }
    std::uint64_t queued() const { return queued_; }
    const LinearResamplerState& resampler() const { return resampler_; }
    // The ring of 65,536 frames (null without a buffer).
    const std::int16_t* ring() const { return buffer_ ? ringArea() : nullptr; }

private:
    std::int16_t* nativeArea() const { return buffer_.get(); }
    std::int16_t* resampledArea() const { return buffer_.get() + 2 * kAudioNativeChunkFrames; }
    std::int16_t* ringArea() const { return resampledArea() + 2 * kAudioResampledFrames; }
    void recomputeTicksToNextSample();

    LinearResamplerState resampler_{};
    std::unique_ptr<std::int16_t[]> buffer_;
    std::uint64_t accumulator_ = 0;
    std::uint64_t pendingTicks_ = 0;
    std::uint64_t ticksToNextSample_ = kAudioTicksToFirstSample;
    std::uint64_t producedTotal_ = 0;
    std::uint64_t droppedTotal_ = 0;
    std::uint64_t readIndex_ = 0;
    std::uint64_t writeIndex_ = 0;
    std::uint64_t queued_ = 0;
};

}  // namespace qira::hardware
