// The sound around changes of speed and state: which of close, open and
// flush the audio output sees, what the application then believes about it,
// and the full-speed collection emptied each time.

#include "tools/SpeedChange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qira::tools {
namespace {

// An audio output and a counter that say what was asked of them.
class FakeSpeedHost final : public SpeedChangeHost {
public:
    bool outputUsable() override { return usable; }
    // The open's result becomes the output's usability, so a failed open leaves the output
    // unusable, as a close does.
    bool openOutput() override {
        calls.push_back("open");
        usable = openWorks;
        return openWorks;
    }
    void closeOutput() override {
        calls.push_back("close");
        usable = false;
    }
    // A flush is recorded but never changes usability; only its result reports failure.
    bool flushOutput() override {
        calls.push_back("flush");
        return flushWorks;
    }
    shell::CounterReading readCounter() override { return counter; }
    void anchorFrameClock() override { calls.push_back("anchor"); }

    std::vector<std::string> calls;
    bool usable = true;
    bool openWorks = true;
    bool flushWorks = true;
    // This reading becomes previousSqueezeTime whenever the squeeze is measured from now.
    shell::CounterReading counter = 777;
};

using Calls = std::vector<std::string>;

// The application's speed and sound state, with a full-speed collection
// that holds something to clear.
struct Rig {
    // Every collection field starts away from its cleared value (stride 4, not 1) so that clearing
    // is visible, and the clock starts anchored with a pending present.
    Rig() {
        collection->framesCollected = 900;
        collection->framesSeen = 1200;
        collection->keepStride = 4;
        collection->previousSqueezeTime = 55;
        collection->remainder = 17;
        clock.nextFullSpeedPresent = 123;
        clock.clockAnchored = true;
    }
    // The rig's own fields are checked after each call, so changes made through this state land in
    // the rig.
    SpeedState state() { return {fullSpeed, audioOpen, *collection, clock, mute}; }
    // A cleared collection has zero counts, a stride of 1 and no remainder. The squeeze time is 0
    // or the counter reading depending on the case.
    void expectCollectionCleared(std::int64_t squeezeTime) const {
        EXPECT_EQ(collection->framesCollected, 0u);
        EXPECT_EQ(collection->framesSeen, 0u);
        EXPECT_EQ(collection->keepStride, 1u);
        EXPECT_EQ(collection->remainder, 0u);
        EXPECT_EQ(collection->previousSqueezeTime, squeezeTime);
    }

