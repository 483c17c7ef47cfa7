#include "tools/CheatDialogModel.h"

#include "media/Bytes.h"

#include <algorithm>

#include "shell/TextEncoding.h"

namespace qira::tools {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// ASCII text as bytes; nothing when a character lies outside ASCII (no
// digit of either base does).
std::optional<std::string> asciiBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const char16_t c : text) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

std::u16string toUtf16Ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace

std::optional<std::uint32_t> readDialogNumber(std::u16string_view text, unsigned width, bool bcd) {
    text = text.substr(0, kDialogNumberChars);
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty() || !isCheatWidth(width)) {
        return std::nullopt;
    }
    const std::optional<std::string> bytes = asciiBytes(text);
    if (!bytes) {
        return std::nullopt;
    }
    if (bytes->size() >= 3 && (*bytes)[0] == '0' && ((*bytes)[1] == 'x' || (*bytes)[1] == 'X')) {
        const std::optional<std::uint32_t> value = parseUnsignedField(std::string_view(*bytes).substr(2), 16);
        return value && valueFitsWidth(*value, width) ? value : std::nullopt;
    }
    const std::optional<std::uint32_t> value = parseUnsignedField(*bytes, 10);
    return value ? convertCheatValue(*value, width, bcd) : std::nullopt;
}

std::u16string formatHexUpper(std::uint32_t value, unsigned digits) {
    std::u16string text;
    state::appendHexNumber(text, value, digits, true);
    return text;
}

std::u16string cheatAddressLabel(std::uint16_t offset) {
    std::u16string text(u"$");
    text.append(formatHexUpper(kWorkRamBase + offset, 6));
    return text;
}

std::u16string formatCandidateRow(std::uint16_t offset, std::uint32_t value, unsigned width) {
    std::u16string text = cheatAddressLabel(offset);
    text.append(u"    ").append(toUtf16Ascii(std::to_string(value)));
    text.append(u"    (0x").append(formatHexUpper(value, 2 * width)).append(u")");
    return text;
}

std::u16string formatCheatValueForEdit(std::uint32_t value, unsigned width) {
    std::u16string text(u"0x");
    text.append(formatHexUpper(value, 2 * width));
    return text;
}

std::u16string formatSavedCheatRowTail(const CheatEntry& entry) {
    std::u16string text(u"    ");
    text.append(cheatAddressLabel(entry.offset)).append(u" = ").append(formatCheatValueForEdit(entry.value, entry.width));
    return text;
}

std::string defaultCheatName(std::uint16_t offset) {
    const std::u16string hex = formatHexUpper(offset, 4);
    return "FC" + std::string(hex.begin(), hex.end());
}

std::optional<TextPair> cheatNameProblem(std::string_view name) {
    if (name.size() > kMaxCheatNameBytes) {
        return kCheatNameTooLong;
    }
    if (!isStorableCheatName(name)) {
        return kCheatNameHasBreaks;
    }
    return std::nullopt;
}

CheatEdits readCheatEdits(std::u16string_view valueText, std::u16string_view nameText, unsigned width, bool bcd) {
    CheatEdits edits;
    edits.warning = kCheatValueOrNameInvalid;
    const std::optional<std::uint32_t> value = readDialogNumber(valueText, width, bcd);
    shell::Utf8Result name = shell::wideToUtf8(nameText.substr(0, kCheatNameChars));
    if (!value || !name.ok) {
        return edits;
    }
    if (const std::optional<TextPair> problem = cheatNameProblem(name.bytes)) {
        edits.warning = *problem;
        return edits;
    }
    edits.value = value;
    edits.name = std::move(name.bytes);
    return edits;
}

CheatEntry cheatForCandidate(std::uint16_t offset, unsigned width, const CheatEdits& edits) {
    CheatEntry entry;
    entry.offset = offset;
    entry.width = static_cast<std::uint8_t>(width);
    entry.value = edits.value.value_or(0);
    entry.locked = 1;
    entry.name = edits.name.empty() ? defaultCheatName(offset) : edits.name;
    return entry;
}

void updateCheat(CheatEntry& entry, const CheatEdits& edits) {
    entry.value = edits.value.value_or(entry.value);
    if (!edits.name.empty()) {
        entry.name = edits.name;
    }
}

bool isValidCandidateRow(const CheatSearch& search, std::size_t row) {
    return row < search.candidates.size() && row < kMaxCandidateRows;
}

CheatDialogSelections selectionsFromMemory(const CheatDialogMemory& memory) {
    CheatDialogSelections selections;
    selections.mode = memory.searchMode == 1 ? 1 : 0;
    selections.width = memory.width == 1 ? 0 : memory.width == 4 ? 2 : 1;
    selections.format = memory.format == 1 ? 1 : 0;
    selections.comparison = memory.comparison >= 2 && memory.comparison <= 4 ? memory.comparison - 1 : 0;
    return selections;
}

unsigned widthFromSelection(int widthIndex) {
    return widthIndex == 0 ? 1 : widthIndex == 2 ? 4 : 2;
}

CheatSearchOutcome runCheatSearch(CheatSearch& search, CheatDialogMemory& memory,
                                  std::span<const std::uint8_t> workRam, const CheatSearchRequest& request) {
    if (workRam.empty()) {
        return CheatSearchOutcome::NoSession;
    }
    const bool fuzzy = request.selections.mode == 1;
    const unsigned width = widthFromSelection(request.selections.width);
    const bool bcd = request.selections.format == 1;
    std::uint32_t value = 0;
    if (!fuzzy) {
        const std::optional<std::uint32_t> entered = readDialogNumber(request.valueText, width, bcd);
        if (!entered) {
            return CheatSearchOutcome::ValueInvalid;
        }
        value = *entered;
    }
    if (request.newSearch) {
        if (!fuzzy && !valueFitsWidth(value, width)) {
            return CheatSearchOutcome::BoundsCheck;
        }
        search.start(workRam, static_cast<std::uint8_t>(width), fuzzy, value);
    } else {
        if (!search.active || search.width != width || (memory.searchMode == 1) != fuzzy) {
            return CheatSearchOutcome::ModeOrWidthChanged;
        }
        const int index = request.selections.comparison;
        const std::uint8_t comparison = index >= 0 && index <= 3 ? static_cast<std::uint8_t>(index + 1) : 1;
        memory.comparison = comparison;
        const bool refined = fuzzy ? search.refine(workRam, comparison, 0) : search.refine(workRam, kCompareEqual, value);
        if (!refined) {
            return CheatSearchOutcome::BoundsCheck;
        }
    }
    memory.searchMode = fuzzy ? 1 : 0;
    memory.width = static_cast<std::uint8_t>(width);
    memory.format = bcd ? 1 : 0;
    return CheatSearchOutcome::Done;
}

}  // namespace qira::tools
