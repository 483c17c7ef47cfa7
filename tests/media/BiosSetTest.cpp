// The BIOS set loader over every layout of archives and loose files.

#include "media/BiosSet.h"

#include "MemoryMediaHost.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace qira::state;
using qira::test::Bytes;
using qira::test::MemoryMediaHost;
using qira::test::romImage;

// Every fixture path is built under this absolute folder, and the loader looks for its files
// there.
const std::wstring kFolder = L"C:\\Zorv\\bios";

// 4096 bytes, the exact size of internal_68k.bin, with the reset vector stack 0x00FF0000 and PC
// 0x400 written in. The vector must be valid, since the set is only loaded once that image
// normalises.
const Bytes k68k = romImage(4096, 0x00FF0000, 0x400, 41);
// The sound images and the table carry zero vectors, because only their sizes and bytes are
// compared. The four distinct seeds (41 to 44) keep the images from matching one another by
// accident.
const Bytes kSound1 = romImage(8192, 0, 0, 42);
const Bytes kSound2 = romImage(8192, 0, 0, 43);
const Bytes kTable = romImage(16, 0, 0, 44);

std::wstring in(const wchar_t* name) {
    return kFolder + L"\\" + name;
}

// The 68k image goes in stored and both sound images go in deflated, so one archive uses both
// methods. The image68k parameter lets a row put a zero-vector or word-swapped boot image inside.
void supracanZip(MemoryMediaHost& host, const Bytes& image68k = k68k) {
    host.files[in(L"supracan.zip")] = qira::test::buildZip({qira::test::stored("internal_68k.bin", image68k),
                                                           qira::test::deflated("internal_6502_1.bin", kSound1),
                                                           qira::test::deflated("internal_6502_2.bin", kSound2)});
}

// One stored member whose name matches the loose table file's, umc6650.bin.
void umcZip(MemoryMediaHost& host) {
    host.files[in(L"umc6650.zip")] = qira::test::buildZip({qira::test::stored("umc6650.bin", kTable)});
}

// The same three CPU images as loose files, the alternative to supracan.zip.
void looseCpu(MemoryMediaHost& host, const Bytes& image68k = k68k) {
    host.files[in(L"internal_68k.bin")] = image68k;
    host.files[in(L"internal_6502_1.bin")] = kSound1;
    host.files[in(L"internal_6502_2.bin")] = kSound2;
}

// The loose alternative to umc6650.zip.
void looseUmc(MemoryMediaHost& host) {
    host.files[in(L"umc6650.bin")] = kTable;
}

// One folder layout and what the BiosSet must report for it. All four codes zero with an empty
// message means the set loaded.
struct Row {
    const char* what;
    std::function<void(MemoryMediaHost&)> setUp;
    std::uint8_t error, item, fileError, zipError;
    std::wstring message;
};

