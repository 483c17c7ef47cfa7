#pragma once
// The cheat engine: cheats patch the console's 64 KiB work RAM (the 68000's
// 0xFC0000-0xFCFFFF; a cheat's offset is its address minus 0xFC0000).
// Multi-byte values are big-endian, as the 68000 stores them, and cheats are
// written straight into the work-RAM bytes, never through the bus.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qira::session {
class MachineSession;
}

namespace qira::tools {

inline constexpr std::size_t kWorkRamSize = 0x10000;
inline constexpr std::uint32_t kWorkRamBase = 0xFC0000;
inline constexpr std::size_t kMaxCheatEntries = 1'024;
inline constexpr std::size_t kMaxCheatNameBytes = 1'024;

struct CheatEntry {
    std::uint16_t offset = 0;  // in work RAM
    std::uint8_t width = 1;    // 1, 2 or 4 bytes
    std::uint32_t value = 0;
    std::uint8_t locked = 0;   // 1: written after every frame
    std::string name;          // UTF-8, at most 1,024 bytes
    bool operator==(const CheatEntry&) const = default;
};

bool isCheatWidth(unsigned width);
// True when the value fits a width of 1, 2 or 4 bytes.
bool valueFitsWidth(std::uint32_t value, unsigned width);
// A name the cheat file can hold: at most 1,024 bytes, no NUL, TAB, CR or LF.
bool isStorableCheatName(std::string_view name);
// Width 1, 2 or 4; the bytes inside work RAM; the value fits the width; the
// name storable.
bool validateCheatEntry(const CheatEntry& entry);

// The big-endian value of `width` bytes at `index`; nothing when the width is
// not 1, 2 or 4 or the bytes do not lie inside the range.
std::optional<std::uint32_t> readWorkRamValue(const std::uint8_t* bytes, std::size_t length, std::size_t index,
                                              unsigned width);
// Writes `width` bytes big-endian; false (nothing written) when the width is
// not 1, 2 or 4 or the value does not fit.
bool encodeBigEndianValue(std::uint8_t* out, unsigned width, std::uint32_t value);
// Without `bcd`: the value when it fits the width. With it: the decimal
// digits as packed BCD, units in the lowest four bits (1234 -> 0x1234), when
// there are at most 2 x width digits.
std::optional<std::uint32_t> convertCheatValue(std::uint32_t value, unsigned width, bool bcd);

// The whole field as an unsigned 32-bit number in base 10 or 16: no sign,
// blank, prefix or locale; leading zeros allowed.
std::optional<std::uint32_t> parseUnsignedField(std::string_view field, unsigned base);
// The first 1,024 bytes (cut even inside a UTF-8 sequence) with NUL, TAB, LF
// and CR replaced by blanks.
std::string sanitizeCheatName(std::string_view text);

// The work RAM cheats are written into, with the two flags that must both be
// set for a write: the session's machine-loaded flag and the bus's
// cartridge-present flag. `bytes` is empty when there is no session.
struct WorkRamTarget {
    std::span<std::uint8_t> bytes;  // the 64 KiB work RAM
    bool machineLoaded = false;
    bool cartridgePresent = false;
};

// The session's work RAM and flags; an empty target for a null session.
WorkRamTarget workRamOf(session::MachineSession* session);

// Writes one valid entry's value into work RAM when the target allows it;
// true when the bytes were written. The locked flag is not looked at.
bool writeCheatToWorkRam(const CheatEntry& entry, const WorkRamTarget& ram);

// After Load ROM and after every emulated frame: nothing unless the cheat
// setting is on and a session exists; then every locked, valid entry in list
// order (a later entry wins where two overlap).
void applyLockedCheats(const std::vector<CheatEntry>& cheats, bool cheatSetting, const WorkRamTarget& ram);

// Locks every entry and writes each that can be written; answers how many
// were written.
std::size_t lockAllCheats(std::vector<CheatEntry>& cheats, const WorkRamTarget& ram);

// An entry with the same offset and width as one in the list replaces that
// one's value, locked flag and name in place; otherwise it is appended
// unless the list already holds 1,024 entries.
enum class CheatInsert : std::uint8_t { Replaced, Appended, ListFull };
CheatInsert insertCheat(std::vector<CheatEntry>& cheats, const CheatEntry& entry);

// --- Memory search -----------------------------------------------------------

struct SearchCandidate {
    std::uint16_t offset = 0;
    std::uint32_t lastValue = 0;
    bool operator==(const SearchCandidate&) const = default;
};

enum SearchComparison : std::uint8_t {
    kCompareEqual = 0,      // equal to a given value
    kCompareChanged = 1,    // against each candidate's last value
    kCompareUnchanged = 2,
    kCompareIncreased = 3,
    kCompareDecreased = 4,
};

struct CheatSearch {
    std::vector<SearchCandidate> candidates;
    std::uint8_t width = 2;
    bool active = false;

    // A new search over the 64 KiB work RAM: offsets step by 1 for width 1
    // and by 2 for widths 2 and 4 while the value lies inside; every offset
    // (fuzzy) or those holding `value` (exact). Becomes active. False, with
    // the search untouched, for a width other than 1, 2 or 4 or no RAM.
    bool start(std::span<const std::uint8_t> workRam, std::uint8_t searchWidth, bool fuzzy, std::uint32_t value);

    // Keeps the candidates that pass the comparison (each against its last
    // value, or against `value` for kCompareEqual); survivors take their
    // current value. False when inactive, or for kCompareEqual with a value
    // that does not fit the width (candidates untouched).
    bool refine(std::span<const std::uint8_t> workRam, std::uint8_t comparison, std::uint32_t value);

    // Load ROM and restart: no candidates, inactive; the width stays.
    void clear();
};

}  // namespace qira::tools
