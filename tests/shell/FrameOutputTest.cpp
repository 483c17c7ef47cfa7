// The frame driver's output: the fault report and diagnostic line, motion
// smoothing, and the audio hand-off.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../machine/session/SessionHelpers.h"
#include "MemoryWriteHost.h"
#include "shell/FrameOutput.h"

namespace qira::shell {
namespace {

// Boots a cartridge whose first step faults, runs one frame and compares the whole report text.
// The bus fault code, master tick and sound CPU cycle are spliced in from the step result because
// the run decides them; every other field is fixed. Each line ends in CRLF.
TEST(FaultReport, AFaultingCartridgeGivesTheExactReport) {
    // The cartridge's first instruction writes an unsupported DMA control
    // word: the bus refuses the word write at 0xE9002A.
    auto machine = test::bootedSession("boot_bios", "session_cart_dma_fault");
    ASSERT_NE(machine, nullptr);
    session::FrameResult frame;
    session::runFrame(frame, *machine);
    // Only a faulted frame leaves the fault's details in frame.last, so the checks below depend on
    // this outcome.
    ASSERT_EQ(frame.outcome, session::kFrameFaulted);
    const session::StepResult& f = frame.last;
    // The identity goes out unchanged under rom_sha256 because it is all lowercase hexadecimal
    // digits.
    const std::wstring id = L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string expected =
        "Zorv automatic fault report v1\r\n"
        "rom_sha256=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\r\n"
        "session_fault=4\r\n"
        "cpu_fault=2\r\n"
        "bus_fault=" + std::to_string(f.busFault) + "\r\n"
        "sound_bus_fault=0\r\n"
        "um6619_fault=0\r\n"
        "audio_fault=0\r\n"
        "pc=0x000100\r\n"
        "opcode=0x0000\r\n"  // a faulting step reports no opcode
        "fault_address=0x00e9002a\r\n"
        "fault_access=write\r\n"
        "fault_width=2\r\n"
        "master_tick=" + std::to_string(f.masterTick) + "\r\n"
        "sound_cpu_cycle=" + std::to_string(f.soundCpuCycle) + "\r\n";
    EXPECT_EQ(formatFaultReport(id, f), expected);
    // These make sure the run-derived fields really carry values, so the string match is not
    // passing on zeros.
    EXPECT_NE(f.busFault, 0);
    EXPECT_GT(f.masterTick, 0u);

    // The diagnostic starts with a newline and uses uppercase hex: PC in six digits, OP in four,
    // W16 for the two-byte write, the address in eight digits, then the fault codes in decimal.
    const std::u16string diagnostic = formatFaultDiagnostic(f);
    const std::string bus = std::to_string(f.busFault);
    const std::u16string expectedDiagnostic =
        u"\nDiagnostic: PC=000100 OP=0000 W16 @ 00E9002A (session=4 cpu=2 bus=" + std::u16string(bus.begin(), bus.end()) +
        u" sound=0)";
    EXPECT_EQ(diagnostic, expectedDiagnostic);
}

// From L"AB-cd\r\n12" only "cd12" reaches the report. The uppercase A and B are dropped along with
// the dash and the CR LF, so only lowercase hex digits pass.
TEST(FaultReport, OnlyHexadecimalDigitsOfTheIdentityAreWritten) {
    // A default step result, so every field not set here keeps its default; the access comes out
    // as read.
    session::StepResult f;
    f.pc = 0x1234567;
    f.faultAddress = 0xE80000;
    f.faultWidth = 2;
    const std::string report = formatFaultReport(L"AB-cd\r\n12", f);
    EXPECT_NE(report.find("rom_sha256=cd12\r\n"), std::string::npos);
    // A seven-digit PC is printed whole; the six-digit width of the first test is a minimum, not a
    // cut.
    EXPECT_NE(report.find("pc=0x1234567\r\n"), std::string::npos);
    // The address is zero-padded to eight lowercase digits, and the width of 2 is printed as
    // given.
    EXPECT_NE(report.find("fault_address=0x00e80000\r\nfault_access=read\r\nfault_width=2\r\n"), std::string::npos);
}

// The golden-frame cartridge at its first steady frame, composed line by
// line with every layer on; null when a frame did not complete.
std::unique_ptr<session::MachineSession> composedSession() {
    // Four frames must all complete. A null machine ends the loop at once and is returned as is.
    auto machine = test::bootedSession("boot_bios", "video_golden_cart");
    for (int frame = 0; machine && frame < 4; ++frame) {
        session::FrameResult result;
        session::runFrame(result, *machine);
        if (result.outcome != session::kFrameCompleted) return nullptr;
    }
    return machine;
}

// Holds the output frame, the renderer's scratch and the smoothing history across calls, so each
// take sees the history left by the one before.
struct SnapshotRig {
    output::DisplayFrame frame;
    // Handed to the renderer only as a raw pointer; a null pointer instead makes the snapshot fail
    // (see FailsWhenTheRendererRefusesTheState).
    std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(768'000);
    OutputDescriptor history;
    // Smoothing is off unless asked for.
    SnapshotOutcome take(const session::MachineSession& machine, bool smoothing = false) {
        return snapshotVideoFrame(machine, smoothing, history, frame, scratch.data());
    }
};

// The first part takes the copy path with smoothing on. The table of cases then changes one thing
// at a time and checks whether the frame is still copied or is rendered from the video state.
TEST(VideoSnapshot, TheComposedFrameIsCopiedWhileItCanBeTrusted) {
    auto machine = composedSession();
    ASSERT_NE(machine, nullptr);
    const hardware::FrameComposer& composer = machine->video.composer;
    // A line-by-line composed frame, valid output and layer 0 enabled are the conditions the copy
    // path is checked under.
    ASSERT_NE(composer.lastFrameComposed, 0);
    ASSERT_FALSE(machine->video.invalid);
    hardware::Um6618DecodedFields& chip = machine->bus.video.decoded;
    ASSERT_NE(chip.displayControl & 0x80, 0);  // layer 0 is on

    // The reported feature flags come from this composer field, so the value set here must come
    // back in the outcome.
    machine->video.composer.previousFeatureFlags = 0x15;  // as if the frame used rotation and mixing

    SnapshotRig rig;
    // Marked valid first so that its clearing by the copy can be seen.
    rig.history.previousValid = true;
    SnapshotOutcome outcome = rig.take(*machine, true);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.copied);
    // The copied pixels equal the composer's last completed frame element by element.
    EXPECT_EQ(rig.frame.pixels, std::vector<std::uint32_t>(composer.buffers->lastCompletedFrame.begin(),
                                                           composer.buffers->lastCompletedFrame.end()));
    EXPECT_EQ(outcome.featureFlags, 0x15u);
    const hardware::DisplayRect& rect = composer.previousRect;
    // On the copy path the aperture is the composer's previous rectangle, one edge per window
    // index.
    EXPECT_EQ(outcome.aperture.left, rect[hardware::kWindowX0]);
    EXPECT_EQ(outcome.aperture.top, rect[hardware::kWindowY0]);
    EXPECT_EQ(outcome.aperture.right, rect[hardware::kWindowX1]);
    EXPECT_EQ(outcome.aperture.bottom, rect[hardware::kWindowY1]);
    EXPECT_FALSE(rig.history.previousValid);  // smoothing starts over after a copied frame

