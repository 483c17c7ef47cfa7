// The cartridge loaders: extensions, raw images, archive payload choice,
// the split cartridge recognised by its parts' sizes and CRC-32, and one
// game identity for every form of one image.

#include "media/Cartridge.h"

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace qira::state;
using qira::test::buildZip;
using qira::test::Bytes;
using qira::test::deflated;
using qira::test::directory;
using qira::test::MemoryMediaHost;
using qira::test::romImage;
using qira::test::stored;
using qira::test::ZipMember;

// Compressible data of the given size with a valid reset vector; the tests below expect its PC to
// be 0x100. The same seed always gives the same bytes, so two calls with equal arguments compare
// equal.
Bytes game(std::size_t size = 0x4000, std::uint32_t seed = 61) {
    return qira::test::compressibleRom(size, seed, 0x3F);
}

// Only the last dot of the last path segment counts, and the result is lower-cased. A name that
// starts with its only dot, such as ".bin", ".", or "..", has no extension. A dot in a folder
// (r.d) is ignored. "game." gives ".".
TEST(Cartridge, ExtensionsAndPartSuffixes) {
    const std::vector<std::pair<std::wstring, std::wstring>> extensions = {
        {L"C:\\roms\\Game.BIN", L".bin"}, {L"C:\\roms\\game.tar.Zip", L".zip"}, {L"C:\\roms\\.bin", L""},
        {L"C:\\roms\\.a.bin", L".bin"},  {L"C:\\roms\\game", L""},           {L"C:\\roms\\", L""},
        {L"C:\\roms\\..", L""},          {L"C:\\roms\\.", L""},              {L"game.", L"."},
        {L"C:\\r.d\\game", L""},
    };
    for (const auto& [path, extension] : extensions) {
        EXPECT_EQ(lowerCaseExtension(path), extension) << std::string(path.begin(), path.end());
    }
    // Only a single digit 0 or 1 after the last dot is a part suffix. "x.2", "x.10", a bare "1"
    // and "x0" give none. Any folder before the name is ignored, and ".1" alone still gives 1.
    const std::vector<std::pair<std::string, std::optional<int>>> suffixes = {
        {"16007.0", 0}, {"a/08007.1", 1}, {"x.2", std::nullopt}, {"x.10", std::nullopt},
        {"x0", std::nullopt}, {".1", 1}, {"1", std::nullopt}, {"x.bin", std::nullopt},
    };
    for (const auto& [name, suffix] : suffixes) {
        EXPECT_EQ(numericPartSuffix(name), suffix) << name;
    }
}

// Expected outcome of loading one raw file; all zeros and an empty message mean success.
struct RawRow {
    const char* what;
    std::wstring path;
    Bytes bytes;
    std::uint8_t error, fileError, romError;
    const wchar_t* message;
};

TEST(Cartridge, RawImages) {
    const wchar_t* noVector = L"The cartridge has no unique valid Super A'Can reset-vector interpretation.";
    // The file-size window (8 bytes up to 4 MiB) is checked before the reset vector. A 9-byte file
    // passes that window but fails normalisation (romError 1), while 0x400002 bytes stop at the
    // window (fileError 6) and never reach the normaliser.
    const std::vector<RawRow> rows = {
        {"upper-case extension", L"C:\\roms\\GAME.BIN", game(), 0, 0, 0, L""},
        {"relative path", L"roms\\game.bin", game(), 1, 0, 0, L"The cartridge path must be absolute."},
        {"other extension", L"C:\\roms\\game.rom", game(), 2, 0, 0,
         L"The raw cartridge loader accepts only .bin images."},
        {"a file named .bin", L"C:\\roms\\.bin", game(), 2, 0, 0, L"The raw cartridge loader accepts only .bin images."},
        {"7 bytes", L"C:\\roms\\game.bin", Bytes(7, 0), 3, 6, 0, L"The binary file size is outside the accepted range."},
        {"9 bytes", L"C:\\roms\\game.bin", game(9), 4, 0, 1, noVector},
        {"no valid vector", L"C:\\roms\\game.bin", Bytes(64, 0), 4, 0, 3, noVector},
        {"over 4 MiB", L"C:\\roms\\game.bin", Bytes(0x400002, 0), 3, 6, 0,
         L"The binary file size is outside the accepted range."},
    };
    for (const RawRow& row : rows) {
        MemoryMediaHost host;
        // The bytes are present even for the relative and wrong-extension paths, so those rows
        // show the path itself being refused.
        host.files[row.path] = row.bytes;
        const CartridgeImage image = loadRawCartridge(host, row.path);
        EXPECT_EQ(image.loaded(), row.error == 0) << row.what;
        EXPECT_EQ(image.error, row.error) << row.what;
        EXPECT_EQ(image.fileError, row.fileError) << row.what;
        EXPECT_EQ(image.romError, row.romError) << row.what;
        EXPECT_EQ(image.message, row.message) << row.what;
        if (row.error != 0) {
            // Every failure is attributed to the cartridge item.
            EXPECT_EQ(image.item, kItemCartridge) << row.what;
        }
    }
}

