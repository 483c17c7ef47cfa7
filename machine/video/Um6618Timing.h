#pragma once
// The UM6618's beam: master ticks counted into dots, lines and frames, the
// four timing sets switched at a frame end, and the raster timer whose
// expiry marks the start of the displayed picture. The generator schedules
// nothing itself: the scheduler asks for the distance to the next event,
// advances exactly to it and acts on the events reported.

#include <array>
#include <cstdint>

namespace qira::hardware {

// Timing words, in their saved order.
enum Um6618TimingWord : std::size_t {
    kDotsPerLine = 0,
    kTimingZero = 1,
    kActiveWidth = 2,
    kLinesPerFrame = 3,
    kFirstDisplayLine = 4,
    kDisplayEndLine = 5,
    kVerticalBlankLine = 6,
    kTicksPerDot = 7,
};

using Um6618TimingWords = std::array<std::uint16_t, 8>;

// Set A (mode bits 9-8 = 10, and the reset state), B (01), C (11), D (00).
inline constexpr Um6618TimingWords kTimingSetA{342, 0, 256, 262, 8, 232, 240, 20};
inline constexpr Um6618TimingWords kTimingSetB{455, 0, 320, 262, 0, 240, 240, 15};
inline constexpr Um6618TimingWords kTimingSetC{455, 0, 320, 262, 8, 232, 240, 15};
inline constexpr Um6618TimingWords kTimingSetD{342, 0, 256, 262, 0, 240, 240, 20};

// Event bits reported by an advance.
inline constexpr std::uint64_t kEventLineMask = 0xFFFF;            // the new line number
inline constexpr std::uint64_t kEventSettledLine = 1ull << 16;     // the line end is reported normally
inline constexpr std::uint64_t kEventDisplayEnd = 1ull << 24;      // raster timer armed at the display end line
inline constexpr std::uint64_t kEventVerticalBlank = 1ull << 32;   // line 240 reached
inline constexpr std::uint64_t kEventFrameEnd = 1ull << 40;        // line 261 completed
inline constexpr std::uint64_t kEventDisplayStart = 1ull << 48;    // raster timer expired
inline constexpr std::uint64_t kEventTimingSwitch = 1ull << 56;    // a new timing set took effect

// Sticky states.
inline constexpr std::uint8_t kTimingRunning = 0;
inline constexpr std::uint8_t kTimingNotStarted = 1;
inline constexpr std::uint8_t kTimingPastEvent = 2;
inline constexpr std::uint8_t kTimingElapsedOverflow = 3;
inline constexpr std::uint8_t kTimingFrameOverflow = 4;
inline constexpr std::uint8_t kTimingDisplayStartOverflow = 5;

struct Um6618AdvanceResult {
    std::uint8_t code = 0;
    std::uint8_t lineEnded = 0;
    std::uint64_t events = 0;
    std::uint64_t ticks = 0;
};

struct Um6618NextEvent {
    std::uint64_t elapsedTicks = 0;
    std::uint64_t ticksToEvent = 0;
    std::uint8_t error = 0;
};

// The beam as the shell sees it before a recording starts. On an error every
// field but `error` is 0.
struct VideoTimingSnapshot {
    Um6618TimingWords timing{};
    std::uint64_t elapsedTicks = 0;
    std::uint64_t tickInLine = 0;
    std::uint64_t ticksToLineEnd = 0;
    std::uint64_t ticksToNextEvent = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t displayStartCount = 0;
    std::uint16_t line = 0;
    std::uint16_t appliedMode = 0;
    std::int16_t requestedMode = 0;
    std::uint8_t inVerticalBlank = 0;
    std::uint8_t inDisplay = 0;
    std::uint8_t oddFrame = 0;
    std::uint8_t error = 0;  // 0, 1 not active, or the sticky fault code
};

struct Um6618Timing {
    std::uint64_t elapsedTicks = 0;
    std::uint64_t tickInLine = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t displayStartCount = 0;  // lowest bit: the odd-frame bit
    std::uint16_t line = 0;
    std::uint16_t appliedMode = 0;
    std::uint16_t requestedMode = 0;
    std::uint16_t rasterLine = 0;
    std::uint16_t settleLines = 0;
    std::uint64_t rasterTicks = 0;
    Um6618TimingWords timing{};
    std::uint8_t state = kTimingNotStarted;
    std::uint8_t rasterArmed = 0;
    std::uint8_t active = 0;

    // The session's reset: line 232 of set A, nothing armed, running.
    void reset();
    // A display-mode write: a change of the timing set (bits 8-9) waits for
    // a frame end; a word that keeps the set applies at once.
    void requestMode(std::uint16_t word) {
        requestedMode = word;
        if (((word ^ appliedMode) & 0x0300) == 0) appliedMode = word;
    }

    std::uint64_t ticksPerLine() const {
        return std::uint64_t{timing[kDotsPerLine]} * timing[kTicksPerDot];
    }
    bool isRunning() const { return active != 0 && state == kTimingRunning; }
    // 0 while running; otherwise kTimingNotStarted or the sticky fault.
    std::uint8_t error() const { return active == 0 ? kTimingNotStarted : state; }
    // Ticks to the next event: the end of the line, or the raster timer when
    // it is armed and nearer.
    std::uint64_t distanceToEvent() const {
        const std::uint64_t toLineEnd = ticksPerLine() - tickInLine;
        return rasterArmed != 0 && rasterTicks < toLineEnd ? rasterTicks : toLineEnd;
    }

    Um6618AdvanceResult advance(std::uint64_t ticks);
    // Moves the beam on by ticks that end before its next event (the caller
    // has made sure of that): advance for such a step, without its checks.
    void passTicks(std::uint64_t ticks) {
        elapsedTicks += ticks;
        tickInLine += ticks;
        if (rasterArmed != 0) rasterTicks -= ticks;
    }
    bool isBeforeNextEvent(std::uint64_t ticks) const;
    Um6618NextEvent nextEvent() const;
    VideoTimingSnapshot snapshot() const;

private:
    void switchTimingSet();
};

// The saved form (version 3).
struct VideoTimingState {
    std::uint16_t version = 3;
    std::uint64_t elapsedTicks = 0;
    std::uint64_t tickInLine = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t displayStartCount = 0;
    std::uint16_t line = 0;
    std::uint16_t appliedMode = 0;
    std::uint16_t requestedMode = 0;
    std::uint16_t rasterLine = 0;
    Um6618TimingWords timing{};
    std::uint8_t state = 0;
    std::uint8_t rasterArmed = 0;
    std::uint8_t active = 0;
    std::uint16_t settleLines = 0;
    std::uint64_t rasterTicks = 0;
};

VideoTimingState captureVideoTimingState(const Um6618Timing& timing);

// Fills in what a version-1 or version-2 state lacks (settleLines for
// version 1, rasterTicks for both) and marks the state version 3.
void completeVideoTimingState(VideoTimingState& state, std::uint16_t savedVersion);

// True, and the state copied into the target, when the state is consistent.
bool applyVideoTimingState(Um6618Timing& target, const VideoTimingState& state);

// Compares two 16-byte blocks (the timing words) byte by byte.
bool sameBytes16(const void* a, const void* b);

}  // namespace qira::hardware