    // What makes the shell render the video state itself instead, and what
    // does not.
    struct Case {
        const char* what;
        void (*change)(session::MachineSession&);
        bool copied;
    };
    // Rendering is forced by invalid output, no composed frame, nothing enabled, a line scroll
    // table on an enabled layer, or a rotation line table while the rotation layer is on. The same
    // table on a disabled layer, and a lone second window, still copy.
    const Case cases[] = {
        {"the video output is marked invalid", [](session::MachineSession& m) { m.video.invalid = true; }, false},
        {"no frame was composed line by line",
         [](session::MachineSession& m) { m.video.composer.lastFrameComposed = 0; }, false},
        {"nothing is enabled", [](session::MachineSession& m) { m.bus.video.decoded.displayControl = 0; }, false},
        {"only the second window is enabled",
         [](session::MachineSession& m) { m.bus.video.decoded.displayControl = 0x01; }, true},
        {"a line X scroll table on an enabled layer",
         [](session::MachineSession& m) { m.bus.video.decoded.layers[0].lineScrollXTable = 1; }, false},
        {"a line Y scroll table on an enabled layer",
         [](session::MachineSession& m) { m.bus.video.decoded.layers[0].lineScrollYTable = 1; }, false},
        {"a line scroll table on a disabled layer",
         [](session::MachineSession& m) {
             // As the case name has it, clearing 0x20 turns layer 2 off, so its table must not
             // matter.
             m.bus.video.decoded.displayControl &= ~0x20;
             m.bus.video.decoded.layers[2].lineScrollXTable = 1;
         },
         true},
        {"a rotation line step table",
         [](session::MachineSession& m) {
             // Bit 0x04 turns the rotation layer on; the next case clears it to show the tables
             // then do not matter.
             m.bus.video.decoded.displayControl |= 0x04;
             m.bus.video.decoded.rozLineStepTable = 4;
         },
         false},
        {"a rotation line start X table",
         [](session::MachineSession& m) {
             m.bus.video.decoded.displayControl |= 0x04;
             m.bus.video.decoded.rozLineStartXTable = 4;
         },
         false},
        {"a rotation line start Y table",
         [](session::MachineSession& m) {
             m.bus.video.decoded.displayControl |= 0x04;
             m.bus.video.decoded.rozLineStartYTable = 4;
         },
         false},
        {"rotation tables while the rotation layer is off",
         [](session::MachineSession& m) {
             m.bus.video.decoded.displayControl &= ~0x04;
             m.bus.video.decoded.rozLineStepTable = 4;
             m.bus.video.decoded.rozLineStartXTable = 4;
             m.bus.video.decoded.rozLineStartYTable = 4;
         },
         true},
    };
    // chip is a reference to the live registers, so assigning this copy back restores them after
    // each case.
    const hardware::Um6618DecodedFields steady = chip;
    for (const Case& c : cases) {
        c.change(*machine);
        // Set before every take so that the check below sees it cleared again even with smoothing
        // off.
        rig.history.previousValid = true;
        outcome = rig.take(*machine, false);
        EXPECT_TRUE(outcome.ok) << c.what;
        EXPECT_EQ(outcome.copied, c.copied) << c.what;
        EXPECT_FALSE(rig.history.previousValid) << c.what;  // no smoothing asked for
        // For a rendered frame the aperture's top and bottom come from the presentation
        // descriptor's display window, not from the composer's rectangle.
        if (!c.copied) {
            // Rendered: the picture's rectangle is the display window.
            const hardware::PresentationDescriptor d = session::buildPresentationDescriptor(*machine);
            EXPECT_EQ(outcome.aperture.top, d.displayWindow[hardware::kWindowY0]) << c.what;
            EXPECT_EQ(outcome.aperture.bottom, d.displayWindow[hardware::kWindowY1]) << c.what;
        }
        chip = steady;
        machine->video.invalid = false;
        // Any nonzero value marks a composed frame again; the case may have zeroed it.
        machine->video.composer.lastFrameComposed = 1;
    }
}

// Checks that with a latched frame, bits 13 to 15 of each layer and rotation control word come
// from the latched descriptor and the other bits from the live registers.
TEST(VideoSnapshot, TheLatchedFrameGivesBits13To15OfTheControlWords) {
    auto machine = composedSession();
    ASSERT_NE(machine, nullptr);
    machine->video.invalid = true;  // rendered, so the smoothing history shows the descriptor used
    hardware::Um6618DecodedFields& chip = machine->bus.video.decoded;
    // With latched set, the descriptor used takes bits 13 to 15 from latchedDescriptor.
    machine->video.latched = true;
    hardware::PresentationDescriptor& latched = machine->video.latchedDescriptor;
    const std::uint16_t liveHigh[3] = {0x4000, 0x8000, 0x0000};
    const std::uint16_t latchedHigh[3] = {0xA000, 0x6000, 0xE000};
    for (std::size_t i = 0; i < 3; ++i) {
        // Keeps the low 12 bits, forces bit 12 on and puts liveHigh[i] in bits 13 to 15, so bit 12
        // also has to come from the live word.
        chip.layers[i].control = static_cast<std::uint16_t>((chip.layers[i].control & 0x0FFF) | 0x1000 | liveHigh[i]);
        // The low 13 bits are the complement of the live ones, so any low bit taken from the
        // latched word would show as a mismatch.
        latched.layer[i].control = static_cast<std::uint16_t>(latchedHigh[i] | (~chip.layers[i].control & 0x1FFF));
    }
    chip.rozControl = static_cast<std::uint16_t>(chip.rozControl & 0x1FFF);
    // Live rotation control has bits 13 to 15 clear and the latched one has them all set, with
    // complemented low bits as above.
    latched.roz.control = static_cast<std::uint16_t>(0xE000 | (~chip.rozControl & 0x1FFF));
    const hardware::Um6618DecodedFields live = chip;

    SnapshotRig rig;
    // Smoothing on keeps the history, and history.previous records the descriptor the renderer
    // used.
    rig.take(*machine, true);
    ASSERT_TRUE(rig.history.previousValid);
    for (std::size_t i = 0; i < 3; ++i) {
        // For example, a live layer 1 word 0x9ABC gives (0x9ABC & 0x1FFF) | 0x6000 = 0x7ABC.
        EXPECT_EQ(rig.history.previous.layer[i].control, (live.layers[i].control & 0x1FFF) | latchedHigh[i]) << i;
    }
    EXPECT_EQ(rig.history.previous.roz.control, live.rozControl | 0xE000);

    // Without a latched frame the control words are the live ones.
    machine->video.latched = false;
    // The same machine and history with latched off must give back the live words exactly.
    rig.take(*machine, true);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rig.history.previous.layer[i].control, live.layers[i].control) << i;
    EXPECT_EQ(rig.history.previous.roz.control, live.rozControl);
}

// Checks that the snapshot's ok flag follows whether the renderer accepts the state and has
// scratch memory.
TEST(VideoSnapshot, FailsWhenTheRendererRefusesTheState) {
    auto machine = composedSession();
    ASSERT_NE(machine, nullptr);
    SnapshotRig rig;
    machine->video.invalid = true;
    // Forcing the render path makes the renderer judge the state; this baseline shows it accepts
    // the unchanged registers.
    ASSERT_TRUE(rig.take(*machine).ok);
    // A sprite table that would run past the end of video RAM.
    machine->bus.video.decoded.displayControl |= 0x08;
    machine->bus.video.decoded.spriteCount = 4'097;
    EXPECT_FALSE(rig.take(*machine).ok);
    // Back to one sprite is accepted again, so a refusal does not stick to later frames.
    machine->bus.video.decoded.spriteCount = 1;
    EXPECT_TRUE(rig.take(*machine).ok);
    // No scratch memory for the renderer.
    EXPECT_FALSE(snapshotVideoFrame(*machine, false, rig.history, rig.frame, nullptr).ok);
}

// A frame that did not complete: what the status strip says, and the fault
// report written only where the game and the save folder are known.
TEST(FaultReport, AnIncompleteFrameReportsWhereItCan) {
    const std::wstring id = L"00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::wstring save = L"C:\\Zorv\\save";
    // The report's path is the save folder, a backslash, the game identity and ".fault.txt".
    const std::wstring reportPath = save + L"\\" + id + L".fault.txt";
    session::FrameResult frame;
    frame.last.sessionFault = 4;
    frame.last.cpuFault = 2;
    frame.last.pc = 0x1234;
    frame.last.faultAddress = 0xE80000;
    frame.last.faultWidth = 2;
    // Built once from the step result; each case expects it as the whole details text or as their
    // start.
    const std::u16string line = formatFaultDiagnostic(frame.last);
    // Copies the UTF-16 code units one by one into a wide string.
    const std::wstring diagnostic(line.begin(), line.end());
    ASSERT_FALSE(diagnostic.empty());
    const wchar_t* stopped = L"Emulation stopped safely: the core reached an unported or invalid hardware operation.";
    const wchar_t* paused = L"Emulation paused: one video frame exceeded the safe instruction limit.";
    struct Case {
        const char* what;
        std::uint8_t outcome;
        std::wstring gameId;
        std::wstring saveFolder;
        bool writeFails;
        bool written;
        const wchar_t* english;
        std::wstring details;
    };
    // A report file is written only when both the identity and the save folder are non-empty and
    // the file can be created. Only a written report after a fault adds the "Report:" line to the
    // details; after the instruction limit the file is written but the details stay the diagnostic
    // alone.
    const Case cases[] = {
        {"a fault", session::kFrameFaulted, id, save, false, true, stopped, diagnostic + L"\nReport: " + reportPath},
        {"a fault without a game identity", session::kFrameFaulted, L"", save, false, false, stopped, diagnostic},
        {"a fault without a save folder", session::kFrameFaulted, id, L"", false, false, stopped, diagnostic},
        {"a fault whose report cannot be written", session::kFrameFaulted, id, save, true, false, stopped, diagnostic},
        {"the instruction limit", session::kFrameLimitReached, id, save, false, true, paused, diagnostic},
        {"the instruction limit without a game identity", session::kFrameLimitReached, L"", save, false, false, paused,
         diagnostic},
        {"the instruction limit without a save folder", session::kFrameLimitReached, id, L"", false, false, paused,
         diagnostic},
    };
    for (const Case& c : cases) {
        // A fresh in-memory file store for each case, so the file count reflects that case alone.
        test::MemoryMediaHost files;
        test::MemoryWriteHost writer{files};
        // Makes the writer's file creation fail.
        writer.createFails = c.writeFails;
        frame.outcome = c.outcome;
        const IncompleteFrameNotice notice = reportIncompleteFrame(writer, frame, c.gameId, c.saveFolder);
        ASSERT_NE(notice.english, nullptr) << c.what;
        EXPECT_EQ(std::wstring(notice.english), c.english) << c.what;
        EXPECT_EQ(notice.details, c.details) << c.what;
        EXPECT_EQ(notice.reportPath, c.written ? reportPath : L"") << c.what;
        EXPECT_EQ(files.files.size(), c.written ? 1u : 0u) << c.what;
        if (c.written) {
            const std::vector<std::uint8_t>& bytes = files.files[reportPath];
            // The file holds exactly the report text that formatFaultReport gives for the same
            // identity and step.
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), formatFaultReport(id, frame.last)) << c.what;
        }
    }
    // The Traditional Chinese text is chosen by outcome, like the English one.
    frame.outcome = session::kFrameLimitReached;
    test::MemoryMediaHost files;
    test::MemoryWriteHost writer{files};
    EXPECT_EQ(std::wstring(reportIncompleteFrame(writer, frame, id, save).traditionalChinese),
              L"模擬已暫停：單一影格超過安全指令上限。");
    frame.outcome = session::kFrameFaulted;
    EXPECT_EQ(std::wstring(reportIncompleteFrame(writer, frame, id, save).traditionalChinese),
              L"模擬已安全停止：核心遇到尚未移植或無效的硬體操作。");
}