TEST(Cartridge, EveryFormOfOneImageSharesOneGameId) {
    const Bytes image = game();
    const Bytes swapped = qira::test::wordSwapped(image);
    MemoryMediaHost host;
    host.files[L"C:\\roms\\a.bin"] = image;
    host.files[L"C:\\roms\\b.bin"] = swapped;
    // Deflated in a folder with mixed case. partNames reports the name case-folded,
    // "dir/game.bin".
    host.files[L"C:\\roms\\c.zip"] = buildZip({deflated("Dir/Game.Bin", image)});
    host.files[L"C:\\roms\\d.zip"] = buildZip({stored("game.bin", swapped)});
    const CartridgeImage a = loadRawCartridge(host, L"C:\\roms\\a.bin");
    const CartridgeImage b = loadRawCartridge(host, L"C:\\roms\\b.bin");
    const CartridgeImage c = loadZipCartridge(host, L"C:\\roms\\c.zip");
    const CartridgeImage d = loadZipCartridge(host, L"C:\\roms\\d.zip");
    // Raw, swapped raw, deflated ZIP and stored swapped ZIP all normalise to the stored-order
    // image. So gameId, which is the SHA-256 of that image, is one value for all four.
    for (const CartridgeImage* loaded : {&a, &b, &c, &d}) {
        ASSERT_TRUE(loaded->loaded()) << std::string(loaded->message.begin(), loaded->message.end());
        EXPECT_EQ(loaded->gameId, qira::test::referenceSha256(image));
        EXPECT_EQ(loaded->image, image);
        EXPECT_EQ(loaded->initialPc, 0x100u);
    }
    EXPECT_EQ(a.byteOrder, 1);
    EXPECT_EQ(b.byteOrder, 2);
    EXPECT_EQ(d.byteOrder, 2);
    // sourceDigest hashes the payload bytes before any swap, not the container. So c matches a,
    // and d matches b's swapped bytes.
    EXPECT_EQ(a.sourceDigest, c.sourceDigest);
    EXPECT_EQ(b.sourceDigest, qira::test::referenceSha256(swapped));
    EXPECT_EQ(d.sourceDigest, b.sourceDigest);
    // For an archive, path is the archive's own path.
    EXPECT_EQ(c.path, L"C:\\roms\\c.zip");
    EXPECT_TRUE(a.partNames.empty());
    EXPECT_EQ(c.partNames, std::vector<std::string>{"dir/game.bin"});
}

// Archive members and the expected result; parts and image stay empty when a row expects failure.
struct ZipRow {
    const char* what;
    std::wstring path;
    std::vector<ZipMember> members;
    std::uint8_t error, zipError;
    std::vector<std::string> parts;  // expected on success
    Bytes image;                     // expected on success
};

// Each row gets a fresh host. The archive is built at the row's path, so a row can also vary the
// container's extension.
void expectZipRows(const std::vector<ZipRow>& rows) {
    for (const ZipRow& row : rows) {
        MemoryMediaHost host;
        host.files[row.path] = buildZip(row.members);
        const CartridgeImage image = loadZipCartridge(host, row.path);
        EXPECT_EQ(image.loaded(), row.error == 0) << row.what;
        EXPECT_EQ(image.error, row.error) << row.what;
        EXPECT_EQ(image.zipError, row.zipError) << row.what;
        EXPECT_EQ(image.partNames, row.parts) << row.what;
        // EXPECT_TRUE keeps a mismatch from printing both images byte by byte.
        EXPECT_TRUE(image.image == row.image) << row.what;
    }
}

TEST(Cartridge, ArchivePayloads) {
    const Bytes whole = game(0x8000, 62);
    // The 0x8000-byte game is split into two 0x4000 halves, so a correct assembly of ".0" then
    // ".1" gives back whole.
    const Bytes low(whole.begin(), whole.begin() + 0x4000);
    const Bytes high(whole.begin() + 0x4000, whole.end());
    const std::wstring path = L"C:\\roms\\game.zip";
    // A single payload must be .bin in any case, or may be named ".bin" alone. Two payloads are
    // assembled by suffix, not by listing order, and directories are skipped. Two ".0" parts, two
    // .bin files or three payloads are all refused with zipError 13. A non-.zip container is
    // refused first, with error 2.
    expectZipRows({
        {"single .BIN", path, {deflated("GAME.BIN", whole)}, 0, 0, {"game.bin"}, whole},
        {"single of another extension", path, {deflated("game.rom", whole)}, 6, 7, {}, {}},
        {"single named .bin", path, {deflated(".bin", whole)}, 0, 0, {".bin"}, whole},
        {".1 before .0", path, {deflated("g.1", high), stored("g.0", low)}, 0, 0, {"g.0", "g.1"}, whole},
        {"directories beside the parts", path,
         {directory("docs/"), deflated("g.0", low), directory("x/"), deflated("g.1", high)}, 0, 0, {"g.0", "g.1"},
         whole},
        {"two .0 parts", path, {deflated("a.0", low), deflated("b.0", high)}, 6, 13, {}, {}},
        {"two .bin payloads", path, {deflated("a.bin", low), deflated("b.bin", high)}, 6, 13, {}, {}},
        {"three payloads", path, {deflated("a.0", low), deflated("b.1", high), deflated("c.bin", low)}, 6, 13, {}, {}},
        {"wrong extension of the container", L"C:\\roms\\game.7z", {deflated("g.bin", whole)}, 2, 0, {}, {}},
    });
    MemoryMediaHost host;
    // 10 bytes is under the 22-byte ZIP minimum, so the size window refuses it and the message
    // says "ZIP container:".
    host.files[path] = Bytes(10, 0);
    const CartridgeImage tiny = loadZipCartridge(host, path);
    EXPECT_EQ(tiny.fileError, 6);
    EXPECT_EQ(tiny.message, L"ZIP container: The binary file size is outside the accepted range.");
}

