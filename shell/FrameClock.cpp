#include "shell/FrameClock.h"

#include <algorithm>
#include <limits>

namespace qira::shell {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

bool addWouldOverflow(std::int64_t a, std::uint64_t b) {
    return b > static_cast<std::uint64_t>(kInt64Max) || a > kInt64Max - static_cast<std::int64_t>(b);
}

void reanchor(FrameClock& clock, FrameTickHost& host) {
    anchorFrameClock(clock, host.frameLength(), host.readCounter());
}

}  // namespace

std::optional<std::uint64_t> framePeriodProduct(std::uint64_t frameLength, std::int64_t frequency) {
    if (frameLength == 0 || frequency <= 0) return std::nullopt;
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(frameLength, static_cast<std::uint64_t>(frequency), &product)) return std::nullopt;
    if (product < kMasterTicksPerSecond) return std::nullopt;
    return product;
}

void anchorFrameClock(FrameClock& clock, std::uint64_t frameLength, CounterReading now) {
    clock.clockAnchored = false;
    clock.periodRemainder = 0;
    if (frameLength == 0 || !now) return;
    clock.frameDeadline = *now;
    const std::optional<std::uint64_t> product = framePeriodProduct(frameLength, clock.qpcFrequency);
    if (!product) return;
    const std::uint64_t period = *product / kMasterTicksPerSecond;
    if (addWouldOverflow(*now, period)) return;
    clock.frameDeadline = *now + static_cast<std::int64_t>(period);
    clock.periodRemainder = *product % kMasterTicksPerSecond;
    clock.clockAnchored = true;
}

bool isFrameOverdue(const FrameClock& clock, std::uint64_t frameLength, CounterReading now) {
    if (!clock.clockAnchored || frameLength == 0 || clock.qpcFrequency == 0 || !now) return false;
    if (*now < clock.frameDeadline) return false;
    const std::optional<std::uint64_t> product = framePeriodProduct(frameLength, clock.qpcFrequency);
    if (!product) return false;
    const auto late = static_cast<std::uint64_t>(*now - clock.frameDeadline);
    return late >= *product / kMasterTicksPerSecond;
}

void advanceFrameDeadline(FrameClock& clock, bool fullSpeed, FrameTickHost& host) {
    if (!host.gameRunning() || fullSpeed) {
        clock.clockAnchored = false;
        return;
    }
    const std::uint64_t frameLength = host.frameLength();
    const std::optional<std::uint64_t> product = framePeriodProduct(frameLength, clock.qpcFrequency);
    std::uint64_t sum = 0;
    if (frameLength == 0 || clock.qpcFrequency == 0 || !product ||
        __builtin_add_overflow(clock.periodRemainder, *product, &sum) || sum < kMasterTicksPerSecond ||
        addWouldOverflow(clock.frameDeadline, sum / kMasterTicksPerSecond)) {
        reanchor(clock, host);
        return;
    }
    clock.frameDeadline += static_cast<std::int64_t>(sum / kMasterTicksPerSecond);
    clock.periodRemainder = sum % kMasterTicksPerSecond;
    const CounterReading now = host.readCounter();
    if (!now) {
        clock.clockAnchored = false;
        return;
    }
    if (*now < clock.frameDeadline) return;
    const std::uint64_t period = *product / kMasterTicksPerSecond;
    if (static_cast<std::uint64_t>(*now - clock.frameDeadline) > 4 * period) {
        host.traceClockReanchor();
        reanchor(clock, host);
    }
}

