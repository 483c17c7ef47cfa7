#pragma once
// The platform-free side of the memory search and cheat manager dialog:
// number input, row texts, the search step with its warnings, the
// remembered choices, and the checks on a cheat's name. The dialog procedure
// reads the controls, calls these and shows what they answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/CheatEngine.h"

namespace qira::tools {

// A user-visible text in its two written forms; the UI-text selection picks
// one (and the other languages by the English text).
struct TextPair {
    std::u16string_view traditionalChinese;
    std::u16string_view english;
};

// The candidate list box shows at most this many rows.
inline constexpr std::size_t kMaxCandidateRows = 4'096;
// Characters of an edit control's text that are read.
inline constexpr std::size_t kDialogNumberChars = 63;

// The text of a value edit as a number for a width of 1, 2 or 4: blanks and
// tabs around it are ignored; "0x" and hexadecimal digits give that value
// (the BCD flag is not applied) when it fits the width; otherwise decimal
// digits, converted with convertCheatValue(value, width, bcd). Anything
// else, an overflow or a misfit gives nothing. Only the first 63 characters
// count.
std::optional<std::uint32_t> readDialogNumber(std::u16string_view text, unsigned width, bool bcd);

// Upper-case hexadecimal without leading zeros, padded with "0" to `digits`.
std::u16string formatHexUpper(std::uint32_t value, unsigned digits);
// "$FC0123": the work-RAM address of an offset.
std::u16string cheatAddressLabel(std::uint16_t offset);
// "$FC0123    100    (0x64)": a candidate row with the current value.
std::u16string formatCandidateRow(std::uint16_t offset, std::uint32_t value, unsigned width);
// "0x001F": a value as the value edit shows it (2 x width digits).
std::u16string formatCheatValueForEdit(std::uint32_t value, unsigned width);
// "    $FC0010 = 0x001F": what a saved-cheat row shows after its lock prefix
// and its name (the name, or cheatAddressLabel when it is empty or not
// valid UTF-8).
std::u16string formatSavedCheatRowTail(const CheatEntry& entry);
// "FC0010": the name Add + Lock gives a cheat whose name edit is empty.
std::string defaultCheatName(std::uint16_t offset);

// Why a (UTF-8) name cannot be stored in the cheat file, or nothing when it
// can.
std::optional<TextPair> cheatNameProblem(std::string_view name);

// Characters of the name edit that are read.
inline constexpr std::size_t kCheatNameChars = 256;

// What Add + Lock and Update read from the value and name edits: the value
// for the width (readDialogNumber) and the name as UTF-8 (at most 256
// characters read), or the warning to show.
struct CheatEdits {
    std::optional<std::uint32_t> value;  // set when both edits are usable
    std::string name;                    // UTF-8; may be empty
    TextPair warning;                    // when `value` is not set
};
CheatEdits readCheatEdits(std::u16string_view valueText, std::u16string_view nameText, unsigned width, bool bcd);

// Add + Lock's entry for a candidate: locked, named by the edit or, when
// that is empty, by defaultCheatName.
CheatEntry cheatForCandidate(std::uint16_t offset, unsigned width, const CheatEdits& edits);
// Update: the new value, and the new name unless it is empty.
void updateCheat(CheatEntry& entry, const CheatEdits& edits);

// True when a row of the candidate list names a candidate.
bool isValidCandidateRow(const CheatSearch& search, std::size_t row);

// The four choices the dialog remembers between openings.
struct CheatDialogMemory {
    std::uint8_t searchMode = 0;  // 1 fuzzy, otherwise exact
    std::uint8_t width = 2;       // 1, 2 or 4
    std::uint8_t format = 0;      // 1 BCD displayed digits, otherwise decimal
    std::uint8_t comparison = 1;  // 1 changed, 2 unchanged, 3 increased, 4 decreased
};

// The combo selections of the dialog (search mode, width, format, compare).
struct CheatDialogSelections {
    int mode = 0;        // 0 exact, 1 fuzzy
    int width = 1;       // 0 8-bit, 1 16-bit, 2 32-bit
    int format = 0;      // 0 decimal, 1 BCD
    int comparison = 0;  // 0 changed .. 3 decreased
};
CheatDialogSelections selectionsFromMemory(const CheatDialogMemory& memory);
unsigned widthFromSelection(int widthIndex);

// New Search and Refine.
struct CheatSearchRequest {
    bool newSearch = true;
    CheatDialogSelections selections;
    std::u16string_view valueText;  // the value edit (exact mode)
};
enum class CheatSearchOutcome : std::uint8_t {
    NoSession,           // nothing done
    Done,                // candidates changed: refresh the list
    ValueInvalid,        // warning kSearchValueInvalid
    BoundsCheck,         // warning kSearchBoundsCheck
    ModeOrWidthChanged,  // warning kSearchModeChanged
};
// `workRam` is the session's 64 KiB work RAM, empty without a session.
CheatSearchOutcome runCheatSearch(CheatSearch& search, CheatDialogMemory& memory,
                                  std::span<const std::uint8_t> workRam, const CheatSearchRequest& request);

// Texts of the dialog's own warnings and of the cheat-file state.
inline constexpr TextPair kCheatsCaption{u"Zorv - 金手指", u"Zorv - Cheats"};
inline constexpr TextPair kSearchValueInvalid{
    u"請輸入可放入所選位元寬度的十進位數字，或使用 0x 開頭輸入十六進位。",
    u"Enter a decimal value that fits the selected width, or use a 0x prefix for hexadecimal."};
inline constexpr TextPair kSearchBoundsCheck{u"搜尋要求未通過 64KB 工作記憶體的範圍檢查。",
                                             u"The search request failed the 64 KiB work-RAM bounds check."};
inline constexpr TextPair kSearchModeChanged{u"搜尋模式或位元寬度已改變，請先按「開始新搜尋」。",
                                             u"The search mode or value width changed. Start a new search first."};
inline constexpr TextPair kCheatValueOrNameInvalid{u"數值或名稱無效。", u"The value or name is invalid."};
inline constexpr TextPair kCheatNameHasBreaks{u"金手指名稱不可包含定位字元、換行或 NUL 字元。",
                                              u"The cheat name cannot contain tabs, line breaks or NUL characters."};
inline constexpr TextPair kCheatNameTooLong{u"金手指名稱過長（最多 1024 位元組的 UTF-8）。",
                                            u"The cheat name is too long (at most 1024 bytes of UTF-8)."};
// Shown once per game when the cheat file exists but could not be loaded;
// the file state's (English) reason follows.
inline constexpr TextPair kCheatFileKept{
    u"此遊戲的 .cht 檔存在但無法安全載入，因此會保持原檔不變；本次執行中的金手指變更只保留在記憶體中。\n",
    u"This game's .cht file exists but could not be loaded safely, so it is kept unchanged; cheat changes "
    u"stay in memory for this session only.\n"};
// Lock all's status line, in place of the "not saved" remark: the file state's
// reason follows.
inline constexpr TextPair kLockAllCheatFileKept{u"；.cht 檔無法安全載入，已保持原檔不變：",
                                                u"; the .cht file could not be loaded safely and was kept unchanged: "};
inline constexpr TextPair kCheatFileKeptCaption{u"Zorv - .cht 保持不變", u"Zorv - .cht kept unchanged"};

}  // namespace qira::tools
