// The ZIP reader's own contract: opening and its checks, ZIP64 detection,
// entry statistics and names, local-header validation and streamed
// extraction.

#include "media/zip/ZipArchive.h"

#include "ZipBuilder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using qira::test::buildZip;
using qira::test::Bytes;
using qira::test::deflated;
using qira::test::directory;
using qira::test::stored;
using qira::test::ZipEnd;
using qira::test::ZipFields;
using qira::test::withEdit;
using qira::test::ZipMember;
using qira::zip::ZipArchive;
using qira::zip::ZipEntryStat;

// Builds test data from romImage and ANDs every byte with mask; the 0x0F mask used by most callers
// leaves only sixteen distinct byte values, while the default 0xFF keeps the bytes as they are.
Bytes pattern(std::size_t size, std::uint8_t mask = 0xFF) {
    Bytes data = qira::test::romImage(size, 0, 0, 7);
    for (auto& b : data) {
        b &= mask;
    }
    return data;
}


// One row of the open test: a label printed on failure, the archive bytes, whether open must
// succeed and what isZip64 must then report.
struct OpenCase {
    const char* what;
    Bytes archive;
    bool opens;
    bool zip64;
};

TEST(ZipArchive, OpenChecksTheEndRecordAndEveryCentralHeader) {
    const std::vector<ZipMember> one = {deflated("a.bin", pattern(300, 0x0F))};
    Bytes badSignature = buildZip(one);
    // With a default end record of 22 bytes, a 46-byte fixed central header and the 5-byte name
    // "a.bin", size - 22 - 46 - 5 lands on the first byte of the only central header. Flipping it
    // breaks that signature while the end record stays intact.
    badSignature[badSignature.size() - 22 - 46 - 5] ^= 0xFF;  // the central header's signature
    // Each ZipEnd below changes one end-record field from buildZip's default, so each failing row
    // isolates a single check.
    ZipEnd trailing;
    trailing.trailing = Bytes(100, 0xEE);
    trailing.comment = "comment";
    ZipEnd multiDisk;
    multiDisk.disk = 1;
    ZipEnd countsDiffer;
    countsDiffer.entriesHere = 2;
    ZipEnd offsetPastEnd;
    offsetPastEnd.centralOffset = 0x10000;
    ZipEnd sizeTooSmall;
    // 45 is one byte short of the fixed central header length, so the declared directory cannot
    // hold even one header.
    sizeTooSmall.centralSize = 45;
    ZipEnd locator;
    locator.zip64Locator = true;
    ZipEnd saturated;
    saturated.zip64Locator = true;
    saturated.entries = 0xFFFF;
    saturated.entriesHere = 0xFFFF;
    // Same saturated 0xFFFF counts but without a locator; the table expects open to refuse this.
    ZipEnd saturatedNoLocator = saturated;
    saturatedNoLocator.zip64Locator = false;
    // An extra field with id 1 and an 8-byte body of zeros; the table expects it alone to make
    // isZip64 true, while the unrelated field in the last row does not.
    const Bytes zip64Extra = {0x01, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};

    // Every row is opened in a fresh ZipArchive. A failed open must leave isOpen false and isZip64
    // false.
    const std::vector<OpenCase> cases = {
        {"plain", buildZip(one), true, false},
        {"empty archive", buildZip({}), true, false},
        {"comment and trailing bytes", buildZip(one, trailing), true, false},
        {"no end record", Bytes(100, 0), false, false},
        {"shorter than an end record", Bytes(21, 0), false, false},
        {"several disks", buildZip(one, multiDisk), false, false},
        {"counts disagree", buildZip(one, countsDiffer), false, false},
        {"directory past the end", buildZip(one, offsetPastEnd), false, false},
        {"directory smaller than its headers", buildZip(one, sizeTooSmall), false, false},
        {"central signature", badSignature, false, false},
        {"stored sizes differ",
         buildZip({withEdit(stored("a.bin", pattern(64)), [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = 63; })}),
         false, false},
        // Opens: the policy refuses it by its compression ratio.
        {"bytes from nothing",
         buildZip({withEdit(deflated("a.bin", pattern(64)), [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = 0; })}),
         true, false},
        {"data runs into the directory",
         buildZip({withEdit(stored("a.bin", pattern(64)),
                          [](ZipFields& c, ZipFields&, Bytes&) { c.compSize = c.uncompSize = 5000; })}),
         false, false},
        {"entry on another disk",
         buildZip({withEdit(stored("a.bin", pattern(64)), [](ZipFields& c, ZipFields&, Bytes&) { c.diskStart = 3; })}),
         false, false},
        {"ZIP64 locator", buildZip(one, locator), true, true},
        {"ZIP64 directory only", buildZip(one, saturated), true, true},
        {"saturated counts without a locator", buildZip(one, saturatedNoLocator), false, false},
        {"ZIP64 extra field",
         buildZip({withEdit(stored("a.bin", pattern(64)),
                          [&](ZipFields& c, ZipFields&, Bytes&) { c.extra = zip64Extra; })}),
         true, true},
        {"other extra field",
         buildZip({withEdit(stored("a.bin", pattern(64)),
                          [](ZipFields& c, ZipFields&, Bytes&) { c.extra = {0x55, 0x54, 0x01, 0x00, 0x07}; })}),
         true, false},
    };
    // The label streamed after each EXPECT names the failing row, since all rows share one loop.
    for (const OpenCase& c : cases) {
        ZipArchive archive;
        EXPECT_EQ(archive.open(c.archive.data(), c.archive.size()), c.opens) << c.what;
        EXPECT_EQ(archive.isOpen(), c.opens) << c.what;
        EXPECT_EQ(archive.isZip64(), c.zip64) << c.what;
    }
    // Although one member was built, the expected entry count is zero. This shows the saturated
    // 16-bit counts are not taken as 65535 entries when the ZIP64 path is used.
    ZipArchive zip64Only;
    const Bytes bytes = buildZip(one, saturated);
    ASSERT_TRUE(zip64Only.open(bytes.data(), bytes.size()));
    EXPECT_EQ(zip64Only.entryCount(), 0u);
}