// The low nine bits of a position are blended only when they moved by exactly 2 either way, modulo
// 512. The result is the midpoint, and the bits above nine come from the current value. For
// example 0xFE10 to 0x0212: the low bits go 0x010 to 0x012, the midpoint is 0x011, and the upper
// bits 0x0200 give 0x0211.
TEST(MotionSmoothing, NineBitPositionsBlendOnlyMovesOfTwo) {
    struct Case {
        std::uint16_t previous, current, expected;
    };
    const Case cases[] = {
        {0x1FF, 0x001, 0x000},  // +2 across the wrap
        {0x010, 0x013, 0x013},  // +3: as it is
        {0x010, 0x012, 0x011},
        {0x012, 0x010, 0x011},  // -2
        {0x001, 0x1FF, 0x000},  // -2 across the wrap
        {0xFE10, 0x0212, 0x0211},  // the bits above the position are the new ones
        {0x100, 0x104, 0x104},
    };
    for (const Case& c : cases) EXPECT_EQ(blendNineBitPosition(c.previous, c.current), c.expected) << c.previous;
}

// Records the size of every block it is given instead of using the samples.
class RecordingSink : public FrameAudioSink {
public:
    bool recording = false;
    bool failRecording = false;
    std::vector<std::uint32_t> recorded;
    std::vector<std::uint32_t> played;
    // handOffFrameAudio asks this before each recording write; returning false means no further
    // recording writes are made.
    bool recordingActive() override { return recording; }
    bool writeRecordingBlock(const std::int16_t*, std::uint32_t frames) override {
        recorded.push_back(frames);
        if (failRecording) recording = false;  // the sink stops the recording
        // The write reports failure, and the flag cleared above stops later recording writes.
        return !failRecording;
    }
    void playBlock(const std::int16_t*, std::uint32_t frames) override { played.push_back(frames); }
};

