// The ZIP layer over an in-memory archive: open, list every entry (its
// statistics, its raw and canonical name, its local header), and inflate
// every member to its end. Built twice: on the bytes as mutated, and with
// each member's CRC-32 and local header repaired first, so that the search
// also reaches the code behind those checks.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "media/ZipPolicy.h"
#include "media/zip/ZipArchive.h"

namespace {

// Output read from one archive at most: the layer itself has no ratio or
// time ceiling (the policy above it does), so the target bounds the work.
constexpr std::uint64_t kOutputLimit = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    fuzz::Bytes bytes(data, data + size);
#ifndef ZORV_FUZZ_UNREPAIRED
    fuzz::repairZip(bytes);
#endif
    zip::ZipArchive archive;
    if (!archive.open(bytes.data(), bytes.size())) {
        fuzz::fuzzExpect(!archive.isOpen() && archive.entryCount() == 0, "a refused archive stays open");
        return 0;
    }
    static std::uint8_t out[65536];
    std::uint64_t budget = kOutputLimit;
    const std::uint32_t count = archive.entryCount();
    for (std::uint32_t index = 0; index <= count; ++index) {
        zip::ZipEntryStat entry;
        const bool listed = archive.stat(index, entry);
        fuzz::fuzzExpect(listed == (index < count), "stat answers outside the entry count");
        const std::uint32_t length = archive.entryName(index, nullptr, 0);
        if (!listed) {
            fuzz::fuzzExpect(length == 0 && !archive.validateHeaders(index) && !archive.openMember(index),
                             "an entry past the end answers");
            break;
        }
        // The name through a buffer of its exact size and through a short one.
        std::string name(length, '\x7f');
        fuzz::fuzzExpect(archive.entryName(index, name.data(), length) == length, "a name changes its length");
        char shortName[4];
        fuzz::fuzzExpect(archive.entryName(index, shortName, sizeof shortName) <= sizeof shortName,
                         "a name overruns a short buffer");
        state::canonicalZipEntryName(archive, index, entry.isDirectory);
        archive.validateHeaders(index);

        std::unique_ptr<zip::ZipMemberStream> stream = archive.openMember(index);
        if (!stream) continue;
        for (std::size_t ask = 1; budget > 0; ask = std::min<std::size_t>(ask * 4 + 3, sizeof out)) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(ask, budget));
            const std::size_t got = stream->read(out, want);
            fuzz::fuzzExpect(got <= want, "a member read produced more than asked");
            budget -= got;
            if (got < want) break;
        }
        const bool whole = stream->finish();
        if (whole) {
            fuzz::fuzzExpect(stream->produced() == entry.uncompSize, "a verified member has another size");
        }
        fuzz::fuzzExpect(stream->read(out, 1) == 0, "a finished stream produces bytes");
    }
    return 0;
}
