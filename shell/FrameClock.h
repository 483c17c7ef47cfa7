#pragma once
// The frame clock: when the shell runs an emulated frame. At normal speed it
// follows the console's own frame rate, converted exactly into
// performance-counter ticks with the remainder carried from frame to frame;
// it catches up by at most one frame per tick and re-anchors when it falls
// more than four periods behind. At full speed it runs one frame per tick,
// presents at most 60 times a second and squeezes the sound produced in
// between into the real time elapsed.

#include <array>
#include <cstdint>
#include <optional>

namespace qira::shell {

inline constexpr std::uint64_t kMasterTicksPerSecond = 107'386'350;
inline constexpr std::uint32_t kFullSpeedInputFrames = 32'768;
inline constexpr std::uint32_t kFullSpeedOutputFrames = 8'192;

struct FrameClock {
    bool clockAnchored = false;
    std::int64_t frameDeadline = 0;      // performance-counter value of the next frame
    std::uint64_t periodRemainder = 0;   // of the period conversion, below 107,386,350
    std::int64_t qpcFrequency = 0;
    std::int64_t nextFullSpeedPresent = 0;
};

// The sound collected at full speed between two presents.
struct FullSpeedAudioBuffer {
    std::array<std::int16_t, kFullSpeedInputFrames * 2> input{};  // stereo frames, left first
    std::array<std::int16_t, kFullSpeedOutputFrames * 2> output{};
    std::uint64_t framesCollected = 0;
    std::uint64_t framesSeen = 0;
    std::uint32_t keepStride = 1;
    std::int64_t previousSqueezeTime = 0;  // performance-counter value, 0 = none
    std::uint64_t remainder = 0;           // of the 48,000 Hz conversion

    // Back to empty, as after a squeeze or a speed change.
    void clear() {
        framesCollected = 0;
        framesSeen = 0;
        keepStride = 1;
        previousSqueezeTime = 0;
        remainder = 0;
    }
};

// A performance-counter reading: empty when the read failed or gave a
// negative value.
using CounterReading = std::optional<std::int64_t>;

// The period in counter ticks of a frame of F master ticks; empty when F is
// 0, the frequency is not positive, the product overflows or the period
// would be shorter than one counter tick.
std::optional<std::uint64_t> framePeriodProduct(std::uint64_t frameLength, std::int64_t frequency);

void anchorFrameClock(FrameClock& clock, std::uint64_t frameLength, CounterReading now);
bool isFrameOverdue(const FrameClock& clock, std::uint64_t frameLength, CounterReading now);

// The shell's services that one frame tick uses.
class FrameTickHost {
public:
    virtual ~FrameTickHost() = default;
    virtual bool gameRunning() = 0;                 // running, with a session
    virtual std::uint64_t frameLength() = 0;        // F in master ticks; 0 when unusable
    virtual CounterReading readCounter() = 0;
    virtual bool runEmulatedFrame() = 0;
    virtual bool renderCompletedFrame() = 0;
    virtual bool presentFrame(bool verticalSync) = 0;
    virtual void invalidateWindow() = 0;
    virtual bool recordingActive() = 0;
    virtual void pushAudio(const std::int16_t* samples, std::uint32_t frames) = 0;
    virtual void traceClockReanchor() = 0;
};

// Moves the deadline one period on (re-anchoring when far behind). Stops
// the clock when no game runs at normal speed.
void advanceFrameDeadline(FrameClock& clock, bool fullSpeed, FrameTickHost& host);

struct FrameTickOptions {
    bool fullSpeed = false;
    bool inMenuLoop = false;
    bool fullSpeedMute = false;
};

// One tick of the message loop (or of the timer while a menu is open).
void runFrameTick(FrameClock& clock, FullSpeedAudioBuffer& audio, const FrameTickOptions& options,
                  FrameTickHost& host);

// Pushes the collected full-speed sound, resampled to the real time elapsed
// since the previous squeeze (t is a fresh counter value, 0 when it could
// not be read).
void squeezeFullSpeedAudio(FullSpeedAudioBuffer& audio, std::int64_t t, std::int64_t frequency, FrameTickHost& host);

// Adds one block of emulated sound to the full-speed collection, halving
// the collection (and doubling the stride) when it is full.
void collectFullSpeedAudio(FullSpeedAudioBuffer& audio, const std::int16_t* samples, std::uint32_t frames);

}  // namespace qira::shell
