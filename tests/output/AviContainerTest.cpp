/*
 * Checks AviContainer's RIFF AVI output through an in-memory AviFileSink that can fail on request.
 * writeHeaders must come first and writes 324 bytes of fixed headers with their length fields left
 * at zero. Each video or audio chunk is appended padded to an even length, and its index entry is
 * kept. finish appends the idx1 index, then seeks back to patch sizes, counts and buffer hints. An
 * optional byte limit, capped at kAviSizeLimit, refuses any chunk whose bytes, index entry and
 * idx1 header would not fit.
 */
#include "output/AviContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qira::output {
namespace {

// 1,792,080 is 30 × 59,736, and 59,736 is the scale the header test expects.
constexpr std::uint64_t kPeriod342 = 1'792'080;

// A file in memory; fails its n-th write when asked to.
class MemoryFile : public AviFileSink {
public:
    bool write(const void* data, std::uint64_t count, std::wstring& error) override {
        // Writes are counted from 1 only while failWrite is nonzero, because the increment is
        // skipped by the short-circuit when failWrite is 0. Writes made before failWrite is set
        // therefore don't count.
        if (failWrite != 0 && ++writes == failWrite) {
            error = L"Writing the AVI failed (Windows error 112).";
            return false;
        }
        // The buffer grows only when a write runs past its end, so writes after a seek back
        // overwrite the bytes in place, as finish's patching needs.
        if (bytes.size() < position_ + count) {
            bytes.resize(position_ + count);
        }
        // A zero-byte write copies nothing and never reads data.
        if (count != 0) {
            std::memcpy(bytes.data() + position_, data, count);
        }
        position_ += count;
        return true;
    }
    bool seek(std::uint64_t offset, std::wstring& error) override {
        if (failSeek) {
            error = L"Seeking in the AVI failed (Windows error 87).";
            return false;
        }
        position_ = offset;
        return true;
    }
    std::uint64_t position() const override { return position_; }