// Queues interleaved stereo frames whose two samples both equal first + i, so any frame can be
// recognised by its value.
void queueFrames(session::MachineSession& machine, std::uint32_t frames, std::int16_t first = 0) {
    std::vector<std::int16_t> samples(2 * frames);
    for (std::uint32_t i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = static_cast<std::int16_t>(first + i);
    hardware::AudioStreamRunResult result;
    // The append result is not checked here.
    machine.audio.append(samples.data(), samples.size(), result);
}

// The ring is drained whole on each hand-off, in blocks of at most 256 frames: 600 frames give
// 256, 256 and 88. When recording is active, each block goes to the recording too.
TEST(AudioHandOff, DrainsTheRingInBlocksOf256) {
    auto machine = test::loadedSession("boot_bios", "");
    ASSERT_NE(machine, nullptr);
    FullSpeedAudioBuffer collection;
    RecordingSink sink;
    sink.recording = true;
    queueFrames(*machine, 600);
    handOffFrameAudio(*machine, false, false, collection, sink);
    EXPECT_EQ(sink.played, (std::vector<std::uint32_t>{256, 256, 88}));
    EXPECT_EQ(sink.recorded, sink.played);
    EXPECT_EQ(machine->audio.queued(), 0u);

    // Across the ring's end (65,536 frames) the blocks are whole.
    sink = RecordingSink{};
    // These 255 × 256 = 65,280 frames, on top of the first 600, carry the ring past its
    // 65,536-frame end. Only the last hand-off's blocks are checked.
    for (int i = 0; i < 255; ++i) {
        queueFrames(*machine, 256);
        handOffFrameAudio(*machine, false, false, collection, sink);
    }
    sink.played.clear();
    queueFrames(*machine, 512, 7);
    handOffFrameAudio(*machine, false, false, collection, sink);
    EXPECT_EQ(sink.played, (std::vector<std::uint32_t>{256, 256}));

    // A failed recording write stops the recording; the sound plays on.
    sink = RecordingSink{};
    sink.recording = true;
    sink.failRecording = true;
    queueFrames(*machine, 600);
    handOffFrameAudio(*machine, false, false, collection, sink);
    EXPECT_EQ(sink.recorded, std::vector<std::uint32_t>{256});
    EXPECT_EQ(sink.played, (std::vector<std::uint32_t>{256, 256, 88}));
}

// With the second argument true nothing is played. The third argument decides whether the frames
// are dropped or collected into the full-speed buffer.
TEST(AudioHandOff, FullSpeedCollectsOrDropsWhenMuted) {
    auto machine = test::loadedSession("boot_bios", "");
    ASSERT_NE(machine, nullptr);
    FullSpeedAudioBuffer collection;
    RecordingSink sink;
    queueFrames(*machine, 300);
    handOffFrameAudio(*machine, true, true, collection, sink);
    EXPECT_TRUE(sink.played.empty());
    // The dropped frames also leave the ring, since the next hand-off collects only the 300 queued
    // after them.
    EXPECT_EQ(collection.framesCollected, 0u);
    queueFrames(*machine, 300);
    handOffFrameAudio(*machine, true, false, collection, sink);
    EXPECT_TRUE(sink.played.empty());
    EXPECT_EQ(collection.framesCollected, 300u);
    // The left sample of the last collected frame holds 299, which shows the collection starts at
    // the second batch's first frame.
    EXPECT_EQ(collection.input[2 * 299], 299);
}

}  // namespace
}  // namespace qira::shell

