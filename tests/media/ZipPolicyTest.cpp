// The bounded ZIP policy, case by case and grouped by the code each
// rejection gives: the cartridge reader (scan, then extraction of every kept
// file) and the BIOS member reader.

#include "media/ZipPolicy.h"

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

using namespace qira::state;
using qira::test::buildZip;
using qira::test::Bytes;
using qira::test::deflated;
using qira::test::directory;
using qira::test::MemoryMediaHost;
using qira::test::stored;
using qira::test::ZipEnd;
using qira::test::ZipFields;
using qira::test::withEdit;
using qira::test::ZipMember;

// Compressible data, so deflated members stay far below the size and ratio ceilings.
Bytes game(std::size_t size = 0x2000, std::uint32_t seed = 21) {
    return qira::test::compressibleRom(size, seed, 0x0F);
}


// Both headers changed alike.
ZipMember both(ZipMember member, std::function<void(ZipFields&)> change) {
    // Applies one change to both the central and the local header, so they still agree; otherwise
    // the mismatch check (zipError 12) would fire first.
    return withEdit(std::move(member), [=](ZipFields& c, ZipFields& l, Bytes&) {
        change(c);
        change(l);
    });
}

// Deflate blocks that make no output: `count` empty stored blocks of five
// bytes each.
Bytes emptyStoredBlocks(std::size_t count) {
    // Each block follows the deflate format: a header byte 0 (not final, stored), LEN 0x0000, NLEN
    // 0xFFFF. It adds five compressed bytes and no output.
    Bytes blocks;
    for (std::size_t k = 0; k < count; ++k) {
        blocks.insert(blocks.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
    }
    return blocks;
}

// A deflated member of `data` whose stream is `prefix`, then `data`
// deflated.
ZipMember deflatedAfter(std::string name, const Bytes& prefix, const Bytes& data, const Bytes& output) {
    // Payload = prefix + raw deflate of data. The member is made from `output`, which must be what
    // the whole payload inflates to. The edit puts the payload in and sets both headers' compSize
    // to its length.
    Bytes payload = prefix;
    const Bytes stream = qira::test::deflateRaw(data);
    payload.insert(payload.end(), stream.begin(), stream.end());
    ZipMember member = deflated(std::move(name), output);
    member.edit = [payload](ZipFields& central, ZipFields& local, Bytes& bytes) {
        bytes = payload;
        central.compSize = local.compSize = static_cast<std::uint32_t>(payload.size());
    };
    return member;
}

// A deflated member whose stream is some c bytes long and inflates to
// zeros 128 times as long plus `extra`: empty stored blocks pad the front of
// the stream to the exact length.
ZipMember ratioMember(std::string name, std::uint64_t extra) {
    // Tries stream lengths c from 64 up until data of c*128+extra zeros deflates to at most c
    // bytes, with the gap a multiple of 5 that empty blocks fill exactly. With extra 0 the ratio
    // is exactly 128; with extra 1 it is one byte over.
    for (std::size_t c = 64;; ++c) {
        const Bytes data(c * 128 + extra, 0);
        const std::size_t stream = qira::test::deflateRaw(data).size();
        if (stream <= c && (c - stream) % 5 == 0) {
            return deflatedAfter(std::move(name), emptyStoredBlocks((c - stream) / 5), data, data);
        }
    }
}

// A deflated member of 4 MiB of zeros (less up to four bytes) whose stream
// is exactly `size` bytes long: a stored block of 0-4 zeros, then empty
// stored blocks, then the zeros deflated.
ZipMember compressedSizeMember(std::size_t size) {
    // Just under 4 MiB of zeros, so that the up to 4 added output bytes keep the entry within 4
    // MiB.
    const Bytes data(0x400000 - 4, 0);
    const std::size_t padding = size - qira::test::deflateRaw(data).size();
    // One stored block takes padding-5 mod 5 zero bytes, so what is left is a multiple of 5.
    // Padding 12 gives a 2-byte block of 7 bytes, then one 5-byte empty block.
    const std::size_t bytes = (padding - 5) % 5;
    // A stored block header in the deflate format: type byte 0, LEN as bytes,0 little-endian, and
    // NLEN as its complement, ~bytes,0xFF.
    Bytes prefix = {0x00, static_cast<std::uint8_t>(bytes), 0x00, static_cast<std::uint8_t>(~bytes), 0xFF};
    prefix.resize(prefix.size() + bytes, 0);
    const Bytes empty = emptyStoredBlocks((padding - 5 - bytes) / 5);
    prefix.insert(prefix.end(), empty.begin(), empty.end());
    // The stored block's zeros come first in the output, ahead of the deflated data.
    Bytes output(bytes, 0);
    output.insert(output.end(), data.begin(), data.end());
    return deflatedAfter("g.bin", prefix, data, output);
}

// ok only when both the scan and extraction succeed; the failure comes from whichever stage
// stopped.
struct Outcome {
    bool ok = false;
    MediaFailure failure;
    Bytes output;
};

// Scans the archive and extracts every kept file in central-directory order.
Outcome readCartridgeArchive(const Bytes& archiveBytes, MemoryMediaHost& host) {
    Outcome outcome;
    ZipArchiveHandle archive;
    CartridgeZipScan scan;
    if (!scanCartridgeZip(archiveBytes.data(), archiveBytes.size(), archive, scan, outcome.failure)) {
        return outcome;
    }
    outcome.ok = extractCartridgeParts(host, archive, scan.files, scan.total, outcome.output, outcome.failure);
    return outcome;
}

// An archive given as its bytes or as its one member.
struct Archive {
    // Implicit constructors, so a row can give raw bytes or a single member that is wrapped in an
    // archive.
    Archive(Bytes b) : bytes(std::move(b)) {}
    Archive(ZipMember member) : bytes(buildZip({std::move(member)})) {}
    Bytes bytes;
};

struct CartridgeRow {
    const char* what;
    Archive archive;
    std::uint8_t error;
    std::uint8_t zipError;
    const wchar_t* message;
};

// Each row gets a fresh host. On refusal, the item must be the cartridge and nothing may be
// output.
void expectRows(const std::vector<CartridgeRow>& rows) {
    for (const CartridgeRow& row : rows) {
        MemoryMediaHost host;
        const Outcome outcome = readCartridgeArchive(row.archive.bytes, host);
        EXPECT_EQ(outcome.ok, row.zipError == 0) << row.what;
        EXPECT_EQ(outcome.failure.error, row.error) << row.what;
        EXPECT_EQ(outcome.failure.zipError, row.zipError) << row.what;
        if (row.zipError != 0) {
            EXPECT_EQ(outcome.failure.item, kItemCartridge) << row.what;
            EXPECT_EQ(outcome.failure.message, row.message) << row.what;
            EXPECT_TRUE(outcome.output.empty()) << row.what;
        }
    }
}

Bytes zipOf(std::vector<ZipMember> members, const ZipEnd& end = {}) {
    return buildZip(members, end);
}

TEST(ZipPolicy, CartridgeContainerZip64AndCounts) {
    Bytes badCentral = zipOf({deflated("g.bin", game())});
    // The end record is 22 bytes and the central header's fixed part is 46, and "g.bin" adds 5.
    // With no extra field or comment, this offset is the first byte of the central header's
    // signature.
    badCentral[badCentral.size() - 22 - 46 - 5] = 0;
    ZipEnd disks;
    disks.disk = 1;
    ZipEnd locator;
    locator.zip64Locator = true;
    std::vector<ZipMember> many;
    // 33 stored members p0.bin to p32.bin; removing the last leaves 32, the largest count
    // accepted.
    for (int i = 0; i < 33; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%d.bin", i);
        many.push_back(stored(name, Bytes(8, static_cast<std::uint8_t>(i))));
    }
    const Bytes tooMany = zipOf(many);
    many.pop_back();
    const Bytes thirtyTwo = zipOf(many);
    const wchar_t* invalid = L"The ZIP central directory is invalid or uses multiple disks.";
    const wchar_t* count = L"The ZIP entry count is outside the bounded policy.";
    // The archive-wide checks: a non-archive, several disks and a broken central header give
    // zipError 1. A ZIP64 locator or a ZIP64 extra field (header id 1) gives 2. No entries or more
    // than 32 give 3.
    expectRows({
        {"one deflated file", zipOf({deflated("g.bin", game())}), 0, 0, L""},
        {"not an archive", game(), 6, 1, invalid},
        {"several disks", zipOf({deflated("g.bin", game())}, disks), 6, 1, invalid},
        {"central header damaged", badCentral, 6, 1, invalid},
        {"ZIP64 locator", zipOf({deflated("g.bin", game())}, locator), 6, 2,
         L"ZIP64 is not accepted for bounded cartridge containers."},
        {"ZIP64 extra field",
         zipOf({withEdit(deflated("g.bin", game()),
                       [](ZipFields& c, ZipFields&, Bytes&) { c.extra = {1, 0, 0, 0}; })}),
         6, 2, L"ZIP64 is not accepted for bounded cartridge containers."},
        {"no entries", zipOf({}), 6, 3, count},
        {"33 entries", tooMany, 6, 3, count},
        {"32 entries", thirtyTwo, 0, 0, L""},
    });
}

TEST(ZipPolicy, CartridgeFlagsAndMethods) {
    // Sets the same general-purpose flags in both headers.
    auto flags = [](ZipMember m, std::uint16_t bits) { return both(std::move(m), [=](ZipFields& f) { f.flags = bits; }); };
    ZipMember descriptor = deflated("g.bin", game());
    descriptor.dataDescriptor = true;
    const wchar_t* encrypted = L"Encrypted ZIP entries are not accepted.";
    const wchar_t* unsupported = L"A ZIP entry uses an unsupported method or general-purpose flag.";
    // Deflate option bits 1 and 2 and UTF-8 bit 11 (0x0806) pass. Bit 0 or 6 (encryption) gives 6.
    // Bit 5 or 4, a deflate option bit on a stored entry, or method 12 gives 7. A data descriptor
    // gives 8 even when its sizes are right.
    expectRows({
        {"deflate option bits and UTF-8", flags(deflated("g.bin", game()), 0x0806), 0, 0, L""},
        {"stored with UTF-8", flags(stored("g.bin", game()), 0x0800), 0, 0, L""},
        {"encrypted", flags(deflated("g.bin", game()), 0x0001), 6, 6, encrypted},
        {"strong encryption", flags(deflated("g.bin", game()), 0x0040), 6, 6, encrypted},
        {"data descriptor with right sizes", descriptor, 6, 8,
         L"ZIP data descriptors are rejected to avoid ambiguous size headers."},
        {"patch data", flags(deflated("g.bin", game()), 0x0020), 6, 7, unsupported},
        {"enhanced deflate bit", flags(deflated("g.bin", game()), 0x0010), 6, 7, unsupported},
        {"stored with a deflate option bit", flags(stored("g.bin", game()), 0x0002), 6, 7, unsupported},
        {"method 12", both(stored("g.bin", game()), [](ZipFields& f) { f.method = 12; }), 6, 7, unsupported},
        {"symbolic link",
         withEdit(stored("g.bin", game()),
                [](ZipFields& c, ZipFields&, Bytes&) {
                    // Made-by host 3 (Unix), and mode 0xA1FF in the high half of the attributes:
                    // symbolic-link type 0xA000 with permissions 0777.
                    c.versionMadeBy = 0x031E;
                    c.externalAttr = 0xA1FF0000;
                }),
         6, 7, L"ZIP symbolic-link entries are not accepted."},
        {"Unix regular file",
         withEdit(stored("g.bin", game()),
                [](ZipFields& c, ZipFields&, Bytes&) {
                    // Mode 0x81A4 is a Unix regular file (0x8000) with 0644, which is accepted.
                    c.versionMadeBy = 0x031E;
                    c.externalAttr = 0x81A40000;
                }),
         0, 0, L""},
    });
}

TEST(ZipPolicy, CartridgeNames) {
    const wchar_t* unsafe = L"A ZIP entry name is non-canonical or unsafe.";
    const wchar_t* collide = L"ZIP entry names collide after ASCII case folding and normalization.";
    auto named = [](std::string name) { return zipOf({stored(std::move(name), game())}); };
    // 251 + 4 = 255 bytes, the longest accepted name; one more byte is refused.
    const std::string long255 = std::string(251, 'n') + ".bin";
    // Names must be printable ASCII from 0x20 to 0x7E, relative, without backslash, colon, or
    // empty, "." or ".." segments. Attribute 0x10 (the DOS directory bit) on a file counts as
    // unsafe. A directory "g.0/" and a file "G.0" collide as one name.
    expectRows({
        {"255 bytes", named(long255), 0, 0, L""},
        {"256 bytes", named("n" + long255), 6, 4, unsafe},
        {"in a folder", named("Games/Dir/g.bin"), 0, 0, L""},
        {"empty", named(""), 6, 4, unsafe},
        {"leading slash", named("/g.bin"), 6, 4, unsafe},
        {"dot segment", named("a/./g.bin"), 6, 4, unsafe},
        {"dot-dot segment", named("../g.bin"), 6, 4, unsafe},
        {"empty segment", named("a//g.bin"), 6, 4, unsafe},
        {"last segment dot-dot", named("a/.."), 6, 4, unsafe},
        {"backslash", named("a\\g.bin"), 6, 4, unsafe},
        {"colon", named("c:g.bin"), 6, 4, unsafe},
        {"byte above 0x7E", named("g\x7F.bin"), 6, 4, unsafe},
        {"control byte", named("g\x1F.bin"), 6, 4, unsafe},
        {"zero byte inside", named(std::string("g\0.bin", 6)), 6, 4, unsafe},
        {"file marked as directory", zipOf({withEdit(stored("g.bin", game()),
                                                   [](ZipFields& c, ZipFields&, Bytes&) { c.externalAttr = 0x10; })}),
         6, 4, unsafe},
        {"case collision", zipOf({stored("G.BIN", game()), stored("g.bin", game())}), 6, 5, collide},
        {"directory and file of one name", zipOf({directory("g.0/"), stored("G.0", game())}), 6, 5, collide},
    });
}

TEST(ZipPolicy, CartridgeSizesRatioAndPayloads) {
    // 0x400002 zeros deflate small, so only the 4 MiB uncompressed ceiling per entry can refuse
    // them.
    const Bytes zeros(0x400002, 0);
    // Two parts of 0x200000 and 0x200001 bytes are each within 4 MiB but total 0x400001. That is
    // refused by the total rule, zipError 10.
    const Bytes half(0x200000, 0x11);
    const Bytes fourMiB = qira::test::romImage(0x400000, 0x00FF0000, 0x100, 5);
    // 4 MiB passes, and so does a compressed size of exactly 0x410000; one more byte is refused
    // with 9. A ratio of 128 passes and one byte over gives 11. A compSize of 0 with output also
    // gives 11. Payloads start at 8 bytes, an archive with only directories gives 13, and a
    // directory holding bytes gives 7.
    expectRows({
        {"exactly 4 MiB", zipOf({stored("g.bin", fourMiB)}), 0, 0, L""},
        {"entry over 4 MiB", zipOf({deflated("g.bin", zeros)}), 6, 9,
         L"A ZIP entry exceeds the compressed or uncompressed size ceiling."},
        {"total one byte over 4 MiB", zipOf({stored("g.0", half), stored("g.1", Bytes(0x200001, 0x22))}), 6, 10,
         L"The ZIP total uncompressed output exceeds the cartridge ceiling."},
        {"compressed size exactly 0x410000", zipOf({compressedSizeMember(0x410000)}), 0, 0, L""},
        {"compressed size 0x410001", zipOf({compressedSizeMember(0x410001)}), 6, 9,
         L"A ZIP entry exceeds the compressed or uncompressed size ceiling."},
        {"ratio exactly 128", zipOf({ratioMember("g.bin", 0)}), 0, 0, L""},
        {"ratio 128 and one byte", zipOf({ratioMember("g.bin", 1)}), 6, 11,
         L"A ZIP entry exceeds the compression-ratio ceiling."},
        // No compressed bytes for a size above 0: the ratio rule, stored or deflated.
        {"deflated bytes from nothing",
         zipOf({withEdit(deflated("g.bin", game()), [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = 0; })}), 6, 11,
         L"A ZIP entry exceeds the compression-ratio ceiling."},
        {"stored bytes from nothing",
         zipOf({withEdit(stored("g.bin", game()), [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = 0; })}), 6, 11,
         L"A ZIP entry exceeds the compression-ratio ceiling."},
        {"payload of 7 bytes", zipOf({stored("g.bin", Bytes(7, 1))}), 6, 9, L"The ZIP cartridge payload is too small."},
        {"payload of 8 bytes", zipOf({stored("g.bin", Bytes(8, 1))}), 0, 0, L""},
        {"only directories", zipOf({directory("a/"), directory("b/")}), 6, 13,
         L"The ZIP does not contain a cartridge payload."},
        {"directory with bytes", zipOf({stored("a/", {1, 2, 3}), stored("g.bin", game())}), 6, 7,
         L"ZIP directory entries must not carry payload bytes."},
        {"local header differs",
         zipOf({withEdit(deflated("g.bin", game()), [](ZipFields&, ZipFields& l, Bytes&) { l.crc ^= 1; })}), 6, 12,
         L"A ZIP local header does not match its central-directory entry."},
    });
}

TEST(ZipPolicy, CartridgeExtraction) {
    const wchar_t* verification = L"ZIP extraction failed cartridge-part size or CRC verification.";
    const wchar_t* ended = L"ZIP extraction ended before a declared cartridge part size.";
    // Edits the central header and payload, then copies the central header whole into the local
    // one. The headers agree, so each failure comes from the data itself.
    auto payload = [](ZipMember m, std::function<void(ZipFields&, Bytes&)> f) {
        return withEdit(std::move(m), [=](ZipFields& c, ZipFields& l, Bytes& p) {
            f(c, p);
            l = c;
        });
    };
    // Extraction failures give error 7 and zipError 16. A changed byte or trailing bytes fail size
    // or CRC, as does output longer than declared. A truncated stream or a first byte 0xFF, which
    // sets the reserved block type 3, ends early.
    expectRows({
        {"altered stored byte", zipOf({payload(stored("g.bin", game()), [](ZipFields&, Bytes& p) { p[100] ^= 4; })}),
         7, 16, verification},
        {"truncated deflate",
         zipOf({payload(deflated("g.bin", game()),
                        [](ZipFields& c, Bytes& p) {
                            p.resize(p.size() / 2);
                            c.compSize = static_cast<std::uint32_t>(p.size());
                        })}),
         7, 16, ended},
        {"corrupt block", zipOf({payload(deflated("g.bin", game()), [](ZipFields&, Bytes& p) { p[0] = 0xFF; })}), 7,
         16, ended},
        {"output longer than declared",
         zipOf({payload(deflated("g.bin", game()), [](ZipFields& c, Bytes&) { c.uncompSize -= 2; })}), 7, 16,
         verification},
        {"bytes after the deflate stream",
         zipOf({payload(deflated("g.bin", game()),
                        [](ZipFields& c, Bytes& p) {
                            p.push_back(0);
                            c.compSize += 1;
                        })}),
         7, 16, verification},
    });
}

TEST(ZipPolicy, CpuBudgetCoversAllExtractionFromOneArchive) {
    // One part of 0x2000 bytes: the start sample, one before the only read,
    // and the final sample.
    struct Row {
        const char* what;
        std::vector<CpuTimeSample> samples;
        std::uint8_t error, zipError;
        const wchar_t* message;
    };
    // Between samples, a gap of 20,000,000 passes and one of 20,000,001 fails. A sample lower than
    // the start also fails.
    const std::uint64_t t = 1'000'000;
    const wchar_t* exceeded = L"ZIP extraction exceeded the per-archive CPU-time ceiling.";
    const std::vector<Row> rows = {
        {"within", {{t, true}, {t + 5, true}, {t + 20'000'000, true}}, 0, 0, L""},
        {"start unavailable", {{0, false}}, 6, 14, L"The ZIP CPU-time budget could not be initialized."},
        {"sample unavailable", {{t, true}, {0, false}}, 6, 14, L"The ZIP CPU-time budget could not be sampled."},
        {"over before a read", {{t, true}, {t + 20'000'001, true}}, 6, 15, exceeded},
        {"clock went back", {{t, true}, {t - 1, true}}, 6, 15, exceeded},
        {"final unavailable", {{t, true}, {t, true}, {0, false}}, 6, 14,
         L"The ZIP CPU-time budget could not be finalized."},
        {"over at the end", {{t, true}, {t, true}, {t + 20'000'001, true}}, 6, 15, exceeded},
    };
    const Bytes archive = zipOf({deflated("g.bin", game())});
    for (const Row& row : rows) {
        MemoryMediaHost host;
        std::size_t next = 0;
        // Returns the row's samples in order, then unavailable ones.
        host.clock = [&] { return next < row.samples.size() ? row.samples[next++] : CpuTimeSample{0, false}; };
        const Outcome outcome = readCartridgeArchive(archive, host);
        EXPECT_EQ(outcome.ok, row.zipError == 0) << row.what;
        EXPECT_EQ(outcome.failure.error, row.error) << row.what;
        EXPECT_EQ(outcome.failure.zipError, row.zipError) << row.what;
        EXPECT_EQ(outcome.failure.message, row.message) << row.what;
        // Every sample is used and none is left over, so the reader takes exactly start, one
        // before the read, and final.
        EXPECT_EQ(next, row.samples.size()) << row.what;
    }
}

TEST(ZipPolicy, CartridgeReadsInPiecesOf64KiB) {
    // 0x30000 bytes of output are three 64 KiB pieces, each taking its own sample.
    const Bytes big = game(0x30000);
    MemoryMediaHost host;
    int samples = 0;
    // Each sample is one higher than the last, so no budget is ever exceeded and only the count
    // matters.
    host.clock = [&] { return CpuTimeSample{static_cast<std::uint64_t>(++samples), true}; };
    const Outcome outcome = readCartridgeArchive(zipOf({deflated("g.bin", big)}), host);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.output, big);
    EXPECT_EQ(samples, 1 + 3 + 1);  // start, one a 64 KiB read, final
}

