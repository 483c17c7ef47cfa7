// The cheat engine over a plain 64 KiB work-RAM image: the value helpers,
// the entry rule, the memory search and its refinement while the RAM
// changes, and the locked cheats written once per frame.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tools/CheatEngine.h"

namespace {

using namespace qira::tools;

using WorkRam = std::array<std::uint8_t, kWorkRamSize>;

TEST(CheatValues, ConvertWithAndWithoutBcd) {
    struct Case {
        std::uint32_t value;
        unsigned width;
        bool bcd;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {0xFF, 1, false, 0xFF},          {0x100, 1, false, std::nullopt},
        {0xFFFF, 2, false, 0xFFFF},      {0x10000, 2, false, std::nullopt},
        {0xFFFFFFFF, 4, false, 0xFFFFFFFF}, {5, 3, false, std::nullopt},
        {1234, 2, true, 0x1234},         {12345, 2, true, std::nullopt},
        {99, 1, true, 0x99},             {100, 1, true, std::nullopt},
        {0, 1, true, 0},                 {99999999, 4, true, 0x99999999},
        {4294967295u, 4, true, std::nullopt}, {7, 3, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertCheatValue(c.value, c.width, c.bcd), c.expected)
            << c.value << " width " << c.width << " bcd " << c.bcd;
    }
}

TEST(CheatValues, ParseUnsignedFieldTakesTheWholeFieldOnly) {
    struct Case {
        const char* field;
        unsigned base;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"0", 10, 0u},           {"0000", 16, 0u},        {"4294967295", 10, 4294967295u},
        {"4294967296", 10, std::nullopt}, {"ffffffff", 16, 0xFFFFFFFFu}, {"100000000", 16, std::nullopt},
        {"FC0010", 16, 0xFC0010u}, {"fc0010", 16, 0xFC0010u}, {"0x10", 16, std::nullopt},
        {"", 10, std::nullopt},  {" 1", 10, std::nullopt}, {"1 ", 10, std::nullopt},
        {"+1", 10, std::nullopt}, {"-1", 10, std::nullopt}, {"a", 10, std::nullopt},
        {"g", 16, std::nullopt}, {"12", 8, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseUnsignedField(c.field, c.base), c.expected) << '"' << c.field << "\" base " << c.base;
    }
}

TEST(CheatValues, BigEndianReadAndEncodeStayInsideTheirBytes) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(readWorkRamValue(bytes, 5, 0, 1), 0x12u);
    EXPECT_EQ(readWorkRamValue(bytes, 5, 1, 2), 0x3456u);
    EXPECT_EQ(readWorkRamValue(bytes, 5, 1, 4), 0x3456789Au);
    EXPECT_EQ(readWorkRamValue(bytes, 5, 2, 4), std::nullopt);  // one byte past the end
    EXPECT_EQ(readWorkRamValue(bytes, 5, 9, 1), std::nullopt);
    EXPECT_EQ(readWorkRamValue(bytes, 5, 0, 3), std::nullopt);

    std::array<std::uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_TRUE(encodeBigEndianValue(out.data(), 2, 0x1F));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0x00, 0x1F, 0xEE, 0xEE}));
    EXPECT_TRUE(encodeBigEndianValue(out.data(), 4, 0xA1B2C3D4));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
    EXPECT_FALSE(encodeBigEndianValue(out.data(), 1, 0x100));
    EXPECT_FALSE(encodeBigEndianValue(out.data(), 3, 1));
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
}