// stat reports isDirectory, isEncrypted and isSupported, judged from the entry's name, flag bits
// and method.
TEST(ZipArchive, StatisticsTellDirectoriesEncryptionAndSupport) {
    struct Row {
        ZipMember member;
        bool directory, encrypted, supported;
    };
    // Builds a stored member with the same flag bits and method in both headers. Changing only one
    // header would instead test the local-header comparison.
    auto flags = [](std::uint16_t bits, std::uint16_t method) {
        return withEdit(stored("f.bin", pattern(16)), [=](ZipFields& c, ZipFields& l, Bytes&) {
            c.flags = l.flags = bits;
            c.method = l.method = method;
        });
    };
    // The rows expect a name ending in a slash to count as a directory. Flag 0x0001 or 0x0040
    // marks an entry encrypted and unsupported, and 0x0020 makes it unsupported without
    // encryption. Flag 0x0800 changes neither, and method 12 is unsupported.
    const std::vector<Row> rows = {
        {stored("f.bin", pattern(16)), false, false, true},
        {deflated("f.bin", pattern(16)), false, false, true},
        {stored("d/", {}), true, false, true},
        {directory("d"), true, false, true},
        {flags(0x0001, 0), false, true, false},
        {flags(0x0040, 0), false, true, false},
        {flags(0x0020, 0), false, false, false},
        {flags(0x0800, 0), false, false, true},
        {flags(0, 12), false, false, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Bytes bytes = buildZip({rows[i].member});
        ZipArchive archive;
        ASSERT_TRUE(archive.open(bytes.data(), bytes.size())) << i;
        ZipEntryStat entry;
        ASSERT_TRUE(archive.stat(0, entry)) << i;
        EXPECT_EQ(entry.isDirectory, rows[i].directory) << i;
        EXPECT_EQ(entry.isEncrypted, rows[i].encrypted) << i;
        EXPECT_EQ(entry.isSupported, rows[i].supported) << i;
        // The archive holds one entry, so index 1 is out of range and stat must fail.
        EXPECT_FALSE(archive.stat(1, entry));
    }
}

TEST(ZipArchive, EntryNamesAreRawBytesWithTheirLength) {
    // The explicit length keeps the embedded NUL, giving a 13-byte name that a C-string
    // constructor would cut at "Dir/Na".
    const std::string raw("Dir/Na\0me.bin", 13);
    const Bytes bytes = buildZip({stored(raw, pattern(16))});
    ZipArchive archive;
    ASSERT_TRUE(archive.open(bytes.data(), bytes.size()));
    // With no buffer, entryName returns the length it needs: 13 name bytes plus a terminator,
    // which gives 14.
    EXPECT_EQ(archive.entryName(0, nullptr, 0), 14u);
    char name[20];
    EXPECT_EQ(archive.entryName(0, name, sizeof name), 14u);
    EXPECT_EQ(std::string(name, 13), raw);
    // A 4-byte buffer receives "Dir" and a terminator, and the return is the 4 bytes written
    // rather than the 14 needed.
    EXPECT_EQ(archive.entryName(0, name, 4), 4u);
    EXPECT_EQ(std::string(name), "Dir");
    // An out-of-range index yields 0.
    EXPECT_EQ(archive.entryName(1, name, sizeof name), 0u);
}

TEST(ZipArchive, LocalHeadersAreCheckedAgainstTheCentralDirectory) {
    struct Row {
        const char* what;
        ZipMember member;
        bool valid;
    };
    // Edits only the local header of a deflated member, so any mismatch comes from that header
    // alone.
    auto local = [](std::function<void(ZipFields&)> change) {
        return withEdit(deflated("a.bin", pattern(200, 0x0F)),
                      [=](ZipFields&, ZipFields& l, Bytes&) { change(l); });
    };
    ZipMember descriptor = deflated("a.bin", pattern(200, 0x0F));
    descriptor.dataDescriptor = true;
    // Zeroes the local CRC and sizes. The data-descriptor flag must let validateHeaders accept
    // this, because such values then follow the data.
    descriptor.edit = [](ZipFields&, ZipFields& l, Bytes&) { l.crc = l.compSize = l.uncompSize = 0; };
    // An extra field that differs is tolerated. Name, name length, method, CRC and either size
    // must match the central directory.
    const std::vector<Row> rows = {
        {"matching", deflated("a.bin", pattern(200, 0x0F)), true},
        {"extra field only in the local header", local([](ZipFields& l) { l.extra = {1, 2, 0, 0}; }), true},
        {"name", local([](ZipFields& l) { l.name = "b.bin"; }), false},
        {"name length", local([](ZipFields& l) { l.name = "a.bin2"; }), false},
        {"method", local([](ZipFields& l) { l.method = 0; }), false},
        {"crc", local([](ZipFields& l) { l.crc ^= 1; }), false},
        {"compressed size", local([](ZipFields& l) { l.compSize += 1; }), false},
        {"uncompressed size", local([](ZipFields& l) { l.uncompSize += 1; }), false},
        {"zero sizes behind a data descriptor", descriptor, true},
    };
    for (const Row& row : rows) {
        const Bytes bytes = buildZip({row.member});
        ZipArchive archive;
        ASSERT_TRUE(archive.open(bytes.data(), bytes.size())) << row.what;
        EXPECT_EQ(archive.validateHeaders(0), row.valid) << row.what;
    }
    // A local header whose offset is wrong points at no signature.
    ZipMember moved = deflated("a.bin", pattern(200, 0x0F));
    // Points the central directory four bytes into the first local header. open still succeeds,
    // but validateHeaders and openMember both refuse the entry.
    moved.localOffset = 4;
    const Bytes bytes = buildZip({moved});
    ZipArchive archive;
    ASSERT_TRUE(archive.open(bytes.data(), bytes.size()));
    EXPECT_FALSE(archive.validateHeaders(0));
    EXPECT_EQ(archive.openMember(0), nullptr);
}

// One extraction case: the bytes a read loop should collect and whether finish must report
// success.
struct ExtractRow {
    const char* what;
    ZipMember member;
    std::size_t expectBytes;  // what reading the declared size plus one gives
    bool finishes;
};

TEST(ZipArchive, StreamsReportTheEndTheSizeAndTheCrc) {
    const Bytes data = pattern(70000, 0x0F);
    const Bytes small = pattern(1000, 0x0F);
    // Applies the change to the central fields and the payload, then copies the central fields
    // into the local header. The headers therefore agree, and only the data disagrees with them.
    auto change = [](ZipMember m, std::function<void(ZipFields&, Bytes&)> f) {
        return withEdit(std::move(m), [=](ZipFields& c, ZipFields& l, Bytes& p) {
            f(c, p);
            l = c;
        });
    };
    const std::vector<ExtractRow> rows = {
        {"stored", stored("a", data), data.size(), true},
        {"deflated", deflated("a", data), data.size(), true},
        {"empty", stored("a", {}), 0, true},
        {"altered stored byte", change(stored("a", data), [](ZipFields&, Bytes& p) { p[500] ^= 1; }), data.size(),
         false},
        {"wrong central crc", change(deflated("a", small), [](ZipFields& c, Bytes&) { c.crc ^= 0x80; }),
         small.size(), false},
        {"deflate cut short",
         change(deflated("a", data),
                [](ZipFields& c, Bytes& p) {
                    p.resize(p.size() / 2);
                    c.compSize = static_cast<std::uint32_t>(p.size());
                }),
         0, false},
        {"corrupt block",
         change(deflated("a", small), [](ZipFields&, Bytes& p) { p[0] = 0xFF; }), 0, false},
        {"more output than declared",
         change(deflated("a", small), [](ZipFields& c, Bytes&) { c.uncompSize -= 10; }), small.size() - 9, false},
        {"less output than declared",
         change(deflated("a", small), [](ZipFields& c, Bytes&) { c.uncompSize += 10; }), small.size(), false},
        {"bytes after the deflate stream",
         change(deflated("a", small),
                [](ZipFields& c, Bytes& p) {
                    p.insert(p.end(), {1, 2, 3});
                    c.compSize += 3;
                }),
         small.size(), false},
    };
    // Each member is opened, read to a short answer, then finished. The contents are compared only
    // when the stream must finish cleanly.
    for (const ExtractRow& row : rows) {
        const Bytes bytes = buildZip({row.member});
        ZipArchive archive;
        ASSERT_TRUE(archive.open(bytes.data(), bytes.size())) << row.what;
        ZipEntryStat entry;
        ASSERT_TRUE(archive.stat(0, entry));
        auto stream = archive.openMember(0);
        ASSERT_NE(stream, nullptr) << row.what;
        // Read the declared size in pieces, then ask for one byte more; a
        // stream that cannot go on answers short instead of waiting.
        Bytes out(entry.uncompSize + 1);
        std::size_t got = 0;
        for (;;) {
            // Once the buffer is full, want becomes 0. The loop then stops without calling read
            // with a zero length.
            const std::size_t want = std::min<std::size_t>(4096, out.size() - got);
            const std::size_t n = want == 0 ? 0 : stream->read(out.data() + got, want);
            got += n;
            if (n == 0) {
                break;
            }
        }
        // For rows expecting 0 bytes without finishing, the exact amount depends on where decoding
        // stops. Only "fewer than the member's bytes" is required there.
        if (row.expectBytes != 0 || row.finishes) {
            EXPECT_EQ(got, row.expectBytes) << row.what;
        } else {
            EXPECT_LT(got, row.member.data.size()) << row.what;
        }
        EXPECT_EQ(stream->finish(), row.finishes) << row.what;
        if (row.finishes) {
            // On success the first uncompSize bytes must equal the original data. The extra slot
            // at the end is not compared.
            EXPECT_TRUE(std::equal(row.member.data.begin(), row.member.data.end(), out.begin())) << row.what;
        }
    }
}

// Fixtures from real archivers pin the entry count plus the first entry's method and flags. The
// encrypted one must refuse to open its member.
TEST(ZipArchive, ReadsArchivesMadeByRealTools) {
    struct Row {
        const char* file;
        std::uint32_t entries;
        std::uint16_t firstMethod;
        std::uint16_t firstFlags;
        bool extracts;
    };
    const std::vector<Row> rows = {
        {"zip-cartridge.zip", 2, 8, 0x0000, true},
        {"zip-supracan.zip", 3, 0, 0x0000, true},
        {"zip-streamed.zip", 1, 8, 0x0008, true},
        {"zip-encrypted.zip", 1, 8, 0x0009, false},
        {"python-split.zip", 2, 8, 0x0000, true},
        {"python-umc6650.zip", 1, 0, 0x0000, true},
    };
    for (const Row& row : rows) {
        // ZORV_MEDIA_FIXTURES is the fixture directory supplied at build time.
        const Bytes bytes = qira::test::readFileBytes(std::string(ZORV_MEDIA_FIXTURES) + "/" + row.file);
        ZipArchive archive;
        ASSERT_TRUE(archive.open(bytes.data(), bytes.size())) << row.file;
        EXPECT_FALSE(archive.isZip64()) << row.file;
        ASSERT_EQ(archive.entryCount(), row.entries) << row.file;
        ZipEntryStat first;
        ASSERT_TRUE(archive.stat(0, first));
        EXPECT_EQ(first.method, row.firstMethod) << row.file;
        EXPECT_EQ(first.bitFlag, row.firstFlags) << row.file;
        for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
            ZipEntryStat entry;
            ASSERT_TRUE(archive.stat(i, entry));
            // Local headers must validate only in archives that extract. The encrypted fixture may
            // fail here.
            EXPECT_TRUE(archive.validateHeaders(i) || !row.extracts) << row.file;
            auto stream = archive.openMember(i);
            if (!row.extracts) {
                EXPECT_EQ(stream, nullptr) << row.file;
                continue;
            }
            ASSERT_NE(stream, nullptr) << row.file;
            Bytes out(entry.uncompSize + 1);
            // A single read with room for one extra byte must return exactly the declared size.
            // Streaming output therefore never exceeds what stat reports.
            EXPECT_EQ(stream->read(out.data(), out.size()), entry.uncompSize) << row.file;
            EXPECT_TRUE(stream->finish()) << row.file;
        }
    }
}

}  // namespace