// The three BIOS members, made from `seed`.
std::vector<ZipMember> biosMembers() {
    // Distinct seeds and the exact hardware sizes: 4096 for the 68k image and 8192 for each sound
    // image.
    return {
        deflated("internal_68k.bin", game(4096, 31)),
        deflated("internal_6502_1.bin", game(8192, 32)),
        deflated("internal_6502_2.bin", game(8192, 33)),
    };
}

struct BiosRow {
    const char* what;
    Bytes archive;
    std::uint8_t error, item, zipError;
    const wchar_t* message;
};

const std::wstring kBiosZip = L"C:\\bios\\supracan.zip";

TEST(ZipPolicy, BiosArchiveMembers) {
    // with replaces one member, plus adds a fourth, and renamed changes only a member's name.
    auto with = [](std::size_t index, std::function<ZipMember(ZipMember)> change) {
        auto members = biosMembers();
        members[index] = change(members[index]);
        return zipOf(members);
    };
    auto plus = [](ZipMember extra) {
        auto members = biosMembers();
        members.push_back(std::move(extra));
        return zipOf(members);
    };
    auto renamed = [&](std::size_t index, std::string name) {
        return with(index, [=](ZipMember m) {
            m.name = name;
            return m;
        });
    };
    ZipEnd locator;
    locator.zip64Locator = true;
    auto descriptor = biosMembers();
    descriptor[1].dataDescriptor = true;
    auto reordered = biosMembers();
    std::swap(reordered[0], reordered[2]);
    auto two = biosMembers();
    two.pop_back();
    // Names match after case folding in any order. Past the archive-wide checks, each member's
    // refusal carries its own item: the third member's short size gives item 3 and the second's
    // ratio gives item 2. A flipped data byte gives error 7, zipError 16.
    const std::vector<BiosRow> rows = {
        {"upper-case names in another order",
         zipOf({deflated("INTERNAL_6502_2.BIN", game(8192, 33)), deflated("Internal_68k.bin", game(4096, 31)),
                deflated("internal_6502_1.BIN", game(8192, 32))}),
         0, 0, 0, L""},
        {"too short", Bytes(21, 0), 3, 1, 0, L"supracan.zip: The binary file size is outside the accepted range."},
        {"not an archive", Bytes(100, 1), 6, 1, 1, L"supracan.zip: The file is not a valid bounded ZIP archive."},
        {"ZIP64", zipOf(biosMembers(), locator), 6, 1, 2,
         L"supracan.zip: ZIP64 is not accepted for the small fixed BIOS set."},
        {"four entries", plus(stored("readme.txt", Bytes(10, 1))), 6, 1, 3,
         L"supracan.zip: The archive must contain exactly the expected Super A'Can BIOS members."},
        {"two entries", zipOf(two), 6, 1, 3,
         L"supracan.zip: The archive must contain exactly the expected Super A'Can BIOS members."},
        {"a directory", renamed(2, "internal_6502_2.bin/"), 6, 1, 7,
         L"supracan.zip: Directory entries are not part of the fixed Super A'Can BIOS set."},
        {"encrypted", with(1, [&](ZipMember m) { return both(m, [](ZipFields& f) { f.flags = 1; }); }), 6, 1, 6,
         L"supracan.zip: Encrypted entries are not accepted."},
        {"data descriptor", zipOf(descriptor), 6, 1, 8, L"supracan.zip: ZIP data descriptors are not accepted."},
        {"method", with(1, [&](ZipMember m) { return both(m, [](ZipFields& f) { f.method = 14; }); }), 6, 1, 7,
         L"supracan.zip: An entry uses an unsupported method or flag."},
        {"symbolic link",
         with(0,
              [&](ZipMember m) {
                  return withEdit(m, [](ZipFields& c, ZipFields&, Bytes&) {
                      // Made-by host 3 (Unix), with symbolic-link mode 0xA000 in the high half of
                      // the attributes.
                      c.versionMadeBy = 0x0314;
                      c.externalAttr = 0xA0000000;
                  });
              }),
         6, 1, 7, L"supracan.zip: Symbolic-link entries are not accepted."},
        {"unsafe name", renamed(1, "../internal_6502_1.bin"), 6, 1, 4,
         L"supracan.zip: An entry name is non-canonical or unsafe."},
        {"case collision", renamed(1, "INTERNAL_68K.BIN"), 6, 1, 5,
         L"supracan.zip: Entry names collide after case folding."},
        {"member in a folder", renamed(0, "bios/internal_68k.bin"), 6, 1, 13,
         L"supracan.zip: The archive contains a member outside the expected Super A'Can BIOS set."},
        {"stranger", renamed(2, "internal_6502_3.bin"), 6, 1, 13,
         L"supracan.zip: The archive contains a member outside the expected Super A'Can BIOS set."},
        {"short member", with(2, [](ZipMember m) { return deflated(m.name, game(8191, 33)); }), 6, 3, 9,
         L"supracan.zip: A BIOS member does not have its exact hardware size."},
        {"ratio", with(1, [](ZipMember m) { return deflated(m.name, Bytes(8192, 0)); }), 6, 2, 11,
         L"supracan.zip: A BIOS member exceeds the compression-ratio ceiling."},
        {"bytes from nothing",
         with(2, [](ZipMember m) { return withEdit(m, [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = 0; }); }), 6,
         3, 11, L"supracan.zip: A BIOS member exceeds the compression-ratio ceiling."},
        {"local header",
         with(2, [](ZipMember m) { return withEdit(m, [](ZipFields&, ZipFields& l, Bytes&) { l.name.assign(1, 'x'); }); }), 6, 3,
         12, L"supracan.zip: A local header does not match its central-directory entry."},
        {"altered data",
         with(1,
              [](ZipMember m) {
                  // A stored copy, so the flipped byte is in the data itself; the CRC then fails
                  // at extraction.
                  return withEdit(stored(m.name, m.data), [](ZipFields&, ZipFields&, Bytes& p) { p[9] ^= 1; });
              }),
         7, 2, 16, L"supracan.zip: A BIOS member failed its size or CRC check."},
        {"truncated deflate",
         with(2,
              [](ZipMember m) {
                  return withEdit(m, [](ZipFields& c, ZipFields& l, Bytes& p) {
                      p.resize(p.size() / 2);
                      c.compSize = l.compSize = static_cast<std::uint32_t>(p.size());
                  });
              }),
         7, 3, 16, L"supracan.zip: A BIOS member ended before its declared size."},
    };
    for (const BiosRow& row : rows) {
        MemoryMediaHost host;
        host.files[kBiosZip] = row.archive;
        std::vector<BinaryFileResult> members;
        MediaFailure failure;
        // Reads the three names in kSupracanMembers out of the archive.
        const bool ok = readBiosZip(host, kBiosZip, kSupracanMembers, 3, members, failure);
        EXPECT_EQ(ok, row.error == 0) << row.what;
        EXPECT_EQ(failure.error, row.error) << row.what;
        EXPECT_EQ(failure.item, row.item) << row.what;
        EXPECT_EQ(failure.zipError, row.zipError) << row.what;
        EXPECT_EQ(failure.message, row.message) << row.what;
        if (ok) {
            ASSERT_EQ(members.size(), 3u);
            // Members come back in kSupracanMembers order, even when the archive lists them
            // otherwise.
            EXPECT_EQ(members[0].bytes, game(4096, 31));
            EXPECT_EQ(members[1].bytes, game(8192, 32));
            EXPECT_EQ(members[2].bytes, game(8192, 33));
            for (const auto& member : members) {
                EXPECT_EQ(member.path, kBiosZip);
                // Each member keeps the archive's path and the SHA-256 of its own bytes.
                EXPECT_EQ(member.digest, qira::test::referenceSha256(member.bytes));
            }
        }
    }
}

