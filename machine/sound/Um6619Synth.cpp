/*
 * Plays 16 channels of unsigned 8-bit samples out of sound RAM. writeChannelRegister decodes
 * register bytes into per-channel fields, writeKey starts and stops channels, and mix renders
 * interleaved stereo frames. mix moves each active channel through its sample by a 16-bit
 * fractional phase and steps its envelope once per frame. The envelope is a state machine entered
 * through setEnvelopeState: 0 off, 1 attack, 2 decay, 3 hold, 4 sustain, 5 release, 6 finished.
 * Channel ends reach the owner through the callback, and checkUm6619Synth loads a saved state only
 * when it matches its own register image.
 */
#include "machine/sound/Um6619Synth.h"

#include <algorithm>
#include <cmath>

namespace qira::hardware {

namespace {

// Bits 1-3 pick 64 << n bytes, from 64 to 8,192; 0x06 gives 512. Since this is never 0, a
// channel's length is 0 only until its length register is first written.
std::uint16_t sampleLength(std::uint8_t lengthRegister) {
    return static_cast<std::uint16_t>(64u << ((lengthRegister >> 1) & 7));
}

// The start register counts 64-byte units, wrapped to 64 KiB; 0x0010 gives 1,024 and 0x0400 gives
// 0.
std::uint32_t sampleStart(std::uint16_t start) {
    return (static_cast<std::uint32_t>(start) * 64) & 0xFFFF;
}

// Keeps every step count at least 1, so the divisions by stepCount in stepEnvelope stay defined
// when a rate product rounds down to 0.
std::uint32_t atLeastOne(std::uint64_t count) {
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, count));
}

// Scales the sum of up to 16 channels down by 16 before clamping to 16 bits.
std::int16_t clampSample(std::int32_t sum) {
    return static_cast<std::int16_t>(std::clamp(sum >> 4, -32'768, 32'767));
}

}  // namespace

// Zeroes the whole state, rate included, and drops the callback, so a callback must be set after
// init.
void Um6619Synth::init(std::uint32_t rate) {
    state_ = {};
    state_.rate = rate;
    callback_ = nullptr;
    callbackArgument_ = nullptr;
    reset();
}

void Um6619Synth::reset() {
    // Every channel field goes back to its power-on value, so that the state
    // of a freshly reset chip agrees with its zeroed registers.
    state_.registers.fill(0);
    for (Um6619Channel& channel : state_.channels) {
        channel = {};
        channel.level = channel.startLevel = channel.targetLevel = channel.factor = kUm6619FullLevel;
    }
    // The rate and the callback are left as they are; no channel stays active.
    state_.activeMask = 0;
}

void Um6619Synth::setChannelEndCallback(ChannelEndCallback callback, void* argument) {
    callback_ = callback;
    callbackArgument_ = argument;
}

void Um6619Synth::writeChannelRegister(std::uint8_t index, std::uint8_t value) {
    // Writes to other indices are ignored.
    if (!isUm6619ChannelRegister(index)) {
        return;
    }
    auto& image = state_.registers;
    // The image is written first, so the register pairs below combine the new byte with the other
    // byte's current value.
    image[index] = value;
    const unsigned c = index & 15;
    Um6619Channel& channel = state_.channels[c];
    switch (index >> 4) {
    case 0x2:
    case 0x3:
        // Pitch is register 0x30 + c high, 0x20 + c low, and step = pitch x 64 in 1/65,536 bytes
        // per frame. Pitch 0x0400 steps 65,536, one byte a frame; pitch 0xFFFF moves at most 64
        // bytes a frame.
        channel.pitch = static_cast<std::uint16_t>(image[0x30 | c] << 8 | image[0x20 | c]);
        channel.step = static_cast<std::uint32_t>(channel.pitch) * 64;
        break;
    case 0x4:
        channel.mode = value;
        break;
    case 0x5:
        // A new length takes effect at the next loop wrap and key-on; the end
        // set at key-on stays.
        channel.length = sampleLength(value);
        // Bit 0 stops the channel at its end; the high nibble is kept as flags.
        channel.stopAtEnd = value & 1;
        channel.sampleFlags = value & 0xF0;
        break;
    case 0x6:
    case 0x7:
        // Start is register 0x60 + c high and 0x70 + c low, the reverse of the pitch pair's order.
        channel.start = static_cast<std::uint16_t>(image[0x60 | c] << 8 | image[0x70 | c]);
        break;
    case 0x9:
        channel.endHandling = value;
        break;
    case 0xA:
    case 0xB:
    case 0xC:
    case 0xD:
        // Registers 0xA0 + c to 0xD0 + c become envelope[0..3]: attack, decay, sustain and decay
        // level as setEnvelopeState reads them.
        channel.envelope[(index >> 4) - 0xA] = value;
        break;
    case 0xE:
        channel.volume = value;
        // The volume's high nibble sets the left level and its low nibble the right, through the
        // level table.
        channel.leftLevel = kUm6619LevelTable[value >> 4];
        channel.rightLevel = kUm6619LevelTable[value & 15];
        break;
    default:
        break;
    }
}