namespace {

// Damaged archives: every operation answers without reading outside the
// archive or writing outside the caller's buffer (the sanitizer build checks).
TEST(ZipArchive, DamagedArchivesStayInsideTheirBytes) {
    // Two files in different methods plus a directory give the mutations several header kinds to
    // land in.
    const Bytes original = buildZip({deflated("a/b.bin", pattern(3000, 0x0F)), stored("c.bin", pattern(500)),
                                     directory("d/")});
    // A fixed seed makes the linear congruential sequence, and so every corrupted archive, the
    // same on each run. A failing round can therefore be repeated.
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = original;
        // One to four bytes are overwritten at random offsets with values from the generator's
        // higher bits.
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i) {
            bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next() >> 8);
        }
        if (round % 7 == 0) {
            // Every seventh round also truncates, possibly to zero bytes, which exercises missing
            // end records and cut directories.
            bytes.resize(next() % bytes.size());
        }
        ZipArchive archive;
        // Archives that fail to open are skipped. Only opened ones reach stat, entryName,
        // validateHeaders and the stream calls.
        if (!archive.open(bytes.data(), bytes.size())) {
            continue;
        }
        ++opened;
        for (std::uint32_t i = 0; i < archive.entryCount(); ++i) {
            ZipEntryStat entry;
            // Any index below entryCount must be answerable by stat, even in a damaged archive.
            ASSERT_TRUE(archive.stat(i, entry));
            char name[300];
            archive.entryName(i, name, sizeof name);
            archive.validateHeaders(i);
            auto stream = archive.openMember(i);
            if (stream) {
                // A stream ends with its input: deflate makes at most 1,032
                // bytes of each byte, a stored member gives its own bytes.
                Bytes out(std::min<std::uint64_t>(entry.uncompSize, 1u << 20) + 1);
                std::uint64_t total = 0;
                while (const std::size_t n = stream->read(out.data(), out.size())) {
                    total += n;
                    ASSERT_LE(total, 1'032 * bytes.size()) << "round " << round;
                }
                // The result of finish is ignored here. The round only checks that finish
                // completes inside the bytes.
                stream->finish();
            }
        }
    }
    // Requires that more than 100 of the 3000 rounds opened, so the per-entry checks actually ran
    // on many damaged archives.
    EXPECT_GT(opened, 100);
}

}  // namespace
