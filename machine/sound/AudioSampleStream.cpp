/*
 * Turns emulated time into audio. run converts a tick count into a whole number of 44,744 Hz
 * native frames using a remainder accumulator. It has the synth mix those frames in chunks,
 * resamples each chunk to 48,000 Hz and appends the result to a ring that take drains oldest
 * first. One heap buffer holds three areas one after another: the native chunk, the resampled
 * chunk and the ring. While no native frame is due, the scheduler can call addPendingTicks instead
 * of run, and the next run folds those ticks in. captureState and restore save and reload the
 * resampler, the accumulator, the counters and the queued frames.
 */
#include "machine/sound/AudioSampleStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qira::hardware {

namespace {

// Upper bound on native frames per run call; a larger request fails with code 5 before anything is
// mixed or the accumulator changes.
constexpr std::uint64_t kMaxRunSamples = 65'536;

// Caps at the maximum instead of wrapping, so the produced and dropped totals stick at 2^64-1.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Half-open byte ranges overlap when each starts before the other ends; an empty range never
// overlaps anything.
bool areasOverlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return aBytes != 0 && bBytes != 0 && a0 < b0 + bBytes && b0 < a0 + aBytes;
}

// Moves position/outputRate of the way from last to next, truncated toward zero: last 0, next
// 1,000 and position 24,000 of 48,000 give 500. Callers keep position below outputRate, so the
// clamp only bounds the cast.
std::int16_t interpolate(std::int16_t last, std::int16_t next, std::uint64_t position, std::uint32_t outputRate) {
    const std::int64_t value =
        last + static_cast<std::int64_t>(position) * (next - last) / static_cast<std::int64_t>(outputRate);
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32'768, 32'767));
}

}  // namespace

ResampleResult resampleLinearStereo(LinearResamplerState& state, const std::int16_t* input,
                                    std::uint64_t inputSampleCount, std::int16_t* output) {
    ResampleResult result;
    if (state.inputRate == 0) {
        result.code = 1;
        return result;
    }
    if (state.outputRate == 0) {
        result.code = 2;
        return result;
    }
    if (inputSampleCount & 1) {
        result.code = 3;
        return result;
    }
    if (areasOverlap(input, inputSampleCount * sizeof(std::int16_t), output,
                     kAudioResampledFrames * 2 * sizeof(std::int16_t))) {
        result.code = 5;
        return result;
    }
    const std::uint64_t frames = inputSampleCount / 2;
    std::uint64_t i = 0;
    // The first frame ever seen only seeds the history and produces nothing, so it counts as
    // consumed and the loop starts at the second frame.
    if (!state.primed && frames != 0) {
        state.lastLeft = input[0];
        state.lastRight = input[1];
        state.primed = 1;
        result.consumed = i = 1;
    }
    for (; i < frames; ++i) {
        const std::int16_t left = input[2 * i];
        const std::int16_t right = input[2 * i + 1];
        // One input frame spans outputRate units and each output frame advances position by
        // inputRate. From position 0 this emits at 0 and 44,744, stops at 89,488 and carries
        // 41,488. The next input frame emits only at 41,488 and carries 38,232, giving about 1.07
        // outputs per input frame.
        while (state.position < state.outputRate) {
            std::int16_t* frame = output + 2 * result.produced;
            frame[0] = interpolate(state.lastLeft, left, state.position, state.outputRate);
            frame[1] = interpolate(state.lastRight, right, state.position, state.outputRate);
            state.position += state.inputRate;
            // When the output area fills, the current input frame is not counted as consumed and
            // position is left mid-frame; run reports this as code 8.
            if (++result.produced == kAudioResampledFrames) {
                return result;
            }
        }
        // Carries the overshoot into the next frame, which keeps position below inputRate between
        // calls.
        state.position -= state.outputRate;
        state.lastLeft = left;
        state.lastRight = right;
        result.consumed += 1;
    }
    return result;
}

AudioSampleStream::AudioSampleStream(bool allocateBuffer) {
    if (allocateBuffer) {
        // The buffer is zero-initialised; a failed nothrow allocation leaves buffer_ null, so run
        // answers code 1 and take answers 0.
        buffer_.reset(new (std::nothrow) std::int16_t[kAudioBufferBytes / sizeof(std::int16_t)]());
    }
}

