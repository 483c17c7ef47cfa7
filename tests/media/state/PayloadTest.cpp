// The runtime-state payload and file on states of the running busy
// cartridge: byte-exact round trips, the decoder's edge cases, and one
// table of corrupted files and payloads, each refused with its code while
// the live machine stays byte-for-byte as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MemoryMediaHost.h"
#include "StateRig.h"
#include "machine/video/Um6618Registers.h"
#include "media/Bytes.h"
#include "media/state/RuntimeStateFile.h"
#include "media/state/RuntimeStatePayload.h"
#include "media/state/SectionCodecs.h"

namespace {

using namespace qira;
using namespace qira::state;

// The 32-byte game identity that buildRuntimeStateFile writes at file bytes 16 to 47 and that the
// file checks expect back; changing any of those bytes, as the "game" row and the "another game"
// corruption do, gives the other-game code.
constexpr GameId kGame{0x5A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                       16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Stores the low width bytes of value little-endian at byte at. The bytes.at call throws
// std::out_of_range when the last byte to write lies past the end, so a wrong table offset fails
// the test instead of writing beyond the buffer.
void putLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width) {
    bytes.at(at + static_cast<std::size_t>(width) - 1);  // inside the payload
    storeLittleEndian(bytes.data() + at, value, static_cast<unsigned>(width));
}

// Reads width bytes little-endian from byte at, with the same bounds check as putLe; Edit::Add
// pairs the two to add to a field in place.
std::uint64_t getLe(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
    bytes.at(at + static_cast<std::size_t>(width) - 1);
    return loadLittleEndian(bytes.data() + at, static_cast<unsigned>(width));
}

// A machine in full flight with its payload, captured at a frame start.
class BusyPayload : public ::testing::Test {
protected:
    // Runs once for the whole suite. Twelve frames put the machine in mid-game, then roundTrip
    // captures its payload into payload_. offsets_ holds the start of each of the eleven sections
    // plus the payload end, so section i spans offsets_[i] to offsets_[i + 1]. A failed ASSERT
    // here only leaves this function early.
    static void SetUpTestSuite() {
        machine_ = test::bootBusySession().release();
        ASSERT_NE(machine_, nullptr);
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(test::runFrame(*machine_));
        auto snapshot = test::roundTrip(*machine_, &payload_);
        ASSERT_TRUE(snapshot);
        offsets_ = test::sectionOffsets(*snapshot);
        ASSERT_EQ(offsets_[11], payload_.size());
    }
    // machine_ owns what bootBusySession released, so it is deleted here by hand.
    static void TearDownTestSuite() {
        delete machine_;
        machine_ = nullptr;
    }

