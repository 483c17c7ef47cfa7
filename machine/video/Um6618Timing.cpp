#include "machine/video/Um6618Timing.h"

#include <cstring>
#include <limits>

namespace qira::hardware {

namespace {

constexpr std::uint16_t kLines = 262;
constexpr std::uint64_t kLongestFrameTicks = 1'792'080;  // 262 lines of 6,840 ticks
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// The timing set that display-mode bits 8-9 select.
const Um6618TimingWords& timingSetForMode(std::uint16_t mode) {
    switch ((mode >> 8) & 3) {
        case 1: return kTimingSetB;
        case 2: return kTimingSetA;
        case 3: return kTimingSetC;
        default: return kTimingSetD;
    }
}

}  // namespace

bool sameBytes16(const void* a, const void* b) { return std::memcmp(a, b, 16) == 0; }

void Um6618Timing::reset() {
    *this = Um6618Timing{};
    line = 232;
    timing = kTimingSetA;
    state = kTimingRunning;
    active = 1;
}

// The requested set takes effect at a frame end. The time since the old
// display end is carried over into the new set, so the new frame need not
// start at line 0; events are reported as settled again once the new beam
// has come round to line 0.
void Um6618Timing::switchTimingSet() {
    const std::uint64_t elapsedSinceDisplayEnd = ticksPerLine() * (kLines - timing[kDisplayEndLine]);
    timing = timingSetForMode(requestedMode);
    const std::uint64_t perLine = ticksPerLine();
    line = static_cast<std::uint16_t>((timing[kDisplayEndLine] + elapsedSinceDisplayEnd / perLine) % kLines);
    tickInLine = elapsedSinceDisplayEnd % perLine;
    const auto settle = static_cast<std::uint16_t>((kLines + 1 - line) % kLines);
    settleLines = settle == 0 ? kLines : settle;
    appliedMode = requestedMode;
}

Um6618AdvanceResult Um6618Timing::advance(std::uint64_t ticks) {
    Um6618AdvanceResult result;
    if (active == 0) {
        result.code = kTimingNotStarted;
        return result;
    }
    if (state != kTimingRunning) {
        result.code = state;
        return result;
    }
    const std::uint64_t distance = distanceToEvent();
    if (ticks > distance) {
        state = result.code = kTimingPastEvent;
        return result;
    }
    if (kMax64 - elapsedTicks < ticks) {
        state = result.code = kTimingElapsedOverflow;
        return result;
    }
    result.ticks = ticks;
    if (ticks < distance) {
        passTicks(ticks);
        return result;
    }

    const bool lineEnds = tickInLine + ticks == ticksPerLine();
    const bool frameEnds = lineEnds && line + 1 >= kLines;
    const bool rasterExpires = rasterArmed != 0 && rasterTicks == ticks;
    // The sticky overflows are found before anything moves.
    if (frameEnds && frameCount == kMax64) {
        state = result.code = kTimingFrameOverflow;
        result.ticks = 0;
        return result;
    }
    if (rasterExpires && displayStartCount == kMax64) {
        state = result.code = kTimingDisplayStartOverflow;
        result.ticks = 0;
        return result;
    }

    const std::uint16_t nextLine = frameEnds ? 0 : static_cast<std::uint16_t>(line + 1);
    bool settled = false;
    bool switched = false;
    if (lineEnds) {
        settled = settleLines < 2;
        if (settleLines != 0) {
            --settleLines;
        }
        if (frameEnds && settled && ((requestedMode ^ appliedMode) & 0x0300) != 0) {
            switchTimingSet();
            switched = true;
        } else {
            tickInLine = 0;
            line = nextLine;
        }
    } else {
        tickInLine += ticks;
    }

    if (rasterExpires) {
        ++displayStartCount;
        rasterTicks = 0;
        rasterArmed = 0;
        result.events |= kEventDisplayStart;
    } else if (rasterArmed != 0) {
        rasterTicks -= ticks;
    }
    elapsedTicks += ticks;

    if (lineEnds) {
        result.lineEnded = 1;
        result.events |= nextLine;
        if (settled) {
            result.events |= kEventSettledLine;
            if (nextLine == timing[kVerticalBlankLine]) {
                result.events |= kEventVerticalBlank;
            }
        }
        if (frameEnds) {
            ++frameCount;
            result.events |= kEventFrameEnd;
            if (switched) {
                result.events |= kEventTimingSwitch;
                if (rasterArmed != 0) {
                    rasterLine = static_cast<std::uint16_t>(((tickInLine + rasterTicks) / ticksPerLine() + line) % kLines);
                }
            }
        }
        if (line == timing[kDisplayEndLine]) {
            const std::uint16_t first = timing[kFirstDisplayLine];
            rasterLine = first;
            rasterTicks = ticksPerLine() * (first + kLines - line);
            rasterArmed = 1;
            result.events |= kEventDisplayEnd;
        }
    }
    return result;
}

bool Um6618Timing::isBeforeNextEvent(std::uint64_t ticks) const {
    return isRunning() && kMax64 - elapsedTicks >= ticks && ticks < distanceToEvent();
}

Um6618NextEvent Um6618Timing::nextEvent() const {
    Um6618NextEvent next;
    next.error = error();
    if (next.error == 0) {
        next.elapsedTicks = elapsedTicks;
        next.ticksToEvent = distanceToEvent();
    }
    return next;
}

VideoTimingSnapshot Um6618Timing::snapshot() const {
    VideoTimingSnapshot s;
    s.error = error();
    if (s.error != 0) {
        return s;
    }
    s.timing = timing;
    s.elapsedTicks = elapsedTicks;
    s.tickInLine = tickInLine;
    s.ticksToLineEnd = ticksPerLine() - tickInLine;
    s.ticksToNextEvent = distanceToEvent();
    s.frameCount = frameCount;
    s.displayStartCount = displayStartCount;
    s.line = line;
    s.appliedMode = appliedMode;
    s.requestedMode = static_cast<std::int16_t>(requestedMode);
    s.inVerticalBlank = line >= timing[kVerticalBlankLine] ? 1 : 0;
    s.inDisplay = line >= timing[kFirstDisplayLine] && line < timing[kDisplayEndLine] ? 1 : 0;
    s.oddFrame = static_cast<std::uint8_t>(displayStartCount & 1);
    return s;
}

// The generator and its saved form carry the same fields.
template <typename To, typename From>
void copyTimingFields(To& to, const From& from) {
    to.elapsedTicks = from.elapsedTicks;
    to.tickInLine = from.tickInLine;
    to.frameCount = from.frameCount;
    to.displayStartCount = from.displayStartCount;
    to.line = from.line;
    to.appliedMode = from.appliedMode;
    to.requestedMode = from.requestedMode;
    to.rasterLine = from.rasterLine;
    to.timing = from.timing;
    to.state = from.state;
    to.rasterArmed = from.rasterArmed;
    to.active = from.active;
    to.settleLines = from.settleLines;
    to.rasterTicks = from.rasterTicks;
}

VideoTimingState captureVideoTimingState(const Um6618Timing& t) {
    VideoTimingState s;
    copyTimingFields(s, t);
    return s;
}

void completeVideoTimingState(VideoTimingState& s, std::uint16_t savedVersion) {
    if (savedVersion <= 1) {
        s.settleLines = 0;
    }
    if (savedVersion <= 2) {
        s.rasterTicks = 0;
        if (s.rasterArmed != 0) {
            std::int64_t lines = (std::int64_t{s.rasterLine} - s.line) % kLines;
            lines = lines < 0 ? lines + kLines : lines;
            lines = lines == 0 ? kLines : lines;
            const std::uint64_t perLine = std::uint64_t{s.timing[kDotsPerLine]} * s.timing[kTicksPerDot];
            s.rasterTicks = perLine * static_cast<std::uint64_t>(lines) - s.tickInLine;
        }
    }
    s.version = 3;
}

bool applyVideoTimingState(Um6618Timing& target, const VideoTimingState& s) {
    bool valid = false;
    if (s.active == 0) {
        const Um6618TimingWords zero{};
        valid = s.elapsedTicks == 0 && s.tickInLine == 0 && s.frameCount == 0 && s.displayStartCount == 0 &&
                s.line == 0 && s.appliedMode == 0 && s.requestedMode == 0 && s.rasterLine == 0 &&
                s.settleLines == 0 && s.rasterTicks == 0 && sameBytes16(s.timing.data(), zero.data()) &&
                s.state == kTimingNotStarted && s.rasterArmed == 0;
    } else if (s.active == 1) {
        const std::uint64_t perLine = std::uint64_t{s.timing[kDotsPerLine]} * s.timing[kTicksPerDot];
        const bool rasterOk = s.rasterArmed == 1   ? s.rasterTicks >= 1 && s.rasterTicks <= kLongestFrameTicks
                              : s.rasterArmed == 0 ? s.rasterTicks == 0
                                                   : false;
        const bool setOk = sameBytes16(s.timing.data(), timingSetForMode(s.appliedMode).data()) ||
                           (((s.appliedMode >> 8) & 3) == 0 && sameBytes16(s.timing.data(), kTimingSetA.data()));
        valid = s.state == kTimingRunning && s.line < kLines && s.rasterLine < kLines && s.settleLines <= kLines &&
                perLine != 0 && s.tickInLine < perLine && rasterOk && setOk;
    }
    if (!valid) {
        return false;
    }
    copyTimingFields(target, s);
    return true;
}

}  // namespace qira::hardware