TEST(ZipPolicy, BiosArchiveBudgetAndHash) {
    MemoryMediaHost host;
    host.files[kBiosZip] = zipOf(biosMembers());
    std::vector<BinaryFileResult> members;
    MediaFailure failure;
    std::uint64_t now = 0;
    // Every sample is 10,000,000 past the last, so elapsed time grows with each member read. The
    // ceiling is passed at the third member.
    host.clock = [&] { return CpuTimeSample{now += 10'000'000, true}; };
    EXPECT_FALSE(readBiosZip(host, kBiosZip, kSupracanMembers, 3, members, failure));
    EXPECT_EQ(failure.zipError, kZipBudgetExceeded);
    EXPECT_EQ(failure.item, kItemBiosSound2);
    EXPECT_EQ(failure.message, L"supracan.zip: BIOS ZIP extraction exceeded the CPU-time ceiling.");

    host.clock = nullptr;
    // hashCalls is reset so hashFailFrom counts from this read alone.
    host.hashCalls = 0;
    host.hashFailFrom = 2;  // the archive, the first member, then the second fails
    EXPECT_FALSE(readBiosZip(host, kBiosZip, kSupracanMembers, 3, members, failure));
    EXPECT_EQ(failure.error, kMediaHashFailed);
    EXPECT_EQ(failure.item, kItemBiosSound1);
    EXPECT_EQ(failure.hashError, 3);
    EXPECT_EQ(failure.message, L"supracan.zip: internal_6502_1.bin: Windows SHA-256 hashing failed.");
}

