// The cheat manager's platform-free side: number input, the search step
// with its warnings and remembered choices, row texts and name checks.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tools/CheatDialogModel.h"

namespace {

using namespace qira::tools;

std::string narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

TEST(DialogNumber, DecimalHexadecimalAndBcdInput) {
    struct Case {
        const char16_t* text;
        unsigned width;
        bool bcd;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {u"0x12", 2, false, 0x12},       {u" 0x12 ", 2, false, 0x12},   {u"\t0x12\t", 2, false, 0x12},
        {u"0X1f", 1, false, 0x1F},       {u"18", 2, false, 18},         {u"  10", 1, false, 10},
        {u"0x", 2, false, std::nullopt}, {u"12a", 2, false, std::nullopt}, {u"-1", 2, false, std::nullopt},
        {u"+1", 2, false, std::nullopt}, {u"1 2", 2, false, std::nullopt}, {u"", 2, false, std::nullopt},
        {u" \t ", 2, false, std::nullopt}, {u"0x100", 1, false, std::nullopt}, {u"256", 1, false, std::nullopt},
        {u"300", 1, false, std::nullopt}, {u"0xffffffff", 4, false, 0xFFFFFFFF},
        {u"0x100000000", 4, false, std::nullopt}, {u"4294967296", 4, false, std::nullopt},
        {u"1234", 2, true, 0x1234},      {u"12345", 2, true, std::nullopt}, {u"99", 1, true, 0x99},
        {u"0x1234", 2, true, 0x1234},    {u"0x99", 1, true, 0x99},      {u"0x0g", 1, false, std::nullopt},
        {u"\uFF11", 1, false, std::nullopt},  // a full-width digit is no digit
        {u"007", 1, false, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readDialogNumber(c.text, c.width, c.bcd), c.expected)
            << narrow(c.text) << " width " << c.width << " bcd " << c.bcd;
    }
    // Only the first 63 characters are read.
    EXPECT_EQ(readDialogNumber(std::u16string(62, u'0') + u"7", 1, false), 7u);
    EXPECT_EQ(readDialogNumber(std::u16string(63, u'0') + u"7", 1, false), 0u);
}

struct Dialog {
    std::array<std::uint8_t, kWorkRamSize> ram{};
    CheatSearch search;
    CheatDialogMemory memory;

