#include "tools/SpeedChange.h"

namespace qira::tools {

namespace {

bool mutedAtFullSpeed(const SpeedState& state) { return state.fullSpeed && state.fullSpeedMute; }

// At full speed the next squeeze measures from now.
void startSqueezeClock(const SpeedState& state, SpeedChangeHost& host) {
    if (!state.fullSpeed) return;
    if (const shell::CounterReading now = host.readCounter()) state.collection.previousSqueezeTime = *now;
}

}  // namespace

void rearmAfterLoad(const SpeedState& state, SpeedChangeHost& host) {
    state.collection.clear();
    if (mutedAtFullSpeed(state)) {
        state.audioOpen = false;
        return;
    }
    state.audioOpen = host.outputUsable() ? host.flushOutput() : host.openOutput();
    startSqueezeClock(state, host);
}

void rearmAfterSpeedChange(const SpeedState& state, SpeedChangeHost& host) {
    state.collection.clear();
    host.closeOutput();
    if (mutedAtFullSpeed(state)) {
        state.audioOpen = false;
        return;
    }
    state.audioOpen = host.openOutput();
    startSqueezeClock(state, host);
}

void switchFullSpeed(const SpeedState& state, SpeedChangeHost& host) {
    state.fullSpeed = !state.fullSpeed;
    state.clock.nextFullSpeedPresent = 0;
    rearmAfterSpeedChange(state, host);
    if (state.fullSpeed) {
        state.clock.clockAnchored = false;
    } else {
        host.anchorFrameClock();
    }
}

void reopenSoundAtNormalSpeed(const SpeedState& state, SpeedChangeHost& host) {
    state.fullSpeed = false;
    state.clock.nextFullSpeedPresent = 0;
    rearmAfterSpeedChange(state, host);
}

}  // namespace qira::tools