// Keeps the configured rates and the buffer contents; only the indices, counters, accumulator and
// interpolation history start over.
void AudioSampleStream::reset() {
    resampler_.position = 0;
    resampler_.lastLeft = resampler_.lastRight = 0;
    resampler_.primed = 0;
    accumulator_ = pendingTicks_ = 0;
    ticksToNextSample_ = kAudioTicksToFirstSample;
    producedTotal_ = droppedTotal_ = 0;
    readIndex_ = writeIndex_ = queued_ = 0;
}

// Ceiling of the ticks still needed for the accumulator to reach one second's worth. From 0 this
// is ceil(107,386,350 / 44,744) = 2,401.
void AudioSampleStream::recomputeTicksToNextSample() {
    ticksToNextSample_ = (kAudioTicksPerSecond - accumulator_ + kAudioInputRate - 1) / kAudioInputRate;
}

AudioStreamRunResult AudioSampleStream::run(std::uint64_t ticks, Um6619Synth& synth, const std::uint8_t* soundRam,
                                            std::uint64_t soundRamLength) {
    AudioStreamRunResult result;
    if (!buffer_) {
        result.code = 1;
        return result;
    }
    if (soundRamLength != kUm6619SoundRamBytes) {
        result.code = 2;
        return result;
    }
    if (synth.rate() != kAudioInputRate || resampler_.inputRate != kAudioInputRate ||
        resampler_.outputRate != kAudioOutputRate) {
        result.code = 3;
        return result;
    }
    if (ticks > std::numeric_limits<std::uint64_t>::max() - pendingTicks_) {
        result.code = 4;
        return result;
    }
    const std::uint64_t total = ticks + pendingTicks_;
    // Splitting total into whole seconds and a remainder keeps every 64-bit product in range: the
    // remainder times 44,744 stays below about 4.8e12.
    const std::uint64_t fraction = (total % kAudioTicksPerSecond) * kAudioInputRate;
    if (accumulator_ > std::numeric_limits<std::uint64_t>::max() - fraction) {
        result.code = 4;
        return result;
    }
    // owed is native frames times kAudioTicksPerSecond; below one second's worth no frame is due,
    // and everything goes into the accumulator.
    const auto owed = static_cast<unsigned __int128>(total) * kAudioInputRate + accumulator_;
    if (owed < kAudioTicksPerSecond) {
        accumulator_ = static_cast<std::uint64_t>(owed);
        pendingTicks_ = 0;
        recomputeTicksToNextSample();
        result.ticks = ticks;
        return result;
    }
    // Equals owed / kAudioTicksPerSecond without a 128-bit division, because each whole second
    // contributes exactly 44,744 frames. For a fresh stream given 2,401 ticks, fraction is
    // 107,430,344, which gives one frame and a remainder of 43,994.
    const auto samples = static_cast<unsigned __int128>(total / kAudioTicksPerSecond) * kAudioInputRate +
                         (accumulator_ + fraction) / kAudioTicksPerSecond;
    if (samples > kMaxRunSamples) {
        result.code = 5;
        return result;
    }
    const auto count = static_cast<std::uint64_t>(samples);
    for (std::uint64_t done = 0; done < count;) {
        // 8,192 native frames resample to at most about 8,789 frames, which fits the 8,790-frame
        // resampled area.
        const std::uint64_t chunk = std::min(kAudioNativeChunkFrames, count - done);
        const Um6619MixResult mixed = synth.mix(soundRam, kUm6619SoundRamBytes, nativeArea(), 2 * chunk);
        if (mixed.code != 0) {
            result.code = 6;
            result.synthesisCode = mixed.code;
            result.synthesisChannel = mixed.channel;
            result.synthesisPosition = mixed.position;
            return result;
        }
        const ResampleResult resampled = resampleLinearStereo(resampler_, nativeArea(), 2 * chunk, resampledArea());
        if (resampled.code != 0) {
            result.code = 7;
            result.resamplerCode = resampled.code;
            return result;
        }
        if (resampled.consumed != chunk) {
            result.code = 8;
            return result;
        }
        append(resampledArea(), 2 * resampled.produced, result);
        done += chunk;
    }
    // Keeps only the remainder below one frame; in the example above ticksToNextSample becomes
    // 2,400.
    accumulator_ = (accumulator_ + fraction) % kAudioTicksPerSecond;
    pendingTicks_ = 0;
    recomputeTicksToNextSample();
    result.ticks = ticks;
    result.samples = count;
    return result;
}

