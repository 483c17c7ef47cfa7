#pragma once
// The sound and pacing around a change of speed, a change of the full-speed
// mute, a restart and a state load: when the audio output is closed, opened
// again or flushed, and the full-speed collection emptied. Muted full speed
// keeps the output closed until full speed ends.

#include "shell/FrameClock.h"

namespace qira::tools {

// The audio output, the performance counter and the frame clock's anchor,
// as these steps use them.
class SpeedChangeHost {
public:
    virtual ~SpeedChangeHost() = default;
    // The output is open and has not failed (read under its shared lock).
    virtual bool outputUsable() = 0;
    virtual bool openOutput() = 0;
    virtual void closeOutput() = 0;
    virtual bool flushOutput() = 0;
    virtual shell::CounterReading readCounter() = 0;
    virtual void anchorFrameClock() = 0;
};

// The application's speed and sound state that these steps change.
struct SpeedState {
    bool& fullSpeed;
    bool& audioOpen;
    shell::FullSpeedAudioBuffer& collection;
    shell::FrameClock& clock;
    bool fullSpeedMute;  // the setting
};

// After a state load: a usable output is flushed, any other opened again;
// muted full speed leaves it closed.
void rearmAfterLoad(const SpeedState& state, SpeedChangeHost& host);

// After a change of speed or of the full-speed mute: the output is closed
// and opened again, unless full speed is muted.
void rearmAfterSpeedChange(const SpeedState& state, SpeedChangeHost& host);

// The full-speed switch: leaving full speed anchors the frame clock,
// entering it leaves the clock to run free.
void switchFullSpeed(const SpeedState& state, SpeedChangeHost& host);

// Back to normal speed with the output closed and opened again, whether or
// not full speed was muted (a restart, a new game). The frame clock is left
// alone.
void reopenSoundAtNormalSpeed(const SpeedState& state, SpeedChangeHost& host);

}  // namespace qira::tools