namespace qira::shell {
namespace {

// A presentation descriptor over the scene's own video RAM, with layer 0, the rotation layer and
// one sprite enabled. history persists across frame calls, the way smoothing carries it from one
// frame to the next.
struct SmoothingScene {
    // The full size that smoothing accepts; AFrameThatCannotBeSmoothedEndsTheHistory shows one
    // word less is refused.
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(kVideoRamCopyBytes);
    hardware::PresentationDescriptor d;
    OutputDescriptor history;

    SmoothingScene() {
        d.videoRam = vram.data();
        d.videoRamSize = vram.size();
        d.layer[0].enabled = true;
        d.roz.enabled = true;
        d.sprites.enabled = true;
        d.sprites.tableBase = 0x7000;  // words: byte 0xE000
        d.sprites.count = 1;
    }
    // Stores big-endian, high byte first, to match what the readers below expect.
    void word(std::uint32_t byte, std::uint16_t value) {
        vram[byte] = static_cast<std::uint8_t>(value >> 8);
        vram[byte + 1] = static_cast<std::uint8_t>(value);
    }
    // Reads from any buffer, so it can check either the descriptor that comes back or the scene's
    // own RAM.
    std::uint16_t word(const std::uint8_t* ram, std::uint32_t byte) const {
        return static_cast<std::uint16_t>(ram[byte] << 8 | ram[byte + 1]);
    }
    // High word first, at the lower address.
    void longWord(std::uint32_t byte, std::uint32_t value) {
        word(byte, static_cast<std::uint16_t>(value >> 16));
        word(byte + 2, static_cast<std::uint16_t>(value));
    }
    std::uint32_t longWord(const std::uint8_t* ram, std::uint32_t byte) const {
        return std::uint32_t{word(ram, byte)} << 16 | word(ram, byte + 2);
    }
    // One frame: the positions given, the descriptor to render answered.
    hardware::PresentationDescriptor frame(std::uint16_t scrollX, std::uint32_t rozStartX, std::uint16_t spriteX) {
        d.layer[0].scrollX = scrollX;
        d.roz.startX = rozStartX;
        word(0xE000 + 4, static_cast<std::uint16_t>(0x0200 | spriteX));  // size bits above the position
        // The returned descriptor may point at a copy of video RAM holding the blended values;
        // history is updated by the call.
        return smoothPresentation(history, d);
    }
};

TEST(MotionSmoothing, MovesOfTwoAreShownHalfwayAndOthersAsTheyAre) {
    SmoothingScene scene;
    hardware::PresentationDescriptor r = scene.frame(100, 0x1000, 50);
    // The first frame has nothing to blend against.
    EXPECT_EQ(r.layer[0].scrollX, 100);  // no history yet
    struct Step {
        std::uint16_t scrollX;
        std::uint32_t rozStartX;
        std::uint16_t spriteX;
        std::uint16_t shownScrollX;
        std::uint32_t shownRozStartX;
        std::uint16_t shownSpriteX;
    };
    // Each halfway value is the midpoint between the previous raw value and the current one. So
    // 102 to 104 shows 103, not a step from the 101 that was shown, because the history keeps raw
    // values. For the rotation start, 0x1000 to 0x1200 shows 0x1100.
    const Step steps[] = {
        {102, 0x1200, 52, 101, 0x1100, 51},  // +2 pixels, +512: halfway
        {104, 0x1400, 54, 103, 0x1300, 53},  // a steady scroll by 2 is always one behind
        {108, 0x1500, 58, 108, 0x1500, 58},  // +4 and +256: as they are
        {106, 0x1300, 56, 107, 0x1400, 57},  // -2 and -512: halfway
        {106, 0x1300, 56, 106, 0x1300, 56},  // still
    };
    for (const Step& s : steps) {
        r = scene.frame(s.scrollX, s.rozStartX, s.spriteX);
        EXPECT_EQ(r.layer[0].scrollX, s.shownScrollX) << s.scrollX;
        EXPECT_EQ(r.roz.startX, s.shownRozStartX) << s.scrollX;
        EXPECT_EQ(scene.word(r.videoRam, 0xE000 + 4), 0x0200 | s.shownSpriteX) << s.scrollX;
        // The blended sprite word is only in the returned video RAM; the scene's own bytes keep
        // the raw position.
        EXPECT_EQ(scene.word(scene.vram.data(), 0xE000 + 4), 0x0200 | s.spriteX);  // the machine's own is untouched
    }
    // A change of the display window starts over: no blend.
    scene.d.displayWindow = {0, 256, 0, 240};
    r = scene.frame(108, 0x1500, 58);
    EXPECT_EQ(r.layer[0].scrollX, 108);
    // A layer switched off in between is not blended either.
    scene.d.layer[0].enabled = false;
    scene.frame(110, 0x1500, 58);
    scene.d.layer[0].enabled = true;
    r = scene.frame(112, 0x1500, 58);
    EXPECT_EQ(r.layer[0].scrollX, 112);
}

// Every position that smoothing blends, one at a time: set to a value, then
// moved by one step (2, or 512 for the rotation layer's starts), it is shown
// halfway; moved by two steps it is shown as it is.
TEST(MotionSmoothing, EveryBlendedPosition) {
    using hardware::PresentationDescriptor;
    constexpr std::uint32_t kLineX = 0x1000;  // line-scroll table registers: bytes x4
    constexpr std::uint32_t kLineY = 0x1400;
    constexpr std::uint32_t kStartX = 0x3000;  // rotation line tables: words
    constexpr std::uint32_t kStartY = 0x3800;
    constexpr std::uint32_t kSprite = 0xE000;  // sprite table bytes (tableBase 0x7000 words)
    struct Case {
        const char* what;
        void (*prepare)(SmoothingScene&);
        void (*set)(SmoothingScene&, std::uint32_t);
        std::uint32_t (*shown)(const SmoothingScene&, const PresentationDescriptor&);
        std::uint32_t step;
    };
    // Cases that need no set-up beyond the scene's defaults.
    auto noSetUp = [](SmoothingScene&) {};
    const Case cases[] = {
        {"layer 0 scroll X", noSetUp, [](SmoothingScene& s, std::uint32_t v) { s.d.layer[0].scrollX = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t { return r.layer[0].scrollX; }, 2},
        {"layer 1 scroll Y", [](SmoothingScene& s) { s.d.layer[1].enabled = true; },
         [](SmoothingScene& s, std::uint32_t v) { s.d.layer[1].scrollY = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t { return r.layer[1].scrollY; }, 2},
        {"layer 2 scroll X", [](SmoothingScene& s) { s.d.layer[2].enabled = true; },
         [](SmoothingScene& s, std::uint32_t v) { s.d.layer[2].scrollX = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t { return r.layer[2].scrollX; }, 2},
        {"line X scroll, first line of the window",
         [](SmoothingScene& s) {
             s.d.layer[0].flags = 0x4100;
             s.d.layer[0].lineScrollXTable = kLineX;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.word(kLineX * 4 + 2 * 16, v & 0xFFFF); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kLineX * 4 + 2 * 16);
         },
         2},
        {"line X scroll, last line of the window",
         [](SmoothingScene& s) {
             s.d.layer[0].flags = 0x4100;
             s.d.layer[0].lineScrollXTable = kLineX;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.word(kLineX * 4 + 2 * 223, v & 0xFFFF); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kLineX * 4 + 2 * 223);
         },
         2},
        {"line X scroll, one entry for the whole layer",
         [](SmoothingScene& s) {
             s.d.layer[1].enabled = true;
             // With flags 0x4000 only the entry at the table's start is used for the whole layer.
             s.d.layer[1].flags = 0x4000;
             s.d.layer[1].lineScrollXTable = kLineX;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.word(kLineX * 4, v & 0xFFFF); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kLineX * 4);
         },
         2},
        {"line Y scroll",
         [](SmoothingScene& s) {
             s.d.layer[2].enabled = true;
             s.d.layer[2].flags = 0x0800;
             s.d.layer[2].lineScrollYTable = kLineY;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.word(kLineY * 4 + 2 * 100, v & 0xFFFF); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kLineY * 4 + 2 * 100);
         },
         2},
        {"sprite word 0", noSetUp, [](SmoothingScene& s, std::uint32_t v) { s.word(kSprite, 0x0400 | (v & 0x1FF)); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kSprite) & 0x1FF;
         },
         2},
        {"sprite word 4", noSetUp,
         [](SmoothingScene& s, std::uint32_t v) { s.word(kSprite + 4, 0x0200 | (v & 0x1FF)); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) -> std::uint32_t {
             return s.word(r.videoRam, kSprite + 4) & 0x1FF;
         },
         2},
        {"rotation start X", noSetUp, [](SmoothingScene& s, std::uint32_t v) { s.d.roz.startX = v; },
         [](const SmoothingScene&, const PresentationDescriptor& r) { return r.roz.startX; }, 512},
        {"rotation start Y", noSetUp, [](SmoothingScene& s, std::uint32_t v) { s.d.roz.startY = v; },
         [](const SmoothingScene&, const PresentationDescriptor& r) { return r.roz.startY; }, 512},
        {"rotation line start X",
         [](SmoothingScene& s) {
             s.d.roz.flags = 0x4000;
             s.d.roz.lineStartXTable = kStartX;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.longWord(kStartX * 2 + 4 * 16, v); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) {
             return s.longWord(r.videoRam, kStartX * 2 + 4 * 16);
         },
         512},
        {"rotation line start Y",
         [](SmoothingScene& s) {
             s.d.roz.flags = 0x8000;
             s.d.roz.lineStartYTable = kStartY;
         },
         [](SmoothingScene& s, std::uint32_t v) { s.longWord(kStartY * 2 + 4 * 223, v); },
         [](const SmoothingScene& s, const PresentationDescriptor& r) {
             return s.longWord(r.videoRam, kStartY * 2 + 4 * 223);
         },
         512},
        {"window word 0x1D4",
         [](SmoothingScene& s) {
             s.d.window.enabled = true;
             // The other window words are set non-zero and held fixed, so only the probed word
             // moves.
             s.d.window.words = {0x0900, 0x0010, 0, 0x0040};
         },
         [](SmoothingScene& s, std::uint32_t v) { s.d.window.words[2] = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t { return r.window.words[2]; }, 2},
        {"window word 0x1D6",
         [](SmoothingScene& s) {
             s.d.window.enabled = true;
             s.d.window.words = {0x0900, 0x0010, 0x0020, 0};
         },
         [](SmoothingScene& s, std::uint32_t v) { s.d.window.words[3] = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t { return r.window.words[3]; }, 2},
        {"second window word 0x1DC",
         [](SmoothingScene& s) {
             s.d.secondWindow.enabled = true;
             s.d.secondWindow.words = {0x0100, 0x0010, 0, 0x0040};
         },
         [](SmoothingScene& s, std::uint32_t v) { s.d.secondWindow.words[2] = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t {
             return r.secondWindow.words[2];
         },
         2},
        {"second window word 0x1DE",
         [](SmoothingScene& s) {
             s.d.secondWindow.enabled = true;
             s.d.secondWindow.words = {0x0100, 0x0010, 0x0020, 0};
         },
         [](SmoothingScene& s, std::uint32_t v) { s.d.secondWindow.words[3] = v & 0xFFFF; },
         [](const SmoothingScene&, const PresentationDescriptor& r) -> std::uint32_t {
             return r.secondWindow.words[3];
         },
         2},
    };
    for (const Case& c : cases) {
        SmoothingScene scene;
        scene.d.displayWindow = {0, 256, 16, 224};
        c.prepare(scene);
        // 80 for a step of 2 and 20,480 for a step of 512. For step 2 the sequence 80, 82, 86 must
        // show 81 and then 86. For step 512 it is 20,480, 20,992, 22,016, shown as 20,736 and then
        // 22,016.
        const std::uint32_t base = c.step * 40;
        c.set(scene, base);
        smoothPresentation(scene.history, scene.d);
        c.set(scene, base + c.step);
        EXPECT_EQ(c.shown(scene, smoothPresentation(scene.history, scene.d)), base + c.step / 2) << c.what;
        c.set(scene, base + 3 * c.step);
        EXPECT_EQ(c.shown(scene, smoothPresentation(scene.history, scene.d)), base + 3 * c.step) << c.what;
    }
}

// A position that moved by one step is shown as it is when anything that
// says what the position means changed with it: the old value may belong to
// another layer set-up, table or sprite.
TEST(MotionSmoothing, NoBlendWhereWhatThePositionMeansChanged) {
    using hardware::PresentationDescriptor;
    using Scene = SmoothingScene;
    constexpr std::uint32_t kStartX = 0x3000;  // rotation line tables, words; a second table 0x400 words on
    constexpr std::uint32_t kStartY = 0x3800;
    struct Probe {
        void (*set)(Scene&, std::uint32_t);
        std::uint32_t (*shown)(const Scene&, const PresentationDescriptor&);
        std::uint32_t step;
    };
    // Each probe sets a position, reads what is shown and gives the size of one step, like the
    // cases of EveryBlendedPosition.
    const Probe scrollX{[](Scene& s, std::uint32_t v) { s.d.layer[0].scrollX = v & 0xFFFF; },
                        [](const Scene&, const PresentationDescriptor& r) -> std::uint32_t { return r.layer[0].scrollX; },
                        2};
    const Probe rozStartX{[](Scene& s, std::uint32_t v) { s.d.roz.startX = v; },
                          [](const Scene&, const PresentationDescriptor& r) { return r.roz.startX; }, 512};
    // Written at both tables, read at the one in use.
    const Probe rozLineX{[](Scene& s, std::uint32_t v) {
                             for (std::uint32_t t : {kStartX, kStartX + 0x400}) s.longWord(t * 2 + 4 * 16, v);
                         },
                         [](const Scene& s, const PresentationDescriptor& r) {
                             return s.longWord(r.videoRam, s.d.roz.lineStartXTable * 2 + 4 * 16);
                         },
                         512};
    const Probe rozLineY{[](Scene& s, std::uint32_t v) {
                             for (std::uint32_t t : {kStartY, kStartY + 0x400}) s.longWord(t * 2 + 4 * 16, v);
                         },
                         [](const Scene& s, const PresentationDescriptor& r) {
                             return s.longWord(r.videoRam, s.d.roz.lineStartYTable * 2 + 4 * 16);
                         },
                         512};
    // Sprite 0's X at both sprite tables (bytes 0xE000 and 0xF000), read at the one in use.
    const Probe spriteX{[](Scene& s, std::uint32_t v) {
                            for (std::uint32_t at : {0xE000u, 0xF000u}) s.word(at + 4, 0x0200 | (v & 0x1FF));
                        },
                        [](const Scene& s, const PresentationDescriptor& r) -> std::uint32_t {
                            return s.word(r.videoRam, s.d.sprites.tableBase * 2 + 4) & 0x1FF;
                        },
                        2};
    const Probe windowX{[](Scene& s, std::uint32_t v) { s.d.window.words[2] = v & 0xFFFF; },
                        [](const Scene&, const PresentationDescriptor& r) -> std::uint32_t { return r.window.words[2]; },
                        2};
    // The probe is held by reference; the probes above outlive the table.
    struct Case {
        const char* what;
        const Probe& probe;
        void (*change)(Scene&);
    };
    // Each change is made in the same frame as the one-step move, to a field other than the probed
    // position.
    const Case cases[] = {
        {"display control", scrollX, [](Scene& s) { s.d.displayControl = 1; }},
        {"rotation bitmap select", scrollX, [](Scene& s) { s.d.rozBitmapSelect = 1; }},
        {"layer depth mode", scrollX, [](Scene& s) { s.d.layerDepthMode = 1; }},
        {"layer control", scrollX, [](Scene& s) { s.d.layer[0].control = 1; }},
        {"layer flags", scrollX, [](Scene& s) { s.d.layer[0].flags = 1; }},
        {"layer bank", scrollX, [](Scene& s) { s.d.layer[0].bank = 1; }},
        {"layer map", scrollX, [](Scene& s) { s.d.layer[0].mapBase = 0x100; }},
        {"layer line X table", scrollX, [](Scene& s) { s.d.layer[0].lineScrollXTable = 0x1000; }},
        {"layer line Y table", scrollX, [](Scene& s) { s.d.layer[0].lineScrollYTable = 0x1000; }},
        {"rotation control", rozStartX, [](Scene& s) { s.d.roz.control = 1; }},
        {"rotation flags", rozStartX, [](Scene& s) { s.d.roz.flags = 1; }},
        {"rotation map", rozStartX, [](Scene& s) { s.d.roz.mapBase = 0x100; }},
        {"rotation bank", rozStartX, [](Scene& s) { s.d.roz.bank = 1; }},
        {"rotation line X table", rozLineX, [](Scene& s) { s.d.roz.lineStartXTable = kStartX + 0x400; }},
        {"rotation line Y table", rozLineY, [](Scene& s) { s.d.roz.lineStartYTable = kStartY + 0x400; }},
        {"sprite depth", spriteX, [](Scene& s) { s.d.sprites.eightBit = true; }},
        {"sprite table", spriteX, [](Scene& s) { s.d.sprites.tableBase = 0x7800; }},
        {"sprite count", spriteX, [](Scene& s) { s.d.sprites.count = 2; }},
        {"sprite word 2", spriteX, [](Scene& s) { s.word(0xE000 + 2, 1); }},
        {"sprite word 6", spriteX, [](Scene& s) { s.word(0xE000 + 6, 1); }},
        {"sprite word 0 above the position", spriteX, [](Scene& s) { s.word(0xE000, 0x0400); }},
        {"window register 0x1D0", windowX, [](Scene& s) { s.d.window.words[0] = 0x0901; }},
        {"window register 0x1D2", windowX, [](Scene& s) { s.d.window.words[1] = 0x0011; }},
    };
    for (const Case& c : cases) {
        // 80 for a step of 2 and 20,480 for 512. An unchanged scroll X going 80 to 82 shows 81;
        // with the change it shows 82.
        const std::uint32_t base = c.probe.step * 40;
        // Unchanged, the move is shown halfway; changed, as it is.
        for (const bool changed : {false, true}) {
            Scene scene;
            scene.d.roz.flags = 0xC000;  // both line start tables in use
            scene.d.roz.lineStartXTable = kStartX;
            scene.d.roz.lineStartYTable = kStartY;
            // The window is enabled with fixed words so that the window probe has a blendable
            // position; its word 2 is then set by the probe.
            scene.d.window.enabled = true;
            scene.d.window.words = {0x0900, 0x0010, 0, 0x0040};
            c.probe.set(scene, base);
            smoothPresentation(scene.history, scene.d);
            c.probe.set(scene, base + c.probe.step);
            if (changed) c.change(scene);
            EXPECT_EQ(c.probe.shown(scene, smoothPresentation(scene.history, scene.d)),
                      changed ? base + c.probe.step : base + c.probe.step / 2)
                << c.what << (changed ? ", changed" : "");
        }
    }
}

// A frame smoothing cannot take (its video RAM is not the whole 128 KiB)
// is shown as it is and ends the history: the next move of two is not
// blended against the frame before it.
TEST(MotionSmoothing, AFrameThatCannotBeSmoothedEndsTheHistory) {
    SmoothingScene scene;
    scene.frame(100, 0x1000, 50);
    // One word short of the size smoothing accepts.
    scene.d.videoRamSize = kVideoRamCopyBytes - 2;
    const hardware::PresentationDescriptor refused = scene.frame(101, 0x1000, 50);
    // The refused frame comes back pointing at the scene's own RAM, with its values unblended.
    EXPECT_EQ(refused.videoRam, scene.vram.data());
    EXPECT_EQ(refused.layer[0].scrollX, 101);
    EXPECT_FALSE(scene.history.previousValid);
    scene.d.videoRamSize = kVideoRamCopyBytes;
    EXPECT_EQ(scene.frame(102, 0x1000, 50).layer[0].scrollX, 102);  // two on from the first frame, not blended
}

// Table entries outside the lines of the display window stay as they are.
TEST(MotionSmoothing, LineTablesOnlyInsideTheWindow) {
    SmoothingScene scene;
    scene.d.displayWindow = {0, 256, 16, 224};
    scene.d.layer[0].flags = 0x4900;  // per-line X and Y scroll
    scene.d.layer[0].lineScrollXTable = 0x1000;
    scene.d.layer[0].lineScrollYTable = 0x1400;
    const std::uint32_t entries[] = {0x4000 + 2 * 15, 0x4000 + 2 * 224, 0x5000 + 2 * 15, 0x5000 + 2 * 224};
    for (std::uint32_t at : entries) scene.word(at, 100);
    smoothPresentation(scene.history, scene.d);
    for (std::uint32_t at : entries) scene.word(at, 102);
    const hardware::PresentationDescriptor r = smoothPresentation(scene.history, scene.d);
    // A move of 2 from 100 would show 101 if it were blended, so 102 shows these entries were left
    // alone.
    for (std::uint32_t at : entries) EXPECT_EQ(scene.word(r.videoRam, at), 102) << std::hex << at;
}

}  // namespace
}  // namespace qira::shell