bool Um6619Synth::canKeyOn(std::uint8_t channel) const {
    const Um6619Channel& ch = state_.channels[channel & 15];
    // A key-on needs a valid rate, a written length and the whole sample inside sound RAM; a start
    // near the top of RAM can fail here once its length is added.
    return rateValid() && ch.length != 0 && sampleStart(ch.start) + ch.length <= kUm6619SoundRamBytes;
}

bool Um6619Synth::writeKey(std::uint8_t value) {
    const std::uint8_t c = value & 15;
    Um6619Channel& channel = state_.channels[c];
    const auto bit = static_cast<std::uint16_t>(1u << c);
    // A refused key-on returns before register 0x17 changes. The end set here stays until the next
    // key-on, even if the length register changes.
    if (value >= 16) {
        if (!canKeyOn(c)) {
            return false;
        }
        channel.position = sampleStart(channel.start);
        channel.end = channel.position + channel.length;
        channel.phase = 0;
        state_.activeMask |= bit;
        // The envelope runs only with mode bit 1 set and end handling 0; otherwise state 0 plays
        // at full level.
        const bool envelope = (channel.mode & 2) != 0 && channel.endHandling == 0;
        setEnvelopeState(c, envelope ? 1 : 0);
    } else if (state_.activeMask & bit) {
        // An envelope in states 1 to 5 goes to release, which restarts from the current level when
        // already releasing; states 0 and 6 stop at once. Key-off of an inactive channel changes
        // only register 0x17.
        if (channel.envelopeState != 0 && channel.envelopeState != 6) {
            setEnvelopeState(c, 5);
        } else {
            state_.activeMask &= static_cast<std::uint16_t>(~bit);
            channel.phase = 0;
        }
    }
    state_.registers[0x17] = value;
    return true;
}

void Um6619Synth::keep(Um6619Channel& channel) {
    // Freezes the level: start and target equal it and the factor is full, so a hold changes
    // nothing.
    channel.startLevel = channel.targetLevel = channel.level;
    channel.stepCount = channel.stepIndex = 0;
    channel.factor = kUm6619FullLevel;
}

// The per-sample multiplier that takes the level down by 8 octaves over the
// phase: 2^(-8 / stepCount), computed once when the phase starts.
void Um6619Synth::setDecayingFactor(Um6619Channel& channel) {
    // The factor is 24-bit fixed point, capped below 2^24. Example: stepCount 8 gives 2^23,
    // halving the level each frame and leaving 1/256 of it after 8 frames.
    const double factor = std::exp2(24.0 - 8.0 / static_cast<double>(channel.stepCount));
    channel.factor = static_cast<std::uint32_t>(std::min<long long>(0xFFFFFF, std::llround(factor)));
}

void Um6619Synth::deactivate(std::uint8_t channel) {
    state_.activeMask &= static_cast<std::uint16_t>(~(1u << channel));
    // Position and end are left as they are.
    state_.channels[channel].phase = 0;
}

