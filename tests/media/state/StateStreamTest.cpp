// The payload's byte streams: little-endian fields of exact width, the
// writer's cap and growth, sticky errors, and the reader's end and bool
// checks.

#include <gtest/gtest.h>

#include "media/state/StateStream.h"

namespace {

using namespace qira::state;

TEST(StateWriter, WritesLittleEndianFieldsOfExactWidth) {
    StateWriter w;
    w.u8(0x01);
    w.u16(0x0302);
    w.u32(0x07060504);
    w.u64(0x0F0E0D0C0B0A0908ull);
    w.i16(-2);
    w.writeOptionalU64(0x1122334455667788ull, 1);
    w.writeOptionalU64(0x99, 0);
    const std::uint16_t words[2] = {0xBBAA, 0xDDCC};
    w.words(words, 2);
    const std::vector<std::uint8_t> expected = {1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,
                                                12,   13,   14,   15,   0xFE, 0xFF, 1,    0x88, 0x77, 0x66, 0x55,
                                                0x44, 0x33, 0x22, 0x11, 0,    0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_TRUE(w.ok());
    EXPECT_FALSE(w.badFlag());
}

TEST(StateWriter, CapFailsTheWriteAndEveryLaterOne) {
    StateWriter w(10);
    EXPECT_TRUE(w.writeUInt(0, 8));
    EXPECT_FALSE(w.writeUInt(0, 4));  // 12 > 10
    EXPECT_EQ(w.error(), kWriterCapExceeded);
    EXPECT_FALSE(w.writeUInt(0, 1));  // would fit, but the error is set
    EXPECT_EQ(w.size(), 8u);
    StateWriter words(7);
    const std::uint32_t four[2] = {1, 2};
    words.words(four, 2);
    EXPECT_EQ(words.error(), kWriterCapExceeded);
    EXPECT_EQ(words.size(), 0u);
}

TEST(StateWriter, GrowsByHalfItsCapacityWithinTheCap) {
    StateWriter w(100'000);
    ASSERT_TRUE(w.reserve(1));
    EXPECT_GE(w.capacity(), 256u);  // the first step is 256 bytes
    const std::size_t first = w.capacity();
    ASSERT_TRUE(w.reserve(first + 1));
    EXPECT_GE(w.capacity(), first + 1);
    StateWriter capped(300);
    ASSERT_TRUE(capped.reserve(290));
    EXPECT_TRUE(capped.reserve(300));
    EXPECT_FALSE(capped.reserve(301));
}

TEST(StateWriter, CopiesBytesFromItsOwnBuffer) {
    StateWriter w;
    for (std::uint8_t i = 0; i < 200; ++i) w.u8(i);
    // Copying the buffer onto itself makes it grow past its capacity while
    // the source lies inside it.
    ASSERT_TRUE(w.writeBytes(w.bytes().data(), 200));
    ASSERT_TRUE(w.writeBytes(w.bytes().data() + 100, 300));
    ASSERT_EQ(w.size(), 700u);
    for (std::size_t i = 0; i < 400; ++i) EXPECT_EQ(w.bytes()[i], i % 200) << i;
    for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(w.bytes()[400 + i], (100 + i) % 200) << i;
}

TEST(StateWriter, MarksAStoredBoolAboveOne) {
    StateWriter w;
    w.flag(std::uint8_t{1});
    EXPECT_FALSE(w.badFlag());
    w.flag(std::uint8_t{2});
    EXPECT_TRUE(w.badFlag());
    StateWriter optional;
    optional.writeOptionalU64(5, 2);
    EXPECT_TRUE(optional.badFlag());
    EXPECT_EQ(optional.size(), 1u);  // the value follows only a presence byte of 1
}

TEST(StateReader, ReadsWhatTheWriterWrote) {
    StateWriter w;
    w.u16(0xBEEF);
    w.u64(0x0123456789ABCDEFull);
    w.i16(-300);
    w.flag(true);
    w.optionalU64(std::optional<std::uint64_t>{42});
    w.optionalU64(std::nullopt);
    StateReader r(w.bytes().data(), w.size());
    std::uint16_t a = 0;
    std::uint64_t b = 0;
    std::int16_t c = 0;
    bool d = false;
    std::optional<std::uint64_t> e, f{7};
    r.u16(a);
    r.u64(b);
    r.i16(c);
    r.flag(d);
    r.optionalU64(e);
    r.optionalU64(f);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, 0x0123456789ABCDEFull);
    EXPECT_EQ(c, -300);
    EXPECT_TRUE(d);
    EXPECT_EQ(e, 42u);
    EXPECT_FALSE(f.has_value());
}

TEST(StateReader, FailuresAreStickyAndLeaveTargetsAlone) {
    const std::uint8_t bytes[] = {2, 0, 0};
    struct Case {
        const char* name;
        std::size_t size;
        std::uint8_t error;
    };
    for (const Case c : {Case{"bool above one", 3, kReaderBadBool}, Case{"past the end", 0, kReaderPastEnd}}) {
        StateReader r(bytes, c.size);
        bool flag = false;
        r.flag(flag);
        EXPECT_EQ(r.error(), c.error) << c.name;
        std::uint16_t next = 0x5555;
        r.u16(next);  // would fit after a bad bool, but the error stands
        EXPECT_EQ(next, 0x5555) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
    StateReader presence(bytes, 3);
    EXPECT_FALSE(presence.readOptionalU64().has_value());
    EXPECT_EQ(presence.error(), kReaderBadBool);
    std::uint16_t words[4] = {};
    StateReader shortWords(bytes, 3);
    shortWords.words(words, 2);
    EXPECT_EQ(shortWords.error(), kReaderPastEnd);
}

}  // namespace