void runFrameTick(FrameClock& clock, FullSpeedAudioBuffer& audio, const FrameTickOptions& options,
                  FrameTickHost& host) {
    if (!host.gameRunning()) return;
    if (!options.fullSpeed) {
        if (!clock.clockAnchored) {
            reanchor(clock, host);
            return;
        }
        const CounterReading now = host.readCounter();
        if (!now || *now < clock.frameDeadline) return;
        const bool overdue = isFrameOverdue(clock, host.frameLength(), host.readCounter());
        if (!host.runEmulatedFrame()) return;
        advanceFrameDeadline(clock, false, host);
        if (!host.gameRunning()) return;
        if (overdue && isFrameOverdue(clock, host.frameLength(), host.readCounter())) {
            // One catch-up frame; a recording still receives every frame.
            if (host.recordingActive() && !host.renderCompletedFrame()) return;
            if (!host.runEmulatedFrame()) return;
            advanceFrameDeadline(clock, false, host);
            if (!host.gameRunning()) return;
        }
        if (!host.renderCompletedFrame()) return;
        if (!host.presentFrame(!options.inMenuLoop)) host.invalidateWindow();
        return;
    }

    if (!host.runEmulatedFrame()) return;
    const CounterReading t = host.readCounter();
    const bool due = !t || clock.nextFullSpeedPresent == 0 || *t >= clock.nextFullSpeedPresent;
    if (!host.recordingActive() && !due) return;
    if (!host.renderCompletedFrame() || !due) return;
    if (!host.presentFrame(false)) host.invalidateWindow();
    if (!options.fullSpeedMute) {
        const CounterReading fresh = host.readCounter();
        squeezeFullSpeedAudio(audio, fresh.value_or(0), clock.qpcFrequency, host);
    }
    if (t && clock.qpcFrequency != 0) {
        const std::int64_t step = std::max<std::int64_t>(1, clock.qpcFrequency / 60);
        clock.nextFullSpeedPresent = addWouldOverflow(*t, static_cast<std::uint64_t>(step)) ? kInt64Max : *t + step;
    }
}

void squeezeFullSpeedAudio(FullSpeedAudioBuffer& audio, std::int64_t t, std::int64_t frequency, FrameTickHost& host) {
    const std::uint64_t n = audio.framesCollected;
    if (n == 0) {
        audio.previousSqueezeTime = t;
        return;
    }
    std::uint64_t m = 800;
    if (t != 0 && audio.previousSqueezeTime != 0 && frequency > 0 && t > audio.previousSqueezeTime) {
        const unsigned __int128 scaled =
            static_cast<unsigned __int128>(static_cast<std::uint64_t>(t - audio.previousSqueezeTime)) * 48'000u +
            audio.remainder;
        const unsigned __int128 quotient = scaled / static_cast<std::uint64_t>(frequency);
        audio.remainder = static_cast<std::uint64_t>(scaled % static_cast<std::uint64_t>(frequency));
        m = quotient > kFullSpeedOutputFrames ? kFullSpeedOutputFrames : static_cast<std::uint64_t>(quotient);
        if (m == 0) return;
    }
    const std::int16_t* in = audio.input.data();
    std::int16_t* out = audio.output.data();
    if (n == 1 || m == 1) {
        out[0] = in[2 * (n - 1)];
        out[1] = in[2 * (n - 1) + 1];
        m = 1;
    } else {
        const std::int64_t span = static_cast<std::int64_t>(m - 1);
        for (std::uint64_t i = 0; i < m; ++i) {
            const std::uint64_t p = i * (n - 1);
            const std::uint64_t k = p / static_cast<std::uint64_t>(span);
            const auto r = static_cast<std::int64_t>(p % static_cast<std::uint64_t>(span));
            const std::uint64_t k2 = std::min(k + 1, n - 1);
            for (int c = 0; c < 2; ++c) {
                const std::int64_t value = ((span - r) * in[2 * k + c] + r * in[2 * k2 + c]) / span;
                out[2 * i + c] = static_cast<std::int16_t>(value);
            }
        }
    }
    host.pushAudio(out, static_cast<std::uint32_t>(m));
    audio.framesCollected = 0;
    audio.framesSeen = 0;
    audio.keepStride = 1;
    audio.previousSqueezeTime = t;
}

void collectFullSpeedAudio(FullSpeedAudioBuffer& audio, const std::int16_t* samples, std::uint32_t frames) {
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (audio.framesCollected >= kFullSpeedInputFrames) {
            for (std::uint32_t j = 0; j < kFullSpeedInputFrames / 2; ++j) {
                audio.input[2 * j] = audio.input[4 * j];
                audio.input[2 * j + 1] = audio.input[4 * j + 1];
            }
            audio.framesCollected = kFullSpeedInputFrames / 2;
            if (audio.keepStride <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
                audio.keepStride *= 2;
            }
        }
        if ((audio.framesSeen + i) % audio.keepStride == 0) {
            audio.input[2 * audio.framesCollected] = samples[2 * i];
            audio.input[2 * audio.framesCollected + 1] = samples[2 * i + 1];
            ++audio.framesCollected;
        }
    }
    audio.framesSeen += frames;
}

}  // namespace qira::shell