TEST(CheatValues, EntryValidityAndNameSanitising) {
    const CheatEntry good{0xFFFE, 2, 0xFFFF, 1, "Lives"};
    EXPECT_TRUE(validateCheatEntry(good));
    auto with = [&](auto change) {
        CheatEntry e = good;
        change(e);
        return validateCheatEntry(e);
    };
    EXPECT_FALSE(with([](CheatEntry& e) { e.offset = 0xFFFF; }));  // runs past the end
    EXPECT_FALSE(with([](CheatEntry& e) { e.width = 3; }));
    EXPECT_FALSE(with([](CheatEntry& e) { e.value = 0x10000; }));
    EXPECT_FALSE(with([](CheatEntry& e) { e.name = "a\tb"; }));
    EXPECT_FALSE(with([](CheatEntry& e) { e.name = std::string("a\0b", 3); }));
    EXPECT_FALSE(with([](CheatEntry& e) { e.name = std::string(1025, 'n'); }));
    EXPECT_TRUE(with([](CheatEntry& e) { e.name = std::string(1024, 'n'); }));

    EXPECT_EQ(sanitizeCheatName(std::string("a\tb\rc\nd\0e", 9)), "a b c d e");
    const std::string longName = std::string(1023, 'x') + "\xE6\x97\xA5";  // cut inside the last character
    EXPECT_EQ(sanitizeCheatName(longName), std::string(1023, 'x') + "\xE6");
}