// Some states pass straight on to another; the recursive call then stores the state it ends in and
// this call returns.
void Um6619Synth::setEnvelopeState(std::uint8_t c, std::uint8_t state) {
    Um6619Channel& channel = state_.channels[c & 15];
    const std::uint64_t rate = state_.rate;
    const std::uint8_t sustain = channel.envelope[2];
    const std::uint8_t decayLevel = channel.envelope[3];
    switch (state) {
    case 0:
        channel.level = channel.startLevel = channel.targetLevel = kUm6619FullLevel;
        channel.stepCount = channel.stepIndex = 0;
        channel.factor = kUm6619FullLevel;
        break;
    case 1: {
        // Attack rises linearly from 0 over rate x (32 - attack) / 500 frames, and 31 is instant,
        // going straight to decay. Example: rate 44,744 with attack 0 gives 2,863 frames.
        const unsigned attack = channel.envelope[0] & 31;
        if (attack == 31) {
            channel.level = kUm6619FullLevel;
            setEnvelopeState(c, 2);
            return;
        }
        channel.level = channel.startLevel = 0;
        channel.targetLevel = kUm6619FullLevel;
        channel.stepCount = atLeastOne(rate * (32 - attack) / 500);
        channel.stepIndex = 0;
        channel.factor = kUm6619FullLevel;
        break;
    }
    case 2: {
        const unsigned decay = channel.envelope[1] & 31;
        if (decay == 0) {
            keep(channel);
            state = 3;
            break;
        }
        const bool fast = (decayLevel & 0x80) != 0;
        // The decay target is an index << 20: the decay level's high nibble xor 15 when sustain
        // bits 3-4 are clear or decay-level bit 7 is set, else that nibble + 1. Decay level 0x30
        // with sustain 0 gives 12 << 20. A target at or above the level skips to sustain.
        const unsigned index = ((sustain & 0x18) == 0 || fast) ? (decayLevel >> 4) ^ 15 : (decayLevel >> 4) + 1;
        const std::uint32_t target = index << 20;
        if (target >= channel.level) {
            setEnvelopeState(c, 4);
            return;
        }
        channel.startLevel = channel.level;
        channel.targetLevel = target;
        // Example: rate 44,744, decay 6, slow: 6,000 x 44,744 / 6,000 = 44,744 frames.
        channel.stepCount = atLeastOne((fast ? 2'500 : 6'000) * rate / (decay * 1'000));
        channel.stepIndex = 0;
        channel.factor = kUm6619FullLevel;
        break;
    }
    case 4:
    case 5: {
        keep(channel);
        // Sustain speed is sustain bits 0-2 when bit 3 is set, release speed the decay level's low
        // nibble, and speed 0 holds. At 44,744 Hz sustain speed 2 lasts 178,976 frames and release
        // speed 4 lasts 715,904.
        const unsigned speed = state == 4 ? ((sustain & 8) ? sustain & 7 : 0) : decayLevel & 15;
        if (speed == 0) {
            state = 3;
            break;
        }
        channel.stepCount = atLeastOne(state == 4 ? rate * 8 / speed : (rate * 256) >> speed);
        setDecayingFactor(channel);
        break;
    }
    case 6:
        // Finished: silent, inactive and with its end cleared.
        keep(channel);
        channel.level = 0;
        state_.activeMask &= static_cast<std::uint16_t>(~(1u << (c & 15)));
        channel.end = 0;
        break;
    default:  // 3, hold
        // Any other value, 3 included, becomes hold.
        keep(channel);
        state = 3;
        break;
    }
    channel.envelopeState = state;
}

void Um6619Synth::stepEnvelope(std::uint8_t c) {
    Um6619Channel& channel = state_.channels[c & 15];
    switch (channel.envelopeState) {
    case 1: {
        // Linear: level = start + span x index / count, reaching the target on the last frame.
        channel.stepIndex += 1;
        const std::int64_t done = std::min(channel.stepIndex, channel.stepCount);
        const std::int64_t span = static_cast<std::int64_t>(channel.targetLevel) - channel.startLevel;
        const std::int64_t level = channel.startLevel + done * span / channel.stepCount;
        channel.level = static_cast<std::uint32_t>(std::max<std::int64_t>(0, level));
        if (channel.stepIndex >= channel.stepCount) {
            channel.level = channel.targetLevel;
            setEnvelopeState(c, 2);
        }
        break;
    }
    case 2: {
        channel.stepIndex += 1;
        const std::uint64_t left = channel.stepCount - std::min(channel.stepIndex, channel.stepCount);
        // g is the remaining fraction in 24-bit fixed point, and the level follows target + span x
        // g², falling fastest at first. Halfway, g = 1/2 puts the level a quarter of the span
        // above the target.
        const std::uint64_t g = (left << 24) / channel.stepCount;
        const std::int64_t span = static_cast<std::int64_t>(channel.startLevel) - channel.targetLevel;
        const std::int64_t curve = static_cast<std::int64_t>((g * g) >> 24);
        channel.level = static_cast<std::uint32_t>(channel.targetLevel + ((curve * span) >> 24));
        if (channel.stepIndex >= channel.stepCount) {
            channel.level = channel.targetLevel;
            setEnvelopeState(c, 4);
        }
        break;
    }
    case 4:
    case 5:
        // A zero count leaves the level alone.
        if (channel.stepCount == 0) {
            break;
        }
        channel.level = static_cast<std::uint32_t>((static_cast<std::uint64_t>(channel.level) * channel.factor) >> 24);
        channel.stepIndex += 1;
        // Ends when the count runs out or the level falls to 0x10000; state 6 deactivates the
        // channel.
        if (channel.stepIndex >= channel.stepCount || channel.level <= 0x10000) {
            setEnvelopeState(c, 6);
        }
        break;
    default:
        break;
    }
}

// Retriggers a channel from its start register when end handling is not 0. It returns 1 for an
// invalid rate and 3 when the sample is empty or does not fit in ramLength. The callback runs only
// once both checks pass, and the envelope goes back to state 0.
std::uint8_t Um6619Synth::restart(std::uint8_t c, std::uint32_t ramLength) {
    Um6619Channel& channel = state_.channels[c];
    if (!rateValid()) {
        return 1;
    }
    const std::uint32_t position = sampleStart(channel.start);
    if (channel.length == 0 || position + channel.length > ramLength) {
        return 3;
    }
    if (callback_) {
        callback_(callbackArgument_, c);
    }
    channel.position = position;
    channel.end = position + channel.length;
    channel.phase = 0;
    state_.activeMask |= static_cast<std::uint16_t>(1u << c);
    setEnvelopeState(c, 0);
    return 0;
}

Um6619MixResult Um6619Synth::mix(const std::uint8_t* soundRam, std::uint32_t ramLength, std::int16_t* out,
                                 std::uint64_t sampleCount) {
    Um6619MixResult result;
    // Codes are 1 for an invalid rate, 4 for ramLength beyond sound RAM, 6 for an odd sample count
    // (output is left-right pairs) and 5 for an active channel outside its bounds; none of these
    // writes output or changes a channel.
    if (!rateValid()) {
        result.code = 1;
        return result;
    }
    if (ramLength > kUm6619SoundRamBytes) {
        result.code = 4;
        return result;
    }
    if (sampleCount & 1) {
        result.code = 6;
        return result;
    }
    for (std::uint8_t c = 0; c < kUm6619ChannelCount; ++c) {
        const Um6619Channel& channel = state_.channels[c];
        if ((state_.activeMask >> c & 1) &&
            (channel.length == 0 || channel.end > ramLength || channel.position >= channel.end)) {
            result.code = 5;
            result.channel = c;
            result.position = channel.position;
            return result;
        }
    }
    // Every read below stays inside [0, end) of an active channel, and every
    // end is within ramLength: the check above holds it on entry and each
    // position change below keeps it.
    const std::uint64_t frames = sampleCount / 2;
    for (std::uint64_t f = 0; f < frames; ++f) {
        std::int32_t left = 0;
        std::int32_t right = 0;
        // Walks the active channels lowest first by clearing the lowest set bit each turn; the set
        // is read once per frame.
        for (unsigned mask = state_.activeMask; mask != 0; mask &= mask - 1) {
            const auto c = static_cast<std::uint8_t>(__builtin_ctz(mask));
            Um6619Channel& channel = state_.channels[c];
            // A loop never begins below address 0, even after the length
            // register grew past the end set at key-on.
            const std::uint32_t loopStart = channel.end > channel.length ? channel.end - channel.length : 0;
            // With stop-at-end and end handling set, a zero byte at the position, or just before
            // it inside the loop, ends the channel without adding a sample this frame.
            if (channel.stopAtEnd && channel.endHandling != 0 && channel.length != 0 &&
                (soundRam[channel.position] == 0 ||
                 (channel.position > loopStart && soundRam[channel.position - 1] == 0))) {
                if (callback_) {
                    callback_(callbackArgument_, c);
                }
                deactivate(c);
                result.channelEnds += 1;
                continue;
            }
            // Bytes are centred on 0x80: 0x80 gives 0, 0x00 gives -32,768 and 0xFF gives 32,512.
            const std::int32_t sample = soundRam[channel.position] * 256 - 32'768;
            std::int32_t l = (channel.leftLevel * sample) >> 8;
            std::int32_t r = (channel.rightLevel * sample) >> 8;
            if (channel.envelopeState != 0) {
                // The envelope level applies as a 24-bit fraction only while an envelope runs.
                l = static_cast<std::int32_t>((static_cast<std::int64_t>(l) * channel.level) >> 24);
                r = static_cast<std::int32_t>((static_cast<std::int64_t>(r) * channel.level) >> 24);
            }
            left += l;
            right += r;
            const std::uint32_t advance = channel.phase + channel.step;
            channel.position += advance >> 16;
            channel.phase = advance & 0xFFFF;
            if (channel.envelopeState != 0) {
                stepEnvelope(c);
                // A finished envelope has already deactivated the channel.
                if (!(state_.activeMask >> c & 1)) {
                    continue;
                }
            }
            if (channel.position < channel.end) {
                continue;
            }
            // End handling 0 either stops the channel or loops it back by one length.
            if (channel.endHandling == 0) {
                if (channel.stopAtEnd) {
                    deactivate(c);
                } else {
                    // One sample advances at most 64 bytes and a length is at
                    // least 64, so the wrapped position is below the end.
                    channel.position = channel.position >= channel.length ? channel.position - channel.length : 0;
                }
                continue;
            }
            const std::uint8_t code = restart(c, ramLength);
            // A failed restart ends the mix early: result.frames counts only the frames written,
            // and channels keep what this frame did to them.
            if (code != 0) {
                result.code = code;
                result.channel = c;
                result.position = channel.position;
                return result;
            }
            result.channelEnds += 1;
        }
        out[2 * f] = clampSample(left);
        out[2 * f + 1] = clampSample(right);
        result.frames = f + 1;
    }
    return result;
}

bool checkUm6619Synth(Um6619Synth& target, const Um6619SynthState& state) {
    // The rate must be in range and equal to the target's, so a loaded state never changes the
    // rate.
    if (state.rate < 1 || state.rate > kUm6619MaxRate || state.rate != target.state_.rate) {
        return false;
    }
    const auto& image = state.registers;
    for (unsigned index = 0; index < 256; ++index) {
        // Only the key register and the channel registers may be nonzero.
        if (image[index] != 0 && index != 0x17 && !isUm6619ChannelRegister(static_cast<std::uint8_t>(index))) {
            return false;
        }
    }
    for (unsigned c = 0; c < kUm6619ChannelCount; ++c) {
        const Um6619Channel& ch = state.channels[c];
        const auto pitch = static_cast<std::uint16_t>(image[0x30 | c] << 8 | image[0x20 | c]);
        const auto start = static_cast<std::uint16_t>(image[0x60 | c] << 8 | image[0x70 | c]);
        const std::uint8_t volume = image[0xE0 | c];
        const std::uint8_t lengthRegister = image[0x50 | c];
        const bool active = (state.activeMask >> c & 1) != 0;
        // Each decoded field must equal what writeChannelRegister would derive from the image.
        bool ok = ch.pitch == pitch && ch.step == pitch * 64u && ch.mode == image[0x40 | c] && ch.start == start &&
                  ch.endHandling == image[0x90 | c] && ch.envelope[0] == image[0xA0 | c] &&
                  ch.envelope[1] == image[0xB0 | c] && ch.envelope[2] == image[0xC0 | c] &&
                  ch.envelope[3] == image[0xD0 | c] && ch.volume == volume &&
                  ch.leftLevel == kUm6619LevelTable[volume >> 4] && ch.rightLevel == kUm6619LevelTable[volume & 15];
        if (ch.length != 0) {
            ok = ok && ch.length == sampleLength(lengthRegister) && ch.stopAtEnd == (lengthRegister & 1) &&
                 ch.sampleFlags == (lengthRegister & 0xF0);
        } else {
            // A zero length means the length register was never written, so that register byte,
            // the flags and the active bit must all be zero.
            ok = ok && lengthRegister == 0 && ch.stopAtEnd == 0 && ch.sampleFlags == 0 && !active;
        }
        ok = ok && ch.envelopeState <= 6 && ch.phase <= 0xFFFF && ch.level <= kUm6619FullLevel &&
             ch.startLevel <= kUm6619FullLevel && ch.targetLevel <= kUm6619FullLevel &&
             ch.factor <= kUm6619FullLevel;
        // Stepping states need a nonzero count with the index below it; states 0, 3 and 6 need
        // both at zero, as state 0 and keep leave them.
        switch (ch.envelopeState) {
        case 1:
        case 2:
        case 4:
        case 5:
            ok = ok && ch.stepCount != 0 && ch.stepIndex < ch.stepCount;
            break;
        default:
            ok = ok && ch.stepCount == 0 && ch.stepIndex == 0;
            break;
        }
        if (active) {
            // An active channel must end inside sound RAM with its position before its end, the
            // bounds mix checks on entry.
            ok = ok && ch.position < ch.end && ch.end <= kUm6619SoundRamBytes;
        }
        if (!ok) {
            return false;
        }
    }
    // The state is loaded whole on success; on any failure above the target is unchanged.
    target.state_ = state;
    return true;
}

}  // namespace qira::hardware
