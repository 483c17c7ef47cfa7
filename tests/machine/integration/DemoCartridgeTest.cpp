// The demo cartridge on the test BIOS set, booted as Load ROM boots it: the
// pads move the balls, reach the SRAM and the screen through the sound
// processor, A counts in work RAM and the SRAM, the buttons sound, and
// nothing the pads do faults the machine.
#include "WholeMachine.h"

#include <algorithm>
#include <cstdlib>

#include "images/demo/DemoLayout.h"
#include "media/Bytes.h"

namespace qira::test {
namespace {

// Pad bits (active low).
constexpr std::uint16_t kReleased = 0xFFFF;
constexpr std::uint16_t kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200, kRight = 0x0100;
constexpr std::uint16_t kStart = 0x2000, kSelect = 0x1000, kA = 0x8000, kB = 0x4000, kC = 0x0080;
constexpr std::uint16_t kX = 0x0040, kY = 0x0020, kZ = 0x0010;

constexpr std::uint16_t held(std::uint16_t buttons) { return static_cast<std::uint16_t>(kReleased & ~buttons); }

// The frames the cartridge takes to set up and start the sound processor,
// and the switch to the 320 x 240 timing takes to settle: from the fifth
// frame on the game acts on the pad words in every frame.
constexpr int kWarmUpFrames = 4;

// The demo on the test BIOS set with the SRAM given (empty: a fresh 0xFF
// SRAM), booted as Load ROM boots it and warmed up.
std::unique_ptr<session::MachineSession> bootDemo(const std::vector<std::uint8_t>& sram = {}) {
    auto machine = bootedOnTestBiosSet("demo_cart", sram);
    if (!machine) return nullptr;
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        session::FrameResult result;
        session::runFrame(result, *machine);
        if (result.outcome != session::kFrameCompleted) return nullptr;
    }
    return machine;
}

// Runs frames with both pad words held, taking the sound out as the shell
// does (into `audio` when given); stops at the first frame that does not
// complete (a test failure).
void runFrames(session::MachineSession& machine, int frames, std::uint16_t pad1, std::uint16_t pad2 = kReleased,
               std::vector<std::int16_t>* audio = nullptr) {
    machine.controllers = {pad1, pad2};
    std::vector<std::int16_t> discarded;
    for (int frame = 0; frame < frames && !::testing::Test::HasFatalFailure(); ++frame) {
        runCompletedFrame(machine);
        drainAudio(machine, audio ? *audio : discarded);
        discarded.clear();
    }
}

// A press of one frame followed by a release of one frame.
void tap(session::MachineSession& machine, std::uint16_t pad1, std::uint16_t pad2 = kReleased,
         std::vector<std::int16_t>* audio = nullptr) {
    runFrames(machine, 1, pad1, pad2, audio);
    runFrames(machine, 1, kReleased, kReleased, audio);
}

std::string hex4(std::uint16_t value) {
    std::string text;
    qira::state::appendHexNumber(text, value, 4, true);
    return text;
}

std::uint16_t workWord(const session::MachineSession& machine, std::size_t offset) {
    return static_cast<std::uint16_t>(machine.bus.workRam[offset] << 8 | machine.bus.workRam[offset + 1]);
}

std::uint16_t sramWord(const session::MachineSession& machine, std::size_t offset) {
    return static_cast<std::uint16_t>(machine.bus.sram[offset] << 8 | machine.bus.sram[offset + 1]);
}

std::uint16_t videoWord(const session::MachineSession& machine, std::size_t offset) {
    const auto& vram = machine.bus.video.videoRam;
    return static_cast<std::uint16_t>(vram[offset] << 8 | vram[offset + 1]);
}

// Word w of a sprite table entry in video RAM.
std::uint16_t spriteWord(const session::MachineSession& machine, int sprite, int w) {
    return videoWord(machine, demo::kSpriteTable + 8 * sprite + 2 * w);
}

// The characters shown in a row of the text layer from a column (map
// entries hold the glyph, ASCII - 0x20, under the palette bank).
std::string textAt(const session::MachineSession& machine, int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        const std::uint16_t entry = videoWord(machine, 0xA000 + 2 * (64 * row + column + i));
        text.push_back(static_cast<char>((entry & 0x3F) + 0x20));
    }
    return text;
}

int peak(const std::vector<std::int16_t>& audio) {
    int most = 0;
    for (const std::int16_t sample : audio) most = std::max(most, std::abs(int{sample}));
    return most;
}