    bool fullSpeed = false;
    bool audioOpen = true;
    bool mute = false;
    std::unique_ptr<shell::FullSpeedAudioBuffer> collection = std::make_unique<shell::FullSpeedAudioBuffer>();
    shell::FrameClock clock;
    FakeSpeedHost host;
};

// A state load flushes a usable output and opens any other; a change of
// speed or of the mute closes it and opens it again. Muted full speed keeps
// it closed in both.
TEST(SpeedChange, TheOutputAfterALoadOrAChangeOfSpeed) {
    enum Step { kLoad, kSpeedChange };
    const struct {
        const char* name;
        Step step;
        bool fullSpeed, mute, usable, openWorks, flushWorks;
        shell::CounterReading counter;
        Calls calls;
        bool audioOpen;
        std::int64_t squeezeTime;
    } cases[] = {
        {"load, normal speed, usable output", kLoad, false, true, true, true, true, 777, {"flush"}, true, 0},
        {"load, the flush fails", kLoad, false, false, true, true, false, 777, {"flush"}, false, 0},
        {"load, closed or failed output", kLoad, false, false, false, true, true, 777, {"open"}, true, 0},
        {"load, the open fails", kLoad, false, false, false, false, true, 777, {"open"}, false, 0},
        {"load, muted full speed", kLoad, true, true, true, true, true, 777, {}, false, 0},
        {"load, full speed with sound", kLoad, true, false, true, true, true, 777, {"flush"}, true, 777},
        {"load, full speed, failed output", kLoad, true, false, false, true, true, 777, {"open"}, true, 777},
        {"load, full speed, no counter", kLoad, true, false, true, true, true, std::nullopt, {"flush"}, true, 0},
        {"change, normal speed, mute set", kSpeedChange, false, true, true, true, true, 777, {"close", "open"}, true, 0},
        {"change, the open fails", kSpeedChange, false, false, true, false, true, 777, {"close", "open"}, false, 0},
        {"change, muted full speed", kSpeedChange, true, true, true, true, true, 777, {"close"}, false, 0},
        {"change, full speed with sound", kSpeedChange, true, false, true, true, true, 777, {"close", "open"}, true,
         777},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fullSpeed = c.fullSpeed;
        rig.mute = c.mute;
        rig.host.usable = c.usable;
        rig.host.openWorks = c.openWorks;
        rig.host.flushWorks = c.flushWorks;
        rig.host.counter = c.counter;
        if (c.step == kLoad) {
            rearmAfterLoad(rig.state(), rig.host);
        } else {
            rearmAfterSpeedChange(rig.state(), rig.host);
        }
        EXPECT_EQ(rig.host.calls, c.calls);
        EXPECT_EQ(rig.audioOpen, c.audioOpen);
        rig.expectCollectionCleared(c.squeezeTime);
        // Neither rearm moves the pending full-speed present or changes the speed.
        EXPECT_EQ(rig.clock.nextFullSpeedPresent, 123);
        EXPECT_EQ(rig.fullSpeed, c.fullSpeed);
    }
}

TEST(SpeedChange, MutedFullSpeedKeepsTheOutputClosedUntilFullSpeedEnds) {
    Rig rig;
    rig.mute = true;
    // Entering muted full speed only closes the output, unanchors the clock and zeroes the pending
    // present. The squeeze time stays 0 although the counter reads 777.
    switchFullSpeed(rig.state(), rig.host);
    EXPECT_TRUE(rig.fullSpeed);
    EXPECT_EQ(rig.host.calls, Calls{"close"});
    EXPECT_FALSE(rig.audioOpen);
    EXPECT_FALSE(rig.clock.clockAnchored);
    EXPECT_EQ(rig.clock.nextFullSpeedPresent, 0);
    rig.expectCollectionCleared(0);

    // A state load meanwhile leaves it closed.
    rearmAfterLoad(rig.state(), rig.host);
    // The call list is unchanged: no flush or open was made.
    EXPECT_EQ(rig.host.calls, Calls{"close"});
    EXPECT_FALSE(rig.audioOpen);

    rig.collection->framesCollected = 50;
    rig.clock.nextFullSpeedPresent = 99;
    switchFullSpeed(rig.state(), rig.host);
    EXPECT_FALSE(rig.fullSpeed);
    // The calls accumulate. Leaving full speed adds a close, an open, and an anchor of the frame
    // clock after the reopen.
    EXPECT_EQ(rig.host.calls, (Calls{"close", "close", "open", "anchor"}));
    EXPECT_TRUE(rig.audioOpen);
    EXPECT_EQ(rig.clock.nextFullSpeedPresent, 0);
    rig.expectCollectionCleared(0);
}

TEST(SpeedChange, FullSpeedWithSoundReopensAndMeasuresTheSqueezeFromNow) {
    Rig rig;
    switchFullSpeed(rig.state(), rig.host);
    EXPECT_TRUE(rig.fullSpeed);
    // With sound on, entering full speed reopens the output and starts the squeeze from the
    // counter's 777.
    EXPECT_EQ(rig.host.calls, (Calls{"close", "open"}));
    EXPECT_TRUE(rig.audioOpen);
    EXPECT_FALSE(rig.clock.clockAnchored);
    rig.expectCollectionCleared(777);
}

TEST(SpeedChange, LeavingFullSpeedReopensTheSoundEvenWhenMuted) {
    Rig rig;
    rig.fullSpeed = true;
    rig.mute = true;
    rig.audioOpen = false;
    rig.host.usable = false;
    // Unlike leaving through switchFullSpeed, this reopens even when muted and unusable, but makes
    // no anchor call.
    reopenSoundAtNormalSpeed(rig.state(), rig.host);
    EXPECT_FALSE(rig.fullSpeed);
    EXPECT_EQ(rig.host.calls, (Calls{"close", "open"}));
    EXPECT_TRUE(rig.audioOpen);
    EXPECT_EQ(rig.clock.nextFullSpeedPresent, 0);
    EXPECT_TRUE(rig.clock.clockAnchored);  // the restart anchors it after its first frame
    rig.expectCollectionCleared(0);
}

}  // namespace
}  // namespace qira::tools