    // Shared by every test in the suite; tests that restore into it must leave it as captured,
    // which the corruption test checks after each row.
    static session::MachineSession* machine_;
    static std::vector<std::uint8_t> payload_;
    static std::array<std::size_t, 12> offsets_;
};

session::MachineSession* BusyPayload::machine_ = nullptr;
std::vector<std::uint8_t> BusyPayload::payload_;
std::array<std::size_t, 12> BusyPayload::offsets_;

// Decoding and re-encoding must give the identical byte vector, so no field is lost or normalised
// on the way through the snapshot.
TEST_F(BusyPayload, DecodedSnapshotEncodesToTheSameBytes) {
    DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload_.data(), payload_.size());
    ASSERT_EQ(decoded.code, 0);
    const RuntimeStateBytes again = encodeRuntimeStatePayload(*decoded.snapshot);
    ASSERT_EQ(again.code, 0);
    EXPECT_TRUE(again.bytes == payload_);
    // The fixed part of the layout: 912,543 bytes without options, samples
    // or events, plus what this state holds of them.
    const std::size_t optional = 8 * (decoded.snapshot->um6619.nextExpiry.has_value() +
                                      decoded.snapshot->scheduler.nextSoundEdge.has_value() +
                                      decoded.snapshot->scheduler.firstSoundCpuEdge.has_value() +
                                      decoded.snapshot->scheduler.lastSoundCpuEdge.has_value()) +
                                 12 * decoded.snapshot->soundCpu.lastOperationValid +
                                 2 * decoded.snapshot->audio.samples.size() +
                                 28 * decoded.snapshot->events.entries.size() +
                                 9 * (decoded.snapshot->scheduler.lineRequests[0].has_value() +
                                      decoded.snapshot->scheduler.lineRequests[1].has_value());
    // 912,543 is the 8-byte frame plus the eleven fixed section lengths checked below: 296,195 +
    // 614,447 + 34 + 1,471 + 51 + 43 + 23 + 71 + 144 + 3 + 53 = 912,535.
    EXPECT_EQ(payload_.size(), 912'543 + optional);
}

// Section starts come from offsets_: timing is section 7, scheduler 10, audio 4. At scheduler + 18
// sits the presence byte in front of the 8-byte next sound edge at + 19. A presence byte must be 0
// or 1, so 2 is malformed. The two 7-byte cases show the magic is judged first: the same short
// length gives bad magic once byte 0 is 'X'.
TEST_F(BusyPayload, DecoderEdgeCases) {
    const std::size_t timing = offsets_[7];
    const std::size_t scheduler = offsets_[10];
    const std::size_t audio = offsets_[4];
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::uint8_t code;
    };
    const std::vector<Case> cases = {
        {"7 bytes starting with the magic", [](auto& p) { p.resize(7); }, kPayloadMalformed},
        {"7 bytes without the magic", [](auto& p) { p.resize(7); p[0] = 'X'; }, kPayloadBadMagic},
        {"reserved word 1", [](auto& p) { putLe(p, 6, 1, 2); }, kPayloadBadReserved},
        {"video timing version 4", [&](auto& p) { putLe(p, timing, 4, 2); }, kPayloadBadVersion},
        {"one byte left over", [](auto& p) { p.push_back(0); }, kPayloadMalformed},
        {"scheduler presence byte 2", [&](auto& p) { p[scheduler + 18] = 2; }, kPayloadMalformed},
        {"131,073 audio samples", [&](auto& p) { putLe(p, audio + 47, 131'073, 4); }, kPayloadInconsistent},
        {"empty", [](auto& p) { p.clear(); }, kPayloadMalformed},
    };
    // Each case edits a fresh copy, so the edits never compound, and a refusal must never come
    // with a snapshot.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = payload_;
        c.change(bytes);
        const DecodedRuntimeState decoded = decodeRuntimeStatePayload(bytes.data(), bytes.size());
        EXPECT_EQ(decoded.code, c.code) << c.name;
        EXPECT_FALSE(decoded.snapshot) << c.name;
    }
}

// Rebuilds the payload with the timing section written in an older layout. Version 1 holds 59
// field bytes, version 2 adds the 2-byte settleLines, and version 3 adds 8 more, giving the 71
// bytes (2 + 59 + 2 + 8) listed below.
TEST_F(BusyPayload, OlderVideoTimingSectionsAreCompleted) {
    DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload_.data(), payload_.size());
    ASSERT_EQ(decoded.code, 0);
    const hardware::VideoTimingState saved = decoded.snapshot->videoTiming;
    // The same state as a version-2 section (no rasterTicks) and as a
    // version-1 section (no settleLines either).
    for (const std::uint16_t version : {2, 1}) {
        // The payload up to the timing section; the older section and everything from section 8
        // onward follow it.
        std::vector<std::uint8_t> bytes(payload_.begin(), payload_.begin() + offsets_[7]);
        StateWriter section;
        section.u16(version);
        // Copies the 59 bytes after the current section's version word, which are laid out as in
        // version 1.
        StateReader body(payload_.data() + offsets_[7] + 2, 59);  // the version-1 fields
        std::vector<std::uint8_t> fields(59);
        body.raw(fields.data(), fields.size());
        section.raw(fields.data(), fields.size());
        if (version == 2) section.u16(saved.settleLines);
        bytes.insert(bytes.end(), section.bytes().begin(), section.bytes().end());
        bytes.insert(bytes.end(), payload_.begin() + offsets_[8], payload_.end());
        const DecodedRuntimeState older = decodeRuntimeStatePayload(bytes.data(), bytes.size());
        ASSERT_EQ(older.code, 0) << version;
        hardware::VideoTimingState expected = saved;
        // Version 1 carries no settleLines, so the decoder must fill in 0.
        if (version == 1) expected.settleLines = 0;
        if (saved.rasterArmed == 0) {
            expected.rasterTicks = 0;
        } else {
            const std::uint64_t lines = (saved.rasterLine + 262u - saved.line) % 262u;
            expected.rasterTicks = (lines == 0 ? 262 : lines) * std::uint64_t{saved.timing[0]} * saved.timing[7] -
                                   saved.tickInLine;
        }
        EXPECT_EQ(older.snapshot->videoTiming.rasterTicks, expected.rasterTicks) << version;
        EXPECT_EQ(older.snapshot->videoTiming.settleLines, expected.settleLines) << version;
        // Whatever the stored version, the decoded record carries the current section version.
        EXPECT_EQ(older.snapshot->videoTiming.version, kVideoTimingSectionVersion);
    }
}

// Each case breaks one field of a valid decoded snapshot and expects the encoder to return the
// code with no bytes at all. Its undo then puts the field back, so the next case starts from a
// valid snapshot.
TEST_F(BusyPayload, EncoderRefusesWhatTheDecoderWouldRefuse) {
    DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload_.data(), payload_.size());
    ASSERT_EQ(decoded.code, 0);
    MachineSnapshot& s = *decoded.snapshot;
    struct Case {
        const char* name;
        std::function<void(MachineSnapshot&)> change;
        std::function<void(MachineSnapshot&)> undo;
        std::uint8_t code;
    };
    // The original values are saved before the loop, because the undo lambdas capture them by
    // reference.
    const std::uint8_t mask = s.interruptMask;
    const std::uint8_t dirty = s.bus->sramDirty;
    const std::uint16_t cpuVersion = s.cpu.version;
    const std::uint32_t rate = s.audio.inputRate;
    // "no video record" has an empty undo and must stay last: once the video record is reset, any
    // later case would also lack it.
    const std::vector<Case> cases = {
        {"interrupt mask bit 0", [](auto& x) { x.interruptMask |= 1; }, [&](auto& x) { x.interruptMask = mask; },
         kPayloadInconsistent},
        {"SRAM-dirty byte 2", [](auto& x) { x.bus->sramDirty = 2; }, [&](auto& x) { x.bus->sramDirty = dirty; },
         kPayloadInconsistent},
        {"68000 record version 2", [](auto& x) { x.cpu.version = 2; }, [&](auto& x) { x.cpu.version = cpuVersion; },
         kPayloadBadVersion},
        {"audio rate the stream refuses", [](auto& x) { x.audio.inputRate = 44'100; },
         [&](auto& x) { x.audio.inputRate = rate; }, kPayloadInconsistent},
        {"no video record", [](auto& x) { x.video.reset(); }, [](auto&) {}, kPayloadInconsistent},
    };
    for (const Case& c : cases) {
        c.change(s);
        const RuntimeStateBytes encoded = encodeRuntimeStatePayload(s);
        EXPECT_EQ(encoded.code, c.code) << c.name;
        EXPECT_FALSE(encoded.hasBytes) << c.name;
        EXPECT_TRUE(encoded.bytes.empty()) << c.name;
        c.undo(s);
    }
}

// The rotation/zoom fields among the UM6618 block's decoded fields, in the
// wire order of the state format: control, flags, start X (register 0x186,
// then 0x184), start Y (0x18A, then 0x188), then the four steps, each
// little-endian. They follow the section's version (2 bytes), sound RAM,
// work RAM, SRAM, the timer (34), the 65C02 cycle counter (8), the DMA
// channels (24), the block's version (2), its 256 registers and the first
// 27 bytes of decoded fields (the DMA, sprite table and sprite format).
TEST(StatePayload, RotationZoomFieldsLieInTheirWireOrder) {
    // Uses its own machine, not the suite's, so these register writes cannot change payload_ or
    // machine_. Each write must return 0.
    auto machine = test::bootBusySession();
    ASSERT_TRUE(machine);
    const std::pair<std::uint32_t, std::uint16_t> writes[] = {
        {0x180, 0x4001}, {0x182, 0x4002}, {0x184, 0x0012}, {0x186, 0x3456}, {0x188, 0x00FE},
        {0x18A, 0xDCBA}, {0x18C, 0x0100}, {0x18E, 0xFF80}, {0x190, 0x0040}, {0x192, 0x8000},
    };
    for (const auto& [offset, value] : writes) ASSERT_EQ(hardware::writeUm6618Word(machine->bus.video, offset, value), 0);
    const std::vector<std::uint8_t> payload = test::capturePayload(*machine);
    ASSERT_FALSE(payload.empty());
    // 8 frame bytes, then the offsets listed above; 512 is the 256 registers at 2 bytes each. The
    // total is 164,457. Without the frame the offset inside section 0 is 163,908 up to the block's
    // version, which is where the "UM6618 block version 2" corruption writes.
    const std::size_t at = 8 + 2 + 65'536 + 65'536 + 32'768 + 34 + 8 + 24 + 2 + 512 + 27;
    const std::vector<std::uint8_t> expected = {
        0x01, 0x40, 0x02, 0x40,              // control, flags
        0x56, 0x34, 0x12, 0x00,              // start X: 0x3456, then 0x0012
        0xBA, 0xDC, 0xFE, 0x00,              // start Y: 0xDCBA, then 0x00FE
        0x00, 0x01, 0x80, 0xFF, 0x40, 0x00, 0x00, 0x80,  // steps XX, XY, YX, YY
    };
    // Checked first, so a short payload fails cleanly instead of the slice below running past the
    // end.
    ASSERT_GE(payload.size(), at + expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin() + static_cast<long>(at),
                                        payload.begin() + static_cast<long>(at + expected.size())),
              expected);
}