TEST(DemoCartridge, BootsOnTheTestBiosSetWithAFreshSave) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    const auto& sram = machine->bus.sram;
    EXPECT_TRUE(std::equal(std::begin(demo::kMagic), std::end(demo::kMagic), sram.begin() + demo::kSaveMagic));
    EXPECT_EQ(sramWord(*machine, demo::kSaveScore), 0);
    EXPECT_EQ(sramWord(*machine, demo::kSaveBoots), 1);
    EXPECT_EQ(sramWord(*machine, demo::kSavePad1), kReleased);
    EXPECT_EQ(sramWord(*machine, demo::kSavePad2), kReleased);
    EXPECT_TRUE(std::all_of(sram.begin() + 12, sram.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(workWord(*machine, demo::kWorkBoots), 1);
    EXPECT_GE(workWord(*machine, demo::kWorkFrames), 1);
    EXPECT_EQ(textAt(*machine, 1, 10, 19), "ZORV DEMO CARTRIDGE");
    EXPECT_EQ(textAt(*machine, 6, 1, 11), "SCORE 00000");
}

TEST(DemoCartridge, SixHundredFramesOfChangingPadsNeverFault) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1'103'515'245u + 12'345u;
        return static_cast<std::uint16_t>(seed >> 16);
    };
    for (int frame = 0; frame < 600;) {
        // Any pattern held for one to four frames; every so often every
        // button at once, with and without the low bits that a pad never
        // clears.
        std::uint16_t pad1 = next(), pad2 = next();
        if (frame % 50 < 2) pad1 = pad2 = frame % 2 == 0 ? 0x0000 : 0x000F;
        const int frames = 1 + static_cast<int>(pad1 & 3);
        runFrames(*machine, frames, pad1, pad2);
        ASSERT_FALSE(HasFatalFailure()) << "frame " << frame;
        frame += frames;
    }
    // The game still answers the pads.
    runFrames(*machine, 1, held(kB), held(kC));
    EXPECT_EQ(sramWord(*machine, demo::kSavePad1), held(kB));
    EXPECT_EQ(sramWord(*machine, demo::kSavePad2), held(kC));
}

TEST(DemoCartridge, HeldDirectionsMoveTheBalls) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    const int x1 = workWord(*machine, demo::kWorkPlayer1);
    const int y2 = workWord(*machine, demo::kWorkPlayer2 + 2);
    runFrames(*machine, 20, held(kRight), held(kDown));
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer1), x1 + 20 * demo::kSpeed);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer2 + 2), y2 + 20 * demo::kSpeed);
    // The sprite table shows the positions the last frame reached one frame
    // later.
    runFrames(*machine, 1, kReleased, kReleased);
    EXPECT_EQ(spriteWord(*machine, demo::kPlayer1Sprite, 2) & 0x1FF, x1 + 20 * demo::kSpeed);
    EXPECT_EQ(spriteWord(*machine, demo::kPlayer2Sprite, 0) & 0x1FF, y2 + 20 * demo::kSpeed);
    EXPECT_EQ(spriteWord(*machine, demo::kPlayer1Sprite, 1) & 0x0800, 0);  // facing right

    // Left and up far enough reach the edges and stay there; the ball
    // faces left.
    runFrames(*machine, 80, held(kLeft | kUp), held(kUp | kDown));
    runFrames(*machine, 1, kReleased, kReleased);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer1), demo::kMinX);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer1 + 2), demo::kMinY);
    EXPECT_EQ(spriteWord(*machine, demo::kPlayer1Sprite, 2) & 0x1FF, demo::kMinX);
    EXPECT_EQ(spriteWord(*machine, demo::kPlayer1Sprite, 1) & 0x0800, 0x0800);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer2 + 2), y2 + 20 * demo::kSpeed);  // up and down cancel
    runFrames(*machine, 160, held(kRight | kDown), kReleased);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer1), demo::kMaxX);
    EXPECT_EQ(workWord(*machine, demo::kWorkPlayer1 + 2), demo::kMaxY);
}

TEST(DemoCartridge, PadWordsReachTheSramAndTheScreenInTheFrameTheyAreHeld) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    const std::uint16_t pad1 = held(kUp | kA | kC | kZ), pad2 = held(kRight | kB | kSelect | kY);
    machine->bus.sramDirty = false;
    runFrames(*machine, 1, pad1, pad2);
    EXPECT_EQ(sramWord(*machine, demo::kSavePad1), pad1);
    EXPECT_EQ(sramWord(*machine, demo::kSavePad2), pad2);
    EXPECT_EQ(workWord(*machine, demo::kWorkHeld1), pad1);
    EXPECT_EQ(workWord(*machine, demo::kWorkHeld2), pad2);
    EXPECT_TRUE(machine->bus.sramDirty);
    // The text layer shows them from the next frame on, with a lamp for
    // each held button.
    runFrames(*machine, 1, pad1, pad2);
    EXPECT_EQ(textAt(*machine, 3, 1, 7), "P1 " + hex4(pad1));
    EXPECT_EQ(textAt(*machine, 4, 1, 7), "P2 " + hex4(pad2));
    const auto lamp = [&](int row, int column) { return videoWord(*machine, 0xA000 + 2 * (64 * row + column)) & 0xF000; };
    EXPECT_EQ(lamp(3, 10), 0x9000);  // player 1's up: held, yellow
    EXPECT_EQ(lamp(3, 12), 0xA000);  // player 1's down: released, grey
    EXPECT_EQ(lamp(4, 16), 0x9000);  // player 2's right
    EXPECT_EQ(lamp(4, 35), 0x9000);  // player 2's select
    EXPECT_EQ(lamp(4, 32), 0xA000);  // player 2's start
}