TEST(ZipPolicy, ArchivesFromRealTools) {
    auto fixture = [](const char* name) {
        // The archives were written by ordinary ZIP tools, not by buildZip, and are read from the
        // fixture folder.
        return qira::test::readFileBytes(std::string(ZORV_MEDIA_FIXTURES) + "/" + name);
    };
    MemoryMediaHost host;
    Outcome cartridge = readCartridgeArchive(fixture("zip-cartridge.zip"), host);
    EXPECT_TRUE(cartridge.ok);
    EXPECT_EQ(cartridge.output.size(), 8192u);
    // A streamed archive carries data descriptors and is refused like the built ones. So is an
    // encrypted one.
    EXPECT_EQ(readCartridgeArchive(fixture("zip-streamed.zip"), host).failure.zipError, kZipDataDescriptor);
    EXPECT_EQ(readCartridgeArchive(fixture("zip-encrypted.zip"), host).failure.zipError, kZipEncrypted);

    host.files[kBiosZip] = fixture("zip-supracan.zip");
    host.files[L"C:\\bios\\umc6650.zip"] = fixture("python-umc6650.zip");
    std::vector<BinaryFileResult> members;
    MediaFailure failure;
    EXPECT_TRUE(readBiosZip(host, kBiosZip, kSupracanMembers, 3, members, failure)) << std::string(failure.message.begin(), failure.message.end());
    EXPECT_EQ(members[0].bytes, qira::test::romImage(4096, 0x00FF0000, 0x200, 3));
    EXPECT_TRUE(readBiosZip(host, L"C:\\bios\\umc6650.zip", kUmc6650Members, 1, members, failure));
    // members[0] is now the table, so the second read replaced the vector's contents rather than
    // appending.
    EXPECT_EQ(members[0].bytes, qira::test::romImage(16, 0, 0, 6));
}

}  // namespace