// Where a corruption lands: the file (header and sealed payload as they
// are), the payload frame, or a section of the payload (then resealed).
// The frame and the eleven sections in wire order, each with the version
// it is written with and its length: the fixed lengths written out, the
// variable parts counted in the decoded snapshot.
TEST_F(BusyPayload, SectionsHaveTheirVersionsAndLengths) {
    // The frame is the magic "QIMS", version 1 at byte 4 and a zero reserved word at byte 6. The
    // eleven sections follow from byte 8.
    ASSERT_GE(payload_.size(), 8u);
    EXPECT_EQ(std::string(payload_.begin(), payload_.begin() + 4), "QIMS");
    EXPECT_EQ(getLe(payload_, 4, 2), 1u);
    EXPECT_EQ(getLe(payload_, 6, 2), 0u);
    const DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload_.data(), payload_.size());
    ASSERT_TRUE(decoded.snapshot);
    const MachineSnapshot& s = *decoded.snapshot;
    const auto present = [](const auto& optional) -> std::size_t { return optional.has_value() ? 1 : 0; };
    struct Section {
        const char* name;
        std::uint16_t version;
        std::size_t length;
    };
    const Section sections[] = {
        {"memory and bus", 1, 296'195},
        {"video output", 1, 614'447},
        {"sound bus", 1, 34},
        {"UM6619", 1, 1'471 + 8 * present(s.um6619.nextExpiry)},
        {"audio stream", 1, 51 + 2 * s.audio.samples.size()},
        {"65C02", 1, 43 + 12 * std::size_t{s.soundCpu.lastOperationValid}},
        {"pending events", 1, 23 + 28 * s.events.entries.size()},
        {"video timing", 3, 71},
        {"68000", 1, 144},
        {"interrupt mask", 1, 3},
        {"scheduler", 1,
         53 + 8 * (present(s.scheduler.nextSoundEdge) + present(s.scheduler.firstSoundCpuEdge) +
                   present(s.scheduler.lastSoundCpuEdge)) +
             9 * (present(s.scheduler.lineRequests[0]) + present(s.scheduler.lineRequests[1]))},
    };
    // Walks the sections by their stated lengths and reads each version word at its start. Ending
    // exactly at payload_.size() proves both the order and every length.
    std::size_t at = 8;
    for (const Section& section : sections) {
        ASSERT_LE(at + 2, payload_.size()) << section.name;
        EXPECT_EQ(getLe(payload_, at, 2), section.version) << section.name;
        at += section.length;
    }
    EXPECT_EQ(at, payload_.size());
    // Makes sure the audio length term was exercised; with no queued samples, a wrong factor of 2
    // would go unseen.
    EXPECT_GT(s.audio.samples.size(), 0u) << "queued sound counts in the length";
}

// The file image: the header's fields at their offsets, the digest over
// the whole file with its own bytes zero, the payload after 96 bytes.
TEST_F(BusyPayload, FileHeaderFieldsLieAtTheirOffsets) {
    // Header layout, as checked below: 8-byte magic with its NUL, version 1 at byte 8, header size
    // 96 at 10, 4-byte flags at 12, game 16–47, SHA-256 digest 48–79, payload length at 80, 8
    // reserved bytes at 88, and the payload from 96 on.
    test::MemoryMediaHost host;
    const RuntimeStateBytes built = buildRuntimeStateFile(host, kGame, payload_);
    ASSERT_TRUE(built.hasBytes);
    std::vector<std::uint8_t> file = built.bytes;
    ASSERT_EQ(file.size(), 96 + payload_.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), std::string("QIRARTS\0", 8));
    EXPECT_EQ(getLe(file, 8, 2), 1u);
    EXPECT_EQ(getLe(file, 10, 2), 96u);
    EXPECT_EQ(getLe(file, 12, 4), 0u);
    EXPECT_TRUE(std::equal(kGame.begin(), kGame.end(), file.begin() + 16));
    EXPECT_EQ(getLe(file, 80, 8), payload_.size());
    EXPECT_EQ(getLe(file, 88, 8), 0u);
    EXPECT_TRUE(std::equal(payload_.begin(), payload_.end(), file.begin() + 96));
    // The digest covers the whole file with its own 32 bytes zeroed, so it is recomputed over a
    // copy with those bytes cleared.
    const std::vector<std::uint8_t> digest(file.begin() + 48, file.begin() + 80);
    std::fill(file.begin() + 48, file.begin() + 80, std::uint8_t{0});
    const Sha256Digest expected = test::referenceSha256(file);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), digest.begin()));
}