void AudioSampleStream::append(const std::int16_t* frames, std::uint64_t sampleCount, AudioStreamRunResult& result) {
    const std::uint64_t count = sampleCount / 2;
    // When the ring lacks room, the newest frames are the ones dropped; queued frames are never
    // overwritten.
    const std::uint64_t kept = std::min(count, kAudioRingFrames - queued_);
    if (kept != 0) {
        // The copy splits at the end of the ring; the second memcpy copies zero bytes when nothing
        // wraps.
        const std::uint64_t first = std::min(kept, kAudioRingFrames - writeIndex_);
        std::int16_t* ring = ringArea();
        std::memcpy(ring + 2 * writeIndex_, frames, first * 2 * sizeof(std::int16_t));
        std::memcpy(ring, frames + 2 * first, (kept - first) * 2 * sizeof(std::int16_t));
    }
    writeIndex_ = (writeIndex_ + kept) % kAudioRingFrames;
    queued_ += kept;
    producedTotal_ = saturatingAdd(producedTotal_, kept);
    droppedTotal_ = saturatingAdd(droppedTotal_, count - kept);
    result.appended += kept;
    result.dropped += count - kept;
}

std::uint64_t AudioSampleStream::take(std::int16_t* out, std::uint64_t maxFrames) {
    if (!buffer_) {
        return 0;
    }
    const std::uint64_t count = std::min(maxFrames, queued_);
    if (count == 0) {
        return 0;
    }
    const std::uint64_t first = std::min(count, kAudioRingFrames - readIndex_);
    const std::int16_t* ring = ringArea();
    std::memcpy(out, ring + 2 * readIndex_, first * 2 * sizeof(std::int16_t));
    std::memcpy(out + 2 * first, ring, (count - first) * 2 * sizeof(std::int16_t));
    readIndex_ = (readIndex_ + count) % kAudioRingFrames;
    queued_ -= count;
    return count;
}

AudioStreamState AudioSampleStream::captureState() const {
    AudioStreamState state;
    state.inputRate = resampler_.inputRate;
    state.outputRate = resampler_.outputRate;
    state.position = resampler_.position;
    state.lastLeft = resampler_.lastLeft;
    state.lastRight = resampler_.lastRight;
    state.primed = resampler_.primed != 0;
    // Pending ticks are folded in using the same tick-times-rate units, so a restored stream can
    // start with pendingTicks_ at zero.
    state.accumulator = pendingTicks_ * kAudioInputRate + accumulator_;
    state.producedTotal = producedTotal_;
    state.droppedTotal = droppedTotal_;
    // The frames are laid out oldest first starting from readIndex_, so restore can place them at
    // frame 0; without a buffer the list stays empty.
    if (buffer_) {
        state.samples.resize(2 * queued_);
        const std::int16_t* ring = ringArea();
        for (std::uint64_t i = 0; i < queued_; ++i) {
            const std::uint64_t frame = (readIndex_ + i) % kAudioRingFrames;
            state.samples[2 * i] = ring[2 * frame];
            state.samples[2 * i + 1] = ring[2 * frame + 1];
        }
    }
    return state;
}

bool AudioSampleStream::restore(const AudioStreamState& state) {
    const std::uint64_t frames = state.samples.size() / 2;
    // Rejects anything run could not leave behind: position at or above inputRate, an accumulator
    // of a whole second or more, more frames than the ring holds or than were ever produced, other
    // rates, or an unprimed resampler with a nonzero history.
    if (!buffer_ || state.version != 1 || state.accumulator >= kAudioTicksPerSecond || (state.samples.size() & 1) ||
        frames > kAudioRingFrames || state.producedTotal < frames || state.inputRate != kAudioInputRate ||
        state.outputRate != kAudioOutputRate || state.position >= kAudioInputRate ||
        (!state.primed && (state.position != 0 || state.lastLeft != 0 || state.lastRight != 0))) {
        return false;
    }
    resampler_.inputRate = state.inputRate;
    resampler_.outputRate = state.outputRate;
    resampler_.position = state.position;
    resampler_.lastLeft = state.lastLeft;
    resampler_.lastRight = state.lastRight;
    resampler_.primed = state.primed ? 1 : 0;
    accumulator_ = state.accumulator;
    pendingTicks_ = 0;
    recomputeTicksToNextSample();
    producedTotal_ = state.producedTotal;
    droppedTotal_ = state.droppedTotal;
    std::int16_t* ring = ringArea();
    std::fill_n(ring, 2 * kAudioRingFrames, std::int16_t{0});
    std::copy(state.samples.begin(), state.samples.end(), ring);
    readIndex_ = 0;
    queued_ = frames;
    // A full ring's next free frame is frame 0 again.
    writeIndex_ = frames % kAudioRingFrames;
    return true;
}

}  // namespace qira::hardware
