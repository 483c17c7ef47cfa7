#include "tools/CheatEngine.h"

#include "machine/MachineSession.h"

#include <algorithm>
#include <array>
#include <limits>

namespace qira::tools {

namespace {

bool isFieldBreak(char c) {
    return c == '\0' || c == '\t' || c == '\r' || c == '\n';
}

bool keeps(std::uint8_t comparison, std::uint32_t current, std::uint32_t last, std::uint32_t value) {
    switch (comparison) {
    case kCompareEqual:
        return current == value;
    case kCompareChanged:
        return current != last;
    case kCompareUnchanged:
        return current == last;
    case kCompareIncreased:
        return current > last;
    case kCompareDecreased:
        return current < last;
    default:
        return false;
    }
}

// The part of a RAM span that counts as work RAM.
std::span<const std::uint8_t> workRamPart(std::span<const std::uint8_t> ram) {
    return ram.first(std::min(ram.size(), kWorkRamSize));
}

}  // namespace

bool isCheatWidth(unsigned width) {
    return width == 1 || width == 2 || width == 4;
}

bool valueFitsWidth(std::uint32_t value, unsigned width) {
    switch (width) {
    case 1:
        return value <= 0xFF;
    case 2:
        return value <= 0xFFFF;
    case 4:
        return true;
    default:
        return false;
    }
}

bool isStorableCheatName(std::string_view name) {
    return name.size() <= kMaxCheatNameBytes && std::none_of(name.begin(), name.end(), isFieldBreak);
}

bool validateCheatEntry(const CheatEntry& entry) {
    return isCheatWidth(entry.width) && std::size_t{entry.offset} + entry.width <= kWorkRamSize &&
           valueFitsWidth(entry.value, entry.width) && isStorableCheatName(entry.name);
}

std::optional<std::uint32_t> readWorkRamValue(const std::uint8_t* bytes, std::size_t length, std::size_t index,
                                              unsigned width) {
    if (bytes == nullptr || !isCheatWidth(width) || index > length || length - index < width) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value = (value << 8) | bytes[index + i];
    }
    return value;
}

bool encodeBigEndianValue(std::uint8_t* out, unsigned width, std::uint32_t value) {
    if (!valueFitsWidth(value, width)) {
        return false;
    }
    for (unsigned i = 0; i < width; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
    }
    return true;
}

std::optional<std::uint32_t> convertCheatValue(std::uint32_t value, unsigned width, bool bcd) {
    if (!isCheatWidth(width)) {
        return std::nullopt;
    }
    if (!bcd) {
        return valueFitsWidth(value, width) ? std::optional<std::uint32_t>(value) : std::nullopt;
    }
    std::uint32_t packed = 0;
    unsigned digits = 0;
    do {
        if (digits == 2 * width) {
            return std::nullopt;
        }
        packed |= (value % 10) << (4 * digits);
        value /= 10;
        ++digits;
    } while (value != 0);
    return packed;
}

std::optional<std::uint32_t> parseUnsignedField(std::string_view field, unsigned base) {
    if (field.empty() || (base != 10 && base != 16)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : field) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        if (digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

std::string sanitizeCheatName(std::string_view text) {
    std::string name(text.substr(0, kMaxCheatNameBytes));
    std::replace_if(name.begin(), name.end(), isFieldBreak, ' ');
    return name;
}

WorkRamTarget workRamOf(session::MachineSession* session) {
    if (session == nullptr) {
        return {};
    }
    static_assert(sizeof session->bus.workRam == kWorkRamSize);
    return {session->bus.workRam, session->machineLoaded, session->bus.cartridgePresent};
}

bool writeCheatToWorkRam(const CheatEntry& entry, const WorkRamTarget& ram) {
    std::array<std::uint8_t, 4> bytes{};
    if (!validateCheatEntry(entry) || !encodeBigEndianValue(bytes.data(), entry.width, entry.value)) {
        return false;
    }
    if (!ram.machineLoaded || !ram.cartridgePresent ||
        std::size_t{entry.offset} + entry.width > std::min(ram.bytes.size(), kWorkRamSize)) {
        return false;
    }
    std::copy_n(bytes.begin(), entry.width, ram.bytes.begin() + entry.offset);
    return true;
}

void applyLockedCheats(const std::vector<CheatEntry>& cheats, bool cheatSetting, const WorkRamTarget& ram) {
    if (!cheatSetting || ram.bytes.empty()) {
        return;
    }
    for (const CheatEntry& entry : cheats) {
        if (entry.locked == 1) {
            writeCheatToWorkRam(entry, ram);
        }
    }
}

std::size_t lockAllCheats(std::vector<CheatEntry>& cheats, const WorkRamTarget& ram) {
    std::size_t applied = 0;
    for (CheatEntry& entry : cheats) {
        entry.locked = 1;
        if (writeCheatToWorkRam(entry, ram)) {
            ++applied;
        }
    }
    return applied;
}

CheatInsert insertCheat(std::vector<CheatEntry>& cheats, const CheatEntry& entry) {
    const auto same = std::find_if(cheats.begin(), cheats.end(), [&](const CheatEntry& held) {
        return held.offset == entry.offset && held.width == entry.width;
    });
    if (same != cheats.end()) {
        same->value = entry.value;
        same->locked = entry.locked;
        same->name = entry.name;
        return CheatInsert::Replaced;
    }
    if (cheats.size() >= kMaxCheatEntries) {
        return CheatInsert::ListFull;
    }
    cheats.push_back(entry);
    return CheatInsert::Appended;
}

bool CheatSearch::start(std::span<const std::uint8_t> workRam, std::uint8_t searchWidth, bool fuzzy,
                        std::uint32_t value) {
    const std::span<const std::uint8_t> ram = workRamPart(workRam);
    if (ram.empty() || !isCheatWidth(searchWidth)) {
        return false;
    }
    std::vector<SearchCandidate> found;
    const std::size_t step = searchWidth == 1 ? 1 : 2;
    found.reserve(kWorkRamSize / step);
    for (std::size_t offset = 0; offset + searchWidth <= ram.size(); offset += step) {
        const std::uint32_t current = *readWorkRamValue(ram.data(), ram.size(), offset, searchWidth);
        if (fuzzy || current == value) {
            found.push_back({static_cast<std::uint16_t>(offset), current});
        }
    }
    candidates = std::move(found);
    width = searchWidth;
    active = true;
    return true;
}

bool CheatSearch::refine(std::span<const std::uint8_t> workRam, std::uint8_t comparison, std::uint32_t value) {
    const std::span<const std::uint8_t> ram = workRamPart(workRam);
    if (!active) {
        return false;
    }
    if (comparison == kCompareEqual && !valueFitsWidth(value, width)) {
        return false;
    }
    std::size_t kept = 0;
    for (const SearchCandidate& candidate : candidates) {
        const std::optional<std::uint32_t> current = readWorkRamValue(ram.data(), ram.size(), candidate.offset, width);
        if (current && keeps(comparison, *current, candidate.lastValue, value)) {
            candidates[kept++] = {candidate.offset, *current};
        }
    }
    candidates.resize(kept);
    return true;
}

void CheatSearch::clear() {
    candidates.clear();
    active = false;
}

}  // namespace qira::tools