// The reader's checks with their codes and messages, and the file size
// window of 97 to 16,777,312 bytes at its four edges.
TEST_F(BusyPayload, FileChecksAnswerTheirCodesAndMessages) {
    // Each row adds 1 to a single byte. Every such byte is also covered by the digest, yet each
    // row gets its own code, not the digest code. So those checks, including the payload length,
    // come before the digest check.
    test::MemoryMediaHost host;
    const std::vector<std::uint8_t> good = buildRuntimeStateFile(host, kGame, payload_).bytes;
    ASSERT_FALSE(good.empty());
    struct Row {
        const char* name;
        std::size_t offset;
        std::uint8_t add;
        std::uint8_t code;
        const wchar_t* message;
    };
    const Row rows[] = {
        {"magic", 3, 1, 6, L"The runtime-state magic is not recognized."},
        {"version", 9, 1, 7, L"The runtime-state version is not supported."},
        {"header size", 10, 1, 8, L"The runtime-state header size is invalid."},
        {"flags", 15, 1, 9, L"The runtime state uses unsupported flags or reserved fields."},
        {"reserved", 88, 1, 9, L"The runtime state uses unsupported flags or reserved fields."},
        {"game", 47, 1, 10, L"The runtime state belongs to a different normalized ROM."},
        {"digest", 48, 1, 11, L"The runtime-state integrity check failed."},
        {"payload length", 80, 1, 2, L"The runtime-state payload size is inconsistent with the file."},
    };
    for (const Row& row : rows) {
        std::vector<std::uint8_t> file = good;
        file[row.offset] = static_cast<std::uint8_t>(file[row.offset] + row.add);
        const RuntimeStateBytes checked = checkRuntimeStateFile(host, std::move(file), kGame);
        EXPECT_EQ(checked.code, row.code) << row.name;
        EXPECT_EQ(checked.message, row.message) << row.name;
    }

    // The path is only a key in the in-memory host. 16,777,312 is 96 header bytes plus 16,777,216
    // payload bytes.
    const std::wstring path = L"C:\\Zorv\\save\\state.rts";
    const std::wstring outside = L"The binary file size is outside the accepted range.";
    for (const std::size_t size : {std::size_t{96}, std::size_t{97}, std::size_t{16'777'312}, std::size_t{16'777'313}}) {
        host.files[path] = std::vector<std::uint8_t>(size, 0);
        const RuntimeStateBytes read = readRuntimeStateFile(host, path, kGame);
        // Only sizes outside the window must give code 5. The all-zero files inside it fail some
        // later check, which this test does not pin down.
        const bool inside = size >= 97 && size <= 16'777'312;
        EXPECT_EQ(read.code == 5, !inside) << size;
        if (!inside) {
            EXPECT_EQ(read.message, outside) << size;
        }
    }
    // With the file gone, the read fails on opening, code 12, before any size check.
    host.files.erase(path);
    const RuntimeStateBytes missing = readRuntimeStateFile(host, path, kGame);
    EXPECT_EQ(missing.code, 12);
    EXPECT_EQ(missing.message, L"The binary file could not be opened for reading.");
}