TEST(DemoCartridge, EachPressOfACountsInWorkRamAndTheSram) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    for (int i = 0; i < 3; ++i) tap(*machine, held(kA));
    for (int i = 0; i < 2; ++i) tap(*machine, kReleased, held(kA | kB));
    runFrames(*machine, 10, held(kA), kReleased);  // held: one press
    EXPECT_EQ(workWord(*machine, demo::kWorkScore), 6);
    EXPECT_EQ(sramWord(*machine, demo::kSaveScore), 6);
    EXPECT_EQ(textAt(*machine, 6, 1, 11), "SCORE 00006");
    // Start alone changes nothing; Start with Select held clears.
    tap(*machine, held(kStart));
    EXPECT_EQ(workWord(*machine, demo::kWorkScore), 6);
    runFrames(*machine, 1, held(kSelect));
    tap(*machine, held(kSelect | kStart));
    EXPECT_EQ(workWord(*machine, demo::kWorkScore), 0);
    EXPECT_EQ(sramWord(*machine, demo::kSaveScore), 0);
}

TEST(DemoCartridge, AScoreLockedInWorkRamStaysInTheSram) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    tap(*machine, held(kA));
    // A cheat writes the locked value into work RAM after every frame.
    const auto runLocked = [&](std::uint16_t pad1) {
        machine->controllers = {pad1, kReleased};
        runCompletedFrame(*machine);
        machine->bus.workRam[demo::kWorkScore] = 0x01;
        machine->bus.workRam[demo::kWorkScore + 1] = 0x2C;
    };
    runLocked(kReleased);
    for (int i = 0; i < 5; ++i) {
        runLocked(held(kA));
        EXPECT_EQ(sramWord(*machine, demo::kSaveScore), 300) << "press " << i;
        runLocked(kReleased);
        EXPECT_EQ(sramWord(*machine, demo::kSaveScore), 300) << "release " << i;
    }
    EXPECT_EQ(textAt(*machine, 6, 7, 5), "00300");
}

TEST(DemoCartridge, TheScoreAndTheBootCountSurviveARestartAndComeFromTheSave) {
    std::vector<std::uint8_t> sram(32'768, 0xFF);
    std::copy(std::begin(demo::kMagic), std::end(demo::kMagic), sram.begin() + demo::kSaveMagic);
    sram[demo::kSaveScore] = 0x04;  // 1,234
    sram[demo::kSaveScore + 1] = 0xD2;
    sram[demo::kSaveBoots] = 0;
    sram[demo::kSaveBoots + 1] = 7;
    auto machine = bootDemo(sram);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(workWord(*machine, demo::kWorkScore), 1234);
    EXPECT_EQ(workWord(*machine, demo::kWorkBoots), 8);
    EXPECT_EQ(sramWord(*machine, demo::kSaveBoots), 8);
    tap(*machine, held(kA));
    runFrames(*machine, 1, kReleased);

    // Restart: the same session cold-reset and booted again.
    ASSERT_TRUE(coldBoot(*machine));
    runFrames(*machine, kWarmUpFrames, kReleased);
    EXPECT_EQ(workWord(*machine, demo::kWorkScore), 1235);
    EXPECT_EQ(workWord(*machine, demo::kWorkBoots), 9);
    EXPECT_EQ(textAt(*machine, 6, 1, 11), "SCORE 01235");
}

TEST(DemoCartridge, EveryButtonSoundsOnItsChannel) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    std::vector<std::int16_t> audio;
    runFrames(*machine, 10, kReleased, kReleased, &audio);
    EXPECT_EQ(peak(audio), 0) << "silent while nothing is pressed";
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0);

    audio.clear();
    runFrames(*machine, 1, held(kA), kReleased, &audio);
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0x0001);
    runFrames(*machine, 5, kReleased, kReleased, &audio);
    EXPECT_GT(peak(audio), 1000) << "the coin sound";

    runFrames(*machine, 1, held(kB | kC | kX | kY | kZ), held(kA | kB | kC | kX | kY | kZ));
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0x3F3F);
    // Every sound fades out and stops its channel within a second.
    runFrames(*machine, 60, kReleased);
    EXPECT_EQ(machine->um6619.synth().state().activeMask, 0);
}

// The picture of a fixed run: a changed scene shows as a changed hash and a
// PPM file to look at.
TEST(DemoCartridge, GoldenFrame) {
    auto machine = bootDemo();
    ASSERT_NE(machine, nullptr);
    runFrames(*machine, 30, held(kRight | kUp), held(kLeft | kDown));
    tap(*machine, held(kA), kReleased);
    runFrames(*machine, 20, held(kB | kX), held(kStart | kC));
    const Picture picture = composedPicture(*machine);
    ASSERT_FALSE(picture.empty()) << "the line request composes every frame line by line";
    const std::uint64_t hash = pictureHash(picture);
    EXPECT_EQ(hash, 0x709acac7777b5363ull) << "the picture changed (hash 0x" << std::hex << hash << "); look at "
                            << keepPicture("demo_golden_frame", picture);
}

}  // namespace
}  // namespace qira::test