TEST(BiosSet, LayoutsOfArchivesAndLooseFiles) {
    // The open-failure text. When neither the archive nor the loose file exists, it follows a
    // prefix naming both, "A or B: ".
    const std::wstring missing = L"The binary file could not be opened for reading.";
    const std::vector<Row> rows = {
        {"both archives", [](auto& h) { supracanZip(h); umcZip(h); }, 0, 0, 0, 0, L""},
        {"all loose", [](auto& h) { looseCpu(h); looseUmc(h); }, 0, 0, 0, 0, L""},
        {"loose CPU images and the table archive", [](auto& h) { looseCpu(h); umcZip(h); }, 0, 0, 0, 0, L""},
        {"CPU archive and the loose table", [](auto& h) { supracanZip(h); looseUmc(h); }, 0, 0, 0, 0, L""},
        {"archives win over loose files",
         [](auto& h) {
             supracanZip(h); umcZip(h);
             // A 3-byte loose 68k file would fail its exact 4096-byte size. The row expects
             // success, so the archive is taken and the loose file is never checked.
             h.files[in(L"internal_68k.bin")] = Bytes(3, 0);
         },
         0, 0, 0, 0, L""},
        {"broken supracan.zip beside valid loose files",
         [](auto& h) {
             looseCpu(h); looseUmc(h);
             // 100 zero bytes pass the 22-byte ZIP minimum but are no archive. The loader reports
             // the broken archive rather than falling back to the valid loose files beside it.
             h.files[in(L"supracan.zip")] = Bytes(100, 0);
         },
         6, 1, 0, 1, L"supracan.zip: The file is not a valid bounded ZIP archive."},
        {"folder named supracan.zip",
         [](auto& h) {
             looseCpu(h); looseUmc(h);
             // A folder under the archive's name is refused, and the loose files beside it are not
             // used.
             h.folders.insert(in(L"supracan.zip"));
         },
         3, 0, 0, 0, L"supracan.zip must be a regular ZIP file."},
        {"umc6650.zip cannot be inspected",
         [](auto& h) {
             supracanZip(h); looseUmc(h);
             // The host refuses to inspect this path. The row expects error 3 even though the
             // loose table next to it is valid.
             h.uninspectable.insert(in(L"umc6650.zip"));
         },
         3, 0, 0, 0, L"umc6650.zip could not be inspected safely."},
        {"missing bios folder", [](auto&) {}, 3, 1, 4, 0, L"supracan.zip or internal_68k.bin: " + missing},
        {"short internal_6502_2.bin",
         [](auto& h) {
             looseCpu(h); looseUmc(h);
             // Drops the last byte, so the file is 8191 bytes, one under its exact size, and the
             // row expects file error 6.
             h.files[in(L"internal_6502_2.bin")].pop_back();
         },
         3, 3, 6, 0, L"supracan.zip or internal_6502_2.bin: The binary file size is outside the accepted range."},
        {"no table", [](auto& h) { supracanZip(h); }, 3, 4, 4, 0, L"umc6650.zip or umc6650.bin: " + missing},
        {"no reset vector", [](auto& h) { supracanZip(h, Bytes(4096, 0)); umcZip(h); }, 4, 1, 0, 0,
         L"internal_68k.bin has no unique valid Super A'Can reset-vector interpretation."},
        {"normalised image cannot be hashed",
         [](auto& h) {
             looseCpu(h); looseUmc(h);
             // The first four hash calls succeed and the fifth fails. The row's message shows that
             // the fifth is the normalised 68k image, after the digests that come before it.
             h.hashFailFrom = 4;
         },
         5, 1, 0, 0, L"internal_68k.bin normalized image: Windows SHA-256 hashing failed."},
    };
    // Each row gets a fresh host, so files, counters and failure switches never carry over from
    // one layout to the next.
    for (const Row& row : rows) {
        MemoryMediaHost host;
        row.setUp(host);
        const BiosSet set = loadBiosSet(host, kFolder);
        EXPECT_EQ(set.loaded(), row.error == 0) << row.what;
        EXPECT_EQ(set.error, row.error) << row.what;
        EXPECT_EQ(set.item, row.item) << row.what;
        EXPECT_EQ(set.fileError, row.fileError) << row.what;
        EXPECT_EQ(set.zipError, row.zipError) << row.what;
        EXPECT_EQ(set.message, row.message) << row.what;
        // Every file opened must be closed again, on each failure path as well.
        EXPECT_EQ(host.openCount, host.closeCount) << row.what;
        if (set.ok) {
            // The stored-order image comes back unchanged, whichever source supplied it.
            EXPECT_EQ(set.image68k, k68k) << row.what;
            EXPECT_EQ(Bytes(set.soundImage1.begin(), set.soundImage1.end()), kSound1) << row.what;
            EXPECT_EQ(Bytes(set.soundImage2.begin(), set.soundImage2.end()), kSound2) << row.what;
            EXPECT_EQ(Bytes(set.umc6650Table.begin(), set.umc6650Table.end()), kTable) << row.what;
            // Digests are checked against an independent SHA-256 of the expected bytes.
            EXPECT_EQ(set.soundImage2Digest, qira::test::referenceSha256(kSound2)) << row.what;
            EXPECT_EQ(set.umc6650Digest, qira::test::referenceSha256(kTable)) << row.what;
        } else {
            // A failed load leaves the boot image empty, so no half-loaded set exposes one.
            EXPECT_TRUE(set.image68k.empty()) << row.what;
        }
    }
    MemoryMediaHost host;
    // A relative folder is refused before any file is looked up. An empty folder gives the same
    // message.
    EXPECT_EQ(loadBiosSet(host, L"bios").error, kMediaPathNotAbsolute);
    EXPECT_EQ(loadBiosSet(host, L"").message, L"The executable-relative BIOS directory must be an absolute path.");
}

TEST(BiosSet, WordSwappedBootImageLoadsInStoredOrder) {
    MemoryMediaHost plain;
    // Reference set: every file is loose and in stored byte order.
    looseCpu(plain);
    looseUmc(plain);
    MemoryMediaHost swapped;
    // Same content, but the 68k image is inside the archive with each 16-bit word's two bytes
    // exchanged.
    supracanZip(swapped, qira::test::wordSwapped(k68k));
    looseUmc(swapped);
    const BiosSet a = loadBiosSet(plain, kFolder);
    const BiosSet b = loadBiosSet(swapped, kFolder);
    ASSERT_TRUE(a.loaded() && b.loaded());
    // byteOrder reports 1 for the plain copy and 2 for the swapped one, yet both give one image.
    EXPECT_EQ(a.byteOrder, 1);
    EXPECT_EQ(b.byteOrder, 2);
    EXPECT_EQ(a.image68k, b.image68k);
    // The vector is read after the swap, so the swapped copy still yields the SSP and PC that were
    // written.
    EXPECT_EQ(b.initialSsp, 0x00FF0000u);
    EXPECT_EQ(b.initialPc, 0x400u);
    EXPECT_EQ(a.imageDigest68k, b.imageDigest68k);
    // fileDigest68k hashes the bytes as read and imageDigest68k hashes the normalised image. They
    // agree only when no swap was needed.
    EXPECT_EQ(a.fileDigest68k, a.imageDigest68k);
    EXPECT_NE(b.fileDigest68k, b.imageDigest68k);
    EXPECT_EQ(b.fileDigest68k, qira::test::referenceSha256(qira::test::wordSwapped(k68k)));
}

}  // namespace