// Section markers below zero, so a section value of 0 or more indexes offsets_ directly.
constexpr int kFile = -2;
constexpr int kFrame = -1;

// The step expected to refuse the state: the file check, the payload decoder, or the restore into
// the live machine.
enum class Stage { File, Payload, Restore };

// Set and Add write width bytes at the offset. Truncate cuts the vector at the offset. Append adds
// one zero byte at the end whatever the offset.
enum class Edit { Set, Add, Truncate, Append };

// offset counts from the start of the chosen region, or from its end when negative. For a section,
// the region runs from offsets_[section] to offsets_[section + 1], so −1 is its last byte. width
// is ignored by Truncate and Append.
struct Corruption {
    const char* name;
    int section;        // kFile, kFrame or 0-10
    long offset;        // from the start, or from the end when negative
    int width;
    std::uint64_t value;
    Edit edit;
    Stage stage;
    std::uint8_t code;
};

// The first row adds 0 and changes nothing, so the state must restore. File rows edit the built
// file and so break its seal. Frame and section rows edit the payload before it is sealed, so they
// pass the file check and reach the decoder. Restore rows decode cleanly and must be refused only
// by the restore.
const Corruption kCorruptions[] = {
    {"none: restores", 0, 0, 1, 0, Edit::Add, Stage::Restore, kRestored},
    {"file of 96 bytes", kFile, 96, 0, 0, Edit::Truncate, Stage::File, kStateFileSizeOutOfRange},
    {"file magic", kFile, 0, 1, 'X', Edit::Set, Stage::File, kStateFileBadMagic},
    {"file version 2", kFile, 8, 2, 2, Edit::Set, Stage::File, kStateFileBadVersion},
    {"header size 95", kFile, 10, 2, 95, Edit::Set, Stage::File, kStateFileBadHeaderSize},
    {"flag bit", kFile, 12, 4, 0x100, Edit::Set, Stage::File, kStateFileBadFlags},
    {"reserved header byte", kFile, 95, 1, 1, Edit::Set, Stage::File, kStateFileBadFlags},
    {"payload length + 1", kFile, 80, 8, 1, Edit::Add, Stage::File, kStateFilePayloadSize},
    {"another game", kFile, 31, 1, 1, Edit::Add, Stage::File, kStateFileOtherGame},
    {"digest byte", kFile, 60, 1, 1, Edit::Add, Stage::File, kStateFileDigestMismatch},
    {"payload byte", kFile, 96 + 5000, 1, 1, Edit::Add, Stage::File, kStateFileDigestMismatch},
    {"payload magic", kFrame, 1, 1, 'X', Edit::Set, Stage::Payload, kPayloadBadMagic},
    {"payload version 2", kFrame, 4, 2, 2, Edit::Set, Stage::Payload, kPayloadBadVersion},
    {"payload reserved word", kFrame, 6, 2, 1, Edit::Set, Stage::Payload, kPayloadBadReserved},
    {"payload one byte short", kFrame, -1, 0, 0, Edit::Truncate, Stage::Payload, kPayloadMalformed},
    {"payload one byte extra", kFrame, 0, 0, 0, Edit::Append, Stage::Payload, kPayloadMalformed},
    {"bus version 2", 0, 0, 2, 2, Edit::Set, Stage::Payload, kPayloadBadVersion},
    {"UM6618 block version 2", 0, 163'908, 2, 2, Edit::Set, Stage::Payload, kPayloadBadVersion},
    {"SRAM-dirty byte 2", 0, -1, 1, 2, Edit::Set, Stage::Payload, kPayloadMalformed},
    {"UMC6650 index 0x80", 0, -13, 1, 0x80, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"cartridge above 4 MiB", 0, -11, 4, 0x400001, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"interrupt enable unlike the timer's copy", 0, -5, 1, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"video version 2", 1, 0, 2, 2, Edit::Set, Stage::Payload, kPayloadBadVersion},
    {"video frame-open byte 2", 1, -3, 1, 2, Edit::Set, Stage::Payload, kPayloadMalformed},
    {"video feature flags 256", 1, -11, 4, 256, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"video rectangle unlike the timing's", 1, -45, 2, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"sound bus status bit 0", 2, 25, 1, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"UM6619 copy of 0x15", 3, -6, 1, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"audio input rate", 4, 2, 4, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"65C02 program 263", 5, -17, 2, 263, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"65C02 not valid", 5, -1, 1, 0, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"65,537 pending events", 6, 19, 4, 65'537, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"video timing version 4", 7, 0, 2, 4, Edit::Set, Stage::Payload, kPayloadBadVersion},
    {"video timing state 9", 7, 58, 1, 9, Edit::Set, Stage::Payload, kPayloadInconsistent},
    {"68000 status register bit 5", 8, 106, 2, 0x20, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"interrupt mask bit 0", 9, 2, 1, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"interrupt mask of level 6 unlike the 68000's level", 9, 2, 1, 0x40, Edit::Set, Stage::Payload,
     kPayloadInconsistent},
    {"scheduler presence byte 2", 10, 18, 1, 2, Edit::Set, Stage::Payload, kPayloadMalformed},
    {"scheduler 68000 cycles + 1", 10, 2, 8, 1, Edit::Add, Stage::Payload, kPayloadInconsistent},
    {"next sound edge one tick late", 10, 19, 8, 1, Edit::Add, Stage::Restore, kRestoreInvalid},
    {"another cartridge size", 0, -11, 4, 8192, Edit::Set, Stage::Restore, kRestoreInvalid},
};

// Works out the absolute byte from the region. For example, "SRAM-dirty byte 2" uses section 0
// with offset −1, so it writes one byte at offsets_[1] − 1.
void apply(std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t end, const Corruption& c) {
    const std::size_t at = c.offset >= 0 ? start + c.offset : end + c.offset;
    switch (c.edit) {
        case Edit::Set: putLe(bytes, at, c.value, c.width); break;
        // Add reads and writes the same width, so "payload length + 1" raises the 8-byte length at
        // file byte 80 by one.
        case Edit::Add: putLe(bytes, at, getLe(bytes, at, c.width) + c.value, c.width); break;
        case Edit::Truncate: bytes.resize(at); break;
        case Edit::Append: bytes.push_back(0); break;
    }
}

// The edit at scheduler + 19 lands on the next sound edge only when its presence byte is set. That
// is why the captured state must hold a next sound edge.
TEST_F(BusyPayload, CorruptedStatesAreRefusedAndTheGameIsUnchanged) {
    test::MemoryMediaHost host;
    const DecodedRuntimeState decoded = decodeRuntimeStatePayload(payload_.data(), payload_.size());
    ASSERT_TRUE(decoded.snapshot && decoded.snapshot->scheduler.nextSoundEdge.has_value())
        << "the sound clock runs at this frame";
    for (const Corruption& c : kCorruptions) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> payload = payload_;
        if (c.section == kFrame) apply(payload, 0, payload.size(), c);
        if (c.section >= 0) apply(payload, offsets_[c.section], offsets_[c.section + 1], c);
        // Section and frame edits are sealed here with a correct digest; file edits are applied
        // afterwards to the sealed image.
        RuntimeStateBytes file = buildRuntimeStateFile(host, kGame, payload);
        ASSERT_TRUE(file.hasBytes);
        if (c.section == kFile) apply(file.bytes, 0, file.bytes.size(), c);

        RuntimeStateBytes checked = checkRuntimeStateFile(host, std::move(file.bytes), kGame);
        if (c.stage == Stage::File) {
            EXPECT_EQ(checked.code, c.code);
            EXPECT_FALSE(checked.hasBytes);
        } else {
            ASSERT_EQ(checked.code, 0);
            DecodedRuntimeState decoded = decodeRuntimeStatePayload(checked.bytes.data(), checked.bytes.size());
            if (c.stage == Stage::Payload) {
                EXPECT_EQ(decoded.code, c.code);
                EXPECT_FALSE(decoded.snapshot);
            } else {
                ASSERT_EQ(decoded.code, 0);
                // validateSnapshot must accept only the unchanged row. restoreSnapshot must then
                // return the row's own code, kRestored or kRestoreInvalid.
                EXPECT_EQ(validateSnapshot(*machine_, *decoded.snapshot), c.code == kRestored);
                EXPECT_EQ(restoreSnapshot(*machine_, *decoded.snapshot), c.code);
            }
        }
        // Every row must leave the live machine byte-for-byte as captured. Refused restores must
        // not touch it, and the one accepted restore writes back the same state. An ASSERT failure
        // in any row ends the whole test.
        EXPECT_TRUE(test::capturePayload(*machine_) == payload_);
    }
}

}  // namespace