// Two parts with the sizes of the split cartridge and their CRC-32 forced
// to the recognised values. Stored, so that the ratio ceiling stays met.
struct SplitParts {
    // 2 MiB and 1 MiB, the part sizes named in the incomplete-archive message. Only the low part
    // carries a reset vector, since it begins the assembled image.
    Bytes low = romImage(0x200000, 0x00FF0000, 0x100, 71);
    Bytes high = romImage(0x100000, 0, 0, 72);
    SplitParts() {
        // forceCrc32 alters the bytes so the part's CRC-32 equals the table entry; the asserts
        // below confirm the result.
        qira::test::forceCrc32(low, kSuperLightSagaParts[0].crc32);
        qira::test::forceCrc32(high, kSuperLightSagaParts[1].crc32);
    }
};

TEST(Cartridge, SplitCartridgeIsRecognisedBySizeAndCrc) {
    const SplitParts split;
    // These asserts pin the two table CRCs, so a change to kSuperLightSagaParts shows up here
    // first.
    ASSERT_EQ(qira::test::crc32Of(split.low), 0x56C1C3FBu);
    ASSERT_EQ(qira::test::crc32Of(split.high), 0xFC79F05Fu);
    Bytes whole = split.low;
    whole.insert(whole.end(), split.high.begin(), split.high.end());
    Bytes damaged = split.high;
    // One flipped bit changes the CRC-32, so the high part no longer matches the table.
    damaged[1000] ^= 1;
    const std::wstring path = L"C:\\roms\\game.zip";
    // The two parts are found by size and CRC-32 alone. Order, folder and names do not matter, and
    // the assembly follows the table order: "y.bin" comes first because it holds the low part. One
    // part, a wrong CRC, a third payload, or the game's archive name with a plain image all give
    // zipError 17. A right name with the wrong content does too.
    expectZipRows({
        {"named parts", path, {stored("16007.0", split.low), stored("08007.1", split.high)}, 0, 0,
         {"16007.0", "08007.1"}, whole},
        {"listed high part first", path, {stored("08007.1", split.high), stored("16007.0", split.low)}, 0, 0,
         {"16007.0", "08007.1"}, whole},
        {"other names", path, {stored("sls/b.1", split.high), stored("sls/a.0", split.low)}, 0, 0,
         {"sls/a.0", "sls/b.1"}, whole},
        // Assembled in the order of the matched parts, not of the names.
        {"swapped names", path, {stored("16007.1", split.low), stored("08007.0", split.high)}, 0, 0,
         {"16007.1", "08007.0"}, whole},
        {"names without part digits", path, {stored("x.bin", split.high), stored("y.bin", split.low)}, 0, 0,
         {"y.bin", "x.bin"}, whole},
        {"directories beside the parts", path,
         {directory("sls/"), stored("sls/16007.0", split.low), stored("sls/08007.1", split.high)}, 0, 0,
         {"sls/16007.0", "sls/08007.1"}, whole},
        {"one part only", path, {stored("16007.0", split.low)}, 6, 17, {}, {}},
        {"one part by name only", path, {stored("08007.1", game())}, 6, 17, {}, {}},
        {"one CRC differs", path, {stored("16007.0", split.low), stored("08007.1", damaged)}, 6, 17, {}, {}},
        {"a third payload", path,
         {stored("16007.0", split.low), stored("08007.1", split.high), stored("extra.bin", game())}, 6, 17, {}, {}},
        {"the game's archive name with one image", L"C:\\roms\\SlghtSag.zip", {stored("game.bin", game())}, 6, 17,
         {}, {}},
    });
    MemoryMediaHost host;
    // With only the low part present, the refusal names both parts and their sizes.
    host.files[path] = buildZip({stored("16007.0", split.low)});
    EXPECT_EQ(loadZipCartridge(host, path).message,
              L"Super Light Saga requires both verified cartridge parts: 16007.0 (2 MiB) and 08007.1 (1 MiB). The "
              L"selected ZIP is incomplete or contains an incorrect part.");
}

}  // namespace