    CheatSearchOutcome run(bool newSearch, int mode, int width, int format, int compare, std::u16string_view text) {
        return runCheatSearch(search, memory, ram, {newSearch, {mode, width, format, compare}, text});
    }
};

TEST(DialogSearch, ExactSearchesAndTheirWarningsInOrder) {
    Dialog d;
    d.ram[0x0010] = 0x00;
    d.ram[0x0011] = 0x12;
    d.ram[0x0041] = 0x00;
    d.ram[0x0042] = 0x12;  // 0x0012 at an odd offset only, 0x1200 at an even one
    d.ram[0x0100] = 0x12;
    d.ram[0x0101] = 0x34;

    EXPECT_EQ(d.run(true, 0, 1, 0, 0, u" 0x12\t"), CheatSearchOutcome::Done);
    EXPECT_EQ(d.search.candidates, (std::vector<SearchCandidate>{{0x0010, 0x12}}));

    // BCD 1234 at width 2 looks for the bytes 0x12 0x34.
    EXPECT_EQ(d.run(true, 0, 1, 1, 0, u"1234"), CheatSearchOutcome::Done);
    EXPECT_EQ(d.search.candidates, (std::vector<SearchCandidate>{{0x0100, 0x1234}}));
    EXPECT_EQ(d.memory.format, 1);

    // 300 for an 8-bit search is refused by the number input before the
    // bounds check could see it; the candidates stay.
    for (const char16_t* text : {u"300", u"0x", u"12a", u"-1"}) {
        EXPECT_EQ(d.run(true, 0, 0, 0, 0, text), CheatSearchOutcome::ValueInvalid) << narrow(text);
        EXPECT_EQ(d.run(false, 0, 0, 1, 0, text), CheatSearchOutcome::ValueInvalid) << narrow(text);
    }
    EXPECT_EQ(d.search.candidates.size(), 1u);
    EXPECT_EQ(d.memory.width, 2);

    // Refine after changing the width, or the mode, without a new search.
    EXPECT_EQ(d.run(false, 0, 0, 0, 0, u"1"), CheatSearchOutcome::ModeOrWidthChanged);
    EXPECT_EQ(d.run(false, 1, 1, 0, 0, u""), CheatSearchOutcome::ModeOrWidthChanged);
    EXPECT_EQ(d.search.candidates.size(), 1u);

    // An exact refine keeps the candidates still holding the value.
    d.ram[0x0101] = 0x35;
    EXPECT_EQ(d.run(false, 0, 1, 1, 0, u"1235"), CheatSearchOutcome::Done);
    EXPECT_EQ(d.search.candidates, (std::vector<SearchCandidate>{{0x0100, 0x1235}}));

    Dialog none;
    EXPECT_EQ(runCheatSearch(none.search, none.memory, {}, {true, {}, u"1"}), CheatSearchOutcome::NoSession);
}

TEST(DialogSearch, FuzzyRefineRemembersTheComparison) {
    Dialog d;
    EXPECT_EQ(d.run(true, 1, 0, 0, 0, u"ignored text"), CheatSearchOutcome::Done);
    EXPECT_EQ(d.search.candidates.size(), 65'536u);
    EXPECT_EQ(d.memory.searchMode, 1);
    EXPECT_EQ(d.memory.width, 1);
    d.ram[3] = 9;
    EXPECT_EQ(d.run(false, 1, 0, 0, 2, u""), CheatSearchOutcome::Done);  // increased
    EXPECT_EQ(d.search.candidates, (std::vector<SearchCandidate>{{3, 9}}));
    EXPECT_EQ(d.memory.comparison, 3);
    const CheatDialogSelections again = selectionsFromMemory(d.memory);
    EXPECT_EQ(again.mode, 1);
    EXPECT_EQ(again.width, 0);
    EXPECT_EQ(again.comparison, 2);
    // The start-up memory selects exact, 16-bit, decimal, changed.
    const CheatDialogSelections initial = selectionsFromMemory(CheatDialogMemory{});
    EXPECT_EQ(initial.mode, 0);
    EXPECT_EQ(initial.width, 1);
    EXPECT_EQ(initial.format, 0);
    EXPECT_EQ(initial.comparison, 0);
}

TEST(DialogText, RowsAndDefaultNames) {
    EXPECT_EQ(narrow(formatHexUpper(0x1F, 4)), "001F");
    EXPECT_EQ(narrow(formatHexUpper(0x12345, 2)), "12345");
    EXPECT_EQ(narrow(formatHexUpper(0, 0)), "0");
    EXPECT_EQ(narrow(formatCandidateRow(0x0123, 100, 1)), "$FC0123    100    (0x64)");
    EXPECT_EQ(narrow(formatCandidateRow(0xFFFC, 0xDEADBEEF, 4)), "$FCFFFC    3735928559    (0xDEADBEEF)");
    EXPECT_EQ(narrow(formatCheatValueForEdit(0x1F, 2)), "0x001F");
    EXPECT_EQ(narrow(formatSavedCheatRowTail({0x0010, 2, 0x1F, 1, "Lives"})), "    $FC0010 = 0x001F");
    EXPECT_EQ(narrow(cheatAddressLabel(0x0010)), "$FC0010");
    EXPECT_EQ(defaultCheatName(0x0010), "FC0010");
    EXPECT_EQ(defaultCheatName(0xABCD), "FCABCD");

    CheatSearch search;
    search.candidates.resize(5000);
    EXPECT_TRUE(isValidCandidateRow(search, 4095));
    EXPECT_FALSE(isValidCandidateRow(search, 4096));
    search.candidates.resize(3);
    EXPECT_FALSE(isValidCandidateRow(search, 3));
}

TEST(DialogText, NamesTheFileCannotHoldAreRefusedWithAMessage) {
    EXPECT_FALSE(cheatNameProblem("Lives"));
    EXPECT_FALSE(cheatNameProblem(""));
    EXPECT_FALSE(cheatNameProblem(std::string(1024, 'n')));
    for (const std::string& bad : {std::string("a\tb"), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        const std::optional<TextPair> problem = cheatNameProblem(bad);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->english, kCheatNameHasBreaks.english);
    }
    const std::optional<TextPair> tooLong = cheatNameProblem(std::string(1025, 'n'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->english, kCheatNameTooLong.english);
    EXPECT_FALSE(tooLong->traditionalChinese.empty());
}

TEST(DialogEdits, AddAndUpdateReadTheValueAndNameEdits) {
    // Add + Lock with an empty name names the cheat by its address; the
    // value follows the width and the format.
    CheatEdits edits = readCheatEdits(u" 500 ", u"", 2, false);
    ASSERT_TRUE(edits.value);
    CheatEntry added = cheatForCandidate(0x0010, 2, edits);
    EXPECT_EQ(added, (CheatEntry{0x0010, 2, 500, 1, "FC0010"}));
    edits = readCheatEdits(u"1234", u"Score \u5206", 2, true);
    ASSERT_TRUE(edits.value);
    EXPECT_EQ(cheatForCandidate(0x0010, 2, edits), (CheatEntry{0x0010, 2, 0x1234, 1, "Score \xE5\x88\x86"}));

    // Update keeps the name when the name edit is empty.
    updateCheat(added, readCheatEdits(u"0x01F4", u"", 2, false));
    EXPECT_EQ(added, (CheatEntry{0x0010, 2, 0x01F4, 1, "FC0010"}));
    updateCheat(added, readCheatEdits(u"7", u"Lives", 2, false));
    EXPECT_EQ(added, (CheatEntry{0x0010, 2, 7, 1, "Lives"}));

    // A value that does not fit, an unpaired surrogate or a name the file
    // cannot hold gives its warning and no value.
    struct Case {
        std::u16string value;
        std::u16string name;
        unsigned width;
        TextPair warning;
    };
    const Case cases[] = {
        {u"256", u"Lives", 1, kCheatValueOrNameInvalid},
        {u"0x", u"Lives", 2, kCheatValueOrNameInvalid},
        {u"1", std::u16string(1, char16_t(0xD800)), 2, kCheatValueOrNameInvalid},
        {u"1", u"a\tb", 2, kCheatNameHasBreaks},
    };
    for (const Case& c : cases) {
        const CheatEdits refused = readCheatEdits(c.value, c.name, c.width, false);
        EXPECT_FALSE(refused.value) << narrow(c.value);
        EXPECT_EQ(refused.warning.english, c.warning.english) << narrow(c.value);
    }
    // Only the first 256 characters of the name are read.
    edits = readCheatEdits(u"1", std::u16string(300, u'n'), 1, false);
    ASSERT_TRUE(edits.value);
    EXPECT_EQ(edits.name, std::string(kCheatNameChars, 'n'));
}

}  // namespace