    std::vector<std::uint8_t> bytes;
    int failWrite = 0;
    int writes = 0;
    bool failSeek = false;

private:
    std::uint64_t position_ = 0;
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The last byte is widened to 32 bits before the 24-bit shift, so a byte of 0x80 or more
    // doesn't shift into the sign of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::string fourccAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

// Reads pairs of hex digits, and a trailing odd digit is ignored.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The headers for the 342-dot line mode: 16,688 us per frame, scale 59,736,
// rate 3,579,545; length fields still 0.
const std::vector<std::uint8_t> kGoldenHeaders = fromHex(
    "5249464600000000415649204c495354"
    "240100006864726c6176696838000000"
    "30410000000000000000000010000000"
    "00000000000000000200000000000000"
    "40010000f00000000000000000000000"
    "00000000000000004c49535474000000"
    "7374726c737472683800000076696473"
    "4d4a5047000000000000000000000000"
    "58e90000999e36000000000000000000"
    "00000000282300000000000000000000"
    "4001f000737472662800000028000000"
    "40010000f0000000010018004d4a5047"
    "00000000000000000000000000000000"
    "000000004c4953545c0000007374726c"
    "73747268380000006175647300000000"
    "00000000000000000000000004000000"
    "00ee0200000000000000000000000000"
    "ffffffff040000000000000000000000"
    "73747266100000000100020080bb0000"
    "00ee0200040010004c49535400000000"
    "6d6f7669");

TEST(AviContainer, HeadersMatchTheGolden) {
    MemoryFile file;
    AviContainer avi;
    std::wstring error;
    // The wide error text is narrowed character by character for the failure message.
    ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(file.bytes, kGoldenHeaders);
    EXPECT_EQ(avi.scale(), 59'736u);
    EXPECT_EQ(avi.rate(), 3'579'545u);
    EXPECT_EQ(aviMicrosecondsPerFrame(kPeriod342), 16'688u);
    EXPECT_EQ(aviMicrosecondsPerFrame(1'788'150), 16'652u);
}

TEST(AviContainer, FramePeriodMustGiveAWholeMicrosecond) {
    // Each of these periods fails with the timing message before any byte is written.
    for (const std::uint64_t period : {0ull, 1ull, 53ull, 0x1'0000'0000ull}) {
        MemoryFile file;
        AviContainer avi;
        std::wstring error;
        EXPECT_FALSE(avi.writeHeaders(file, period, error)) << period;
        EXPECT_EQ(error, kAviTimingMessage);
        EXPECT_TRUE(file.bytes.empty());
    }
    MemoryFile file;
    AviContainer avi;
    std::wstring error;
    // 54 is the smallest accepted period, and the microsecond field at offset 32, the first field
    // of avih, reads 1.
    ASSERT_TRUE(avi.writeHeaders(file, 54, error));
    EXPECT_EQ(u32(file.bytes, 32), 1u);
}

TEST(AviContainer, ChunksPadToEvenOffsetsAndTheIndexRecordsThem) {
    MemoryFile file;
    AviContainer avi;
    std::wstring error;
    ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
    const std::uint8_t jpeg[5] = {0xFF, 0xD8, 0x01, 0xFF, 0xD9};
    const std::int16_t samples[2 * 3] = {1, -1, 2, -2, 3, -3};
    ASSERT_EQ(avi.writeVideoChunk(file, jpeg, 5, error), AviContainer::ChunkResult::kWritten);
    ASSERT_EQ(avi.writeAudioChunk(file, samples, 3, error), AviContainer::ChunkResult::kWritten);
    ASSERT_EQ(avi.writeVideoChunk(file, jpeg, 4, error), AviContainer::ChunkResult::kWritten);
    ASSERT_TRUE(avi.finish(file, error));

    const auto& b = file.bytes;
    // The first chunk starts right after the 324 header bytes. Its 5 payload bytes end at 336, and
    // one pad byte brings the next chunk to 338.
    EXPECT_EQ(fourccAt(b, 324), "00dc");
    EXPECT_EQ(u32(b, 328), 5u);
    EXPECT_EQ(b[332 + 5], 0u);                 // pad byte
    EXPECT_EQ(fourccAt(b, 338), "01wb");       // even offset after the pad
    EXPECT_EQ(u32(b, 342), 12u);
    EXPECT_EQ(std::memcmp(b.data() + 346, samples, 12), 0);
    EXPECT_EQ(fourccAt(b, 358), "00dc");
    // The second video chunk holds 4 bytes at 366 to 369, so idx1 follows at 370 with three
    // 16-byte entries.
    const std::size_t idx1 = 358 + 8 + 4;
    ASSERT_EQ(fourccAt(b, idx1), "idx1");
    EXPECT_EQ(u32(b, idx1 + 4), 48u);
    // Each entry holds id, flags, offset and unpadded size. Only video gets flag 0x10, and offsets
    // count from 320, where "movi" sits, so the first chunk is at 4.
    const std::uint32_t expected[3][4] = {{aviFourcc("00dc"), 0x10, 4, 5},
                                          {aviFourcc("01wb"), 0, 338 - 320, 12},
                                          {aviFourcc("00dc"), 0x10, 358 - 320, 4}};
    for (int i = 0; i < 3; ++i) {
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(u32(b, idx1 + 8 + 16 * i + 4 * f), expected[i][f]) << i << "," << f;
        }
    }
    ASSERT_EQ(b.size(), idx1 + 8 + 48);
    // After patching, finish leaves the sink positioned at the end of the file.
    EXPECT_EQ(file.position(), b.size());
    // The patched fields.
    EXPECT_EQ(u32(b, 4), b.size() - 8);
    // The total frame count covers video chunks only. The suggested buffer at 60 is the largest
    // payload of any stream, here the 12 audio bytes.
    EXPECT_EQ(u32(b, 48), 2u);                 // avih total frames
    EXPECT_EQ(u32(b, 60), 12u);                // avih suggested buffer
    EXPECT_EQ(u32(b, 140), 2u);                // video length
    EXPECT_EQ(u32(b, 144), 5u);                // video suggested buffer
    EXPECT_EQ(u32(b, 264), 3u);                // audio length in sample frames
    EXPECT_EQ(u32(b, 268), 12u);               // audio suggested buffer
    EXPECT_EQ(u32(b, 316), idx1 - 316 - 4);    // movi size
    // Everything else is the golden.
    std::vector<std::uint8_t> headers(b.begin(), b.begin() + 324);
    for (const std::size_t at : {4, 48, 60, 140, 144, 264, 268, 316}) {
        std::memset(headers.data() + at, 0, 4);
    }
    EXPECT_EQ(headers, kGoldenHeaders);
}

TEST(AviContainer, AudioOnlyRecording) {
    MemoryFile file;
    AviContainer avi;
    std::wstring error;
    ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
    const std::vector<std::int16_t> block(512, 7);
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(avi.writeAudioChunk(file, block.data(), 256, error), AviContainer::ChunkResult::kWritten);
    }
    ASSERT_EQ(avi.writeAudioChunk(file, block.data(), 100, error), AviContainer::ChunkResult::kWritten);
    ASSERT_TRUE(avi.finish(file, error));
    // 16 × 256 + 100 = 4,196 sample frames. The largest chunk is 256 frames × 4 bytes = 1,024.
    EXPECT_EQ(u32(file.bytes, 264), 4'196u);
    EXPECT_EQ(u32(file.bytes, 268), 1'024u);  // the largest chunk, not the last
    EXPECT_EQ(u32(file.bytes, 140), 0u);
    EXPECT_EQ(u32(file.bytes, 60), 1'024u);
}

TEST(AviContainer, TheLimitCountsTheIndexAndTheIdx1Header) {
    // Headers 324 bytes; a chunk of 100 payload bytes takes 108, its index
    // entry 16 and the idx1 header 8: 456 bytes exactly fit a limit of 456.
    const std::vector<std::uint8_t> payload(101, 0xAB);
    // With 455 the same chunk is one byte over the limit.
    for (const std::uint64_t limit : {456ull, 455ull}) {
        MemoryFile file;
        AviContainer avi(limit);
        std::wstring error;
        ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
        EXPECT_EQ(avi.chunkFits(file, 100), limit == 456);
        const auto result = avi.writeVideoChunk(file, payload.data(), 100, error);
        if (limit == 456) {
            EXPECT_EQ(result, AviContainer::ChunkResult::kWritten);
        } else {
            EXPECT_EQ(result, AviContainer::ChunkResult::kLimitReached);
            EXPECT_EQ(error, kAviLimitMessage);
            // A refused chunk writes nothing, and finish still succeeds: an empty idx1 brings the
            // file only to 332 bytes.
            EXPECT_EQ(file.bytes.size(), 324u);
        }
        ASSERT_TRUE(avi.finish(file, error));
        EXPECT_LE(file.bytes.size(), limit);
    }
    // An odd payload counts its pad byte: 101 bytes take 110 with their
    // header and pad, 134 with the index entry and the idx1 header.
    {
        MemoryFile file;
        // The limit is 457: 100 bytes need 456, while 101 bytes pad to 102 and need 458.
        AviContainer avi(324 + 133);
        std::wstring error;
        ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
        EXPECT_TRUE(avi.chunkFits(file, 100));
        EXPECT_FALSE(avi.chunkFits(file, 101));
    }
    // The second chunk counts the first entry already in the index.
    MemoryFile file;
    // The limit is 584, exactly two 101-byte chunks with two index entries and the idx1 header.
    AviContainer avi(324 + 110 + 110 + 32 + 8);
    std::wstring error;
    ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
    // A single 543-byte chunk would need 324 + 552 + 16 + 8 = 900 bytes.
    EXPECT_FALSE(avi.chunkFits(file, 543));
    ASSERT_EQ(avi.writeVideoChunk(file, payload.data(), 101, error), AviContainer::ChunkResult::kWritten);
    EXPECT_EQ(avi.writeVideoChunk(file, payload.data(), 101, error), AviContainer::ChunkResult::kWritten);
    // After the two chunks the limit is reached exactly, so even an empty chunk's header and index
    // entry don't fit.
    EXPECT_EQ(avi.writeAudioChunk(file, nullptr, 0, error), AviContainer::ChunkResult::kLimitReached);
    ASSERT_TRUE(avi.finish(file, error));
    EXPECT_EQ(file.bytes.size(), 324u + 110 + 110 + 8 + 32);
}

TEST(AviContainer, LimitIsNeverAboveTheClassicRange) {
    MemoryFile file;
    // Any limit above kAviSizeLimit is lowered to it. The largest payload that fits leaves room
    // for the headers, its chunk header, one index entry and the idx1 header.
    AviContainer avi(~0ull);
    std::wstring error;
    ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
    EXPECT_TRUE(avi.chunkFits(file, kAviSizeLimit - 324 - 8 - 16 - 8));
    EXPECT_FALSE(avi.chunkFits(file, kAviSizeLimit - 324 - 8 - 16 - 8 + 1));
}

TEST(AviContainer, WriteAndPatchFailuresCarryTheirText) {
    const std::uint8_t jpeg[2] = {1, 2};
    {
        MemoryFile file;
        AviContainer avi;
        std::wstring error;
        ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
        // Header writes went uncounted, so write 1 is the chunk header and write 2 its payload. A
        // chunk that fails leaves no index entry and no frame counted.
        file.failWrite = 2;  // the payload after the chunk header
        EXPECT_EQ(avi.writeVideoChunk(file, jpeg, 2, error), AviContainer::ChunkResult::kFailed);
        EXPECT_EQ(error, L"Writing the AVI failed (Windows error 112).");
        EXPECT_TRUE(avi.index().empty());
        EXPECT_EQ(avi.videoFrames(), 0u);
    }
    {
        MemoryFile file;
        AviContainer avi;
        std::wstring error;
        ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
        // finish reports the seek failure from its patch step with the sink's own text.
        file.failSeek = true;
        EXPECT_FALSE(avi.finish(file, error));
        EXPECT_EQ(error, L"Seeking in the AVI failed (Windows error 87).");
    }
    {
        MemoryFile file;
        AviContainer avi;
        std::wstring error;
        ASSERT_TRUE(avi.writeHeaders(file, kPeriod342, error));
        // The first write finish makes fails, and its text is passed through.
        file.failWrite = 1;
        EXPECT_FALSE(avi.finish(file, error));
        EXPECT_EQ(error, L"Writing the AVI failed (Windows error 112).");
    }
}

}  // namespace
}  // namespace qira::output
