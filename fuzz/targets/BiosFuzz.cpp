// The BIOS set from its archives in a bios folder, through loadBiosSet.
// Input: a flags byte (bit 0 repairs both archives' CRCs and local headers;
// bit 1 puts the rest after supracan.zip loose as umc6650.bin instead of
// an archive), a 16-bit little-endian length, supracan.zip of that length,
// then umc6650.zip.

#include <algorithm>
#include <cstdint>

#include "FuzzSupport.h"
#include "media/BiosSet.h"
#include "media/RomNormalizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    if (size < 3) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t first = std::min<std::size_t>(fuzz::loadLittle(data + 1, 2), size - 3);
    fuzz::Bytes supracan(data + 3, data + 3 + first);
    fuzz::Bytes umc6650(data + 3 + first, data + size);
    const bool repair = (flags & 1) != 0;
    const bool looseTable = (flags & 2) != 0;
    if (repair) {
        fuzz::repairZip(supracan);
        if (!looseTable) fuzz::repairZip(umc6650);
    }
    fuzz::FuzzMediaHost host;
    host.folders.insert(L"C:\\bios");
    host.files[L"C:\\bios\\supracan.zip"] = supracan;
    host.files[looseTable ? L"C:\\bios\\umc6650.bin" : L"C:\\bios\\umc6650.zip"] = umc6650;

    const state::BiosSet set = state::loadBiosSet(host, L"C:\\bios");
    fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
    if (!set.loaded()) {
        fuzz::fuzzExpect(set.error != 0 && !set.message.empty() && set.image68k.empty(),
                         "a failed BIOS set is not a clean failure");
        return 0;
    }
    fuzz::fuzzExpect(set.image68k.size() == state::kBiosImageSize, "the 68000 image has a bad size");
    fuzz::fuzzExpect(set.imageDigest68k == fuzz::fastDigest(set.image68k.data(), set.image68k.size()) &&
                         set.soundImage1Digest == fuzz::fastDigest(set.soundImage1.data(), set.soundImage1.size()) &&
                         set.soundImage2Digest == fuzz::fastDigest(set.soundImage2.data(), set.soundImage2.size()) &&
                         set.umc6650Digest == fuzz::fastDigest(set.umc6650Table.data(), set.umc6650Table.size()),
                     "a BIOS digest is not the digest of its image");
    if (looseTable) {
        fuzz::fuzzExpect(std::equal(umc6650.begin(), umc6650.end(), set.umc6650Table.begin(), set.umc6650Table.end()),
                         "the loose table was not taken as read");
    }
    return 0;
}