TEST(CheatSearch, NewSearchAndRefineFollowTheChangingRam) {
    WorkRam ram{};
    ram[0x0010] = 0x00;
    ram[0x0011] = 0x12;
    ram[0x0022] = 0x12;  // 0x0012 at the odd offset 0x0021: not a 16-bit candidate
    ram[0x0030] = 0x00;
    ram[0x0031] = 0x12;

    CheatSearch search;
    ASSERT_TRUE(search.start(ram, 2, false, 0x12));
    EXPECT_TRUE(search.active);
    EXPECT_EQ(search.candidates, (std::vector<SearchCandidate>{{0x0010, 0x12}, {0x0030, 0x12}}));

    // The game moves on: one candidate keeps 0x12, the other becomes 0x13.
    ram[0x0031] = 0x13;
    ASSERT_TRUE(search.refine(ram, kCompareEqual, 0x12));
    EXPECT_EQ(search.candidates, (std::vector<SearchCandidate>{{0x0010, 0x12}}));
    // A value too wide for the search width is refused with the candidates kept.
    EXPECT_FALSE(search.refine(ram, kCompareEqual, 0x10000));
    EXPECT_EQ(search.candidates.size(), 1u);

    // Fuzzy: every width-1 offset, then changed/unchanged/increased/decreased.
    ram.fill(0x80);
    ASSERT_TRUE(search.start(ram, 1, true, 0));
    EXPECT_EQ(search.candidates.size(), 65'536u);
    ram[5] = 0x81;  // increased
    ram[6] = 0x7F;  // decreased
    ram[7] = 0x00;  // decreased (unsigned)
    ASSERT_TRUE(search.refine(ram, kCompareChanged, 0));
    EXPECT_EQ(search.candidates, (std::vector<SearchCandidate>{{5, 0x81}, {6, 0x7F}, {7, 0x00}}));
    ram[5] = 0xFF;
    ram[6] = 0x80;
    ram[7] = 0x00;
    CheatSearch copy = search;
    ASSERT_TRUE(copy.refine(ram, kCompareIncreased, 0));
    EXPECT_EQ(copy.candidates, (std::vector<SearchCandidate>{{5, 0xFF}, {6, 0x80}}));
    copy = search;
    ASSERT_TRUE(copy.refine(ram, kCompareUnchanged, 0));
    EXPECT_EQ(copy.candidates, (std::vector<SearchCandidate>{{7, 0x00}}));
    ram[5] = 0x10;
    ASSERT_TRUE(search.refine(ram, kCompareDecreased, 0));
    EXPECT_EQ(search.candidates, (std::vector<SearchCandidate>{{5, 0x10}}));  // 0x81 -> 0x10

    // Widths 2 and 4 step by two while the value fits: 32,768 and 32,767.
    ASSERT_TRUE(search.start(ram, 2, true, 0));
    EXPECT_EQ(search.candidates.size(), 32'768u);
    ASSERT_TRUE(search.start(ram, 4, true, 0));
    EXPECT_EQ(search.candidates.size(), 32'767u);
    EXPECT_EQ(search.candidates.back().offset, 0xFFFC);

    search.clear();
    EXPECT_FALSE(search.active);
    EXPECT_TRUE(search.candidates.empty());
    EXPECT_EQ(search.width, 4);
    EXPECT_FALSE(search.refine(ram, kCompareChanged, 0));  // inactive
}

TEST(LockedCheats, WrittenOncePerFrameInListOrderOnlyWhenAllowed) {
    WorkRam ram{};
    const std::vector<CheatEntry> cheats{
        {0x0010, 2, 0x1234, 1, "first"},
        {0x0011, 1, 0xAB, 1, "overlaps the first's low byte"},
        {0x0020, 1, 0x55, 0, "unlocked"},
        {0x0030, 1, 0x1FF, 1, "too wide: skipped"},
        {0xFFFC, 4, 0xDEADBEEF, 1, "last four bytes"},
    };
    const WorkRamTarget target{ram, true, true};

    // A frame: the game wrote its own values, then the locked cheats win.
    ram[0x0010] = 0x99;
    ram[0x0030] = 0x42;
    applyLockedCheats(cheats, true, target);
    EXPECT_EQ(ram[0x0010], 0x12);
    EXPECT_EQ(ram[0x0011], 0xAB);
    EXPECT_EQ(ram[0x0020], 0x00);
    EXPECT_EQ(ram[0x0030], 0x42);
    EXPECT_EQ(ram[0xFFFC], 0xDE);
    EXPECT_EQ(ram[0xFFFF], 0xEF);

    // Nothing without the setting, the machine-loaded flag or a cartridge.
    struct Gate {
        bool setting;
        WorkRamTarget target;
    };
    const Gate gates[] = {{false, target},
                          {true, {ram, false, true}},
                          {true, {ram, true, false}},
                          {true, {}}};
    for (const Gate& gate : gates) {
        ram[0x0010] = 0x77;
        applyLockedCheats(cheats, gate.setting, gate.target);
        EXPECT_EQ(ram[0x0010], 0x77);
    }

    // A shorter span than work RAM is never written or read past its end.
    std::array<std::uint8_t, 16> small{};
    EXPECT_FALSE(writeCheatToWorkRam({0x000F, 2, 1, 1, ""}, {small, true, true}));
    EXPECT_TRUE(writeCheatToWorkRam({0x000E, 2, 0x0102, 1, ""}, {small, true, true}));
    EXPECT_EQ(small[15], 0x02);
    CheatSearch search;
    ASSERT_TRUE(search.start(small, 2, true, 0));
    EXPECT_EQ(search.candidates.size(), 8u);
}

TEST(LockedCheats, InsertReplacesTheSameOffsetAndWidthAndStopsAtTheLimit) {
    std::vector<CheatEntry> cheats{{0x0010, 1, 1, 0, "a"}};
    EXPECT_EQ(insertCheat(cheats, {0x0010, 2, 2, 1, "b"}), CheatInsert::Appended);
    EXPECT_EQ(insertCheat(cheats, {0x0010, 1, 3, 1, "c"}), CheatInsert::Replaced);
    EXPECT_EQ(cheats, (std::vector<CheatEntry>{{0x0010, 1, 3, 1, "c"}, {0x0010, 2, 2, 1, "b"}}));

    cheats.clear();
    for (std::uint16_t i = 0; i < kMaxCheatEntries; ++i) {
        cheats.push_back({i, 1, 0, 0, ""});
    }
    EXPECT_EQ(insertCheat(cheats, {0x8000, 1, 0, 1, "new"}), CheatInsert::ListFull);
    EXPECT_EQ(insertCheat(cheats, {0x0005, 1, 9, 1, "kept"}), CheatInsert::Replaced);
    EXPECT_EQ(cheats.size(), kMaxCheatEntries);
    EXPECT_EQ(cheats[5].value, 9u);

    // Lock all: every entry locked, the writable ones written and counted.
    WorkRam ram{};
    std::vector<CheatEntry> three{{0, 1, 1, 1, "a"}, {1, 1, 2, 0, "b"}, {2, 1, 0x100, 0, "bad"}};
    EXPECT_EQ(lockAllCheats(three, {ram, true, true}), 2u);
    EXPECT_TRUE(three[1].locked == 1 && three[2].locked == 1);
    EXPECT_EQ(ram[1], 2);
    EXPECT_EQ(lockAllCheats(three, {}), 0u);
}

}  // namespace
