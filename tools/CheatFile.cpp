#include "tools/CheatFile.h"

#include "media/Bytes.h"

#include <algorithm>
#include <array>

namespace qira::tools {

namespace {

constexpr std::size_t kRecordFields = 5;

CheatFileLoadResult loadFailure(std::wstring message) {
    CheatFileLoadResult result;
    result.ok = false;
    result.status = CheatFileStatus::Refused;
    result.message = std::move(message);
    return result;
}

CheatFileWriteResult writeFailure(std::wstring_view message) {
    return {false, std::wstring(message)};
}

// The entry a record line describes, or nothing when the line is to be
// skipped.
std::optional<CheatEntry> parseRecord(std::string_view line) {
    std::array<std::string_view, kRecordFields> fields;
    for (std::size_t i = 0; i + 1 < kRecordFields; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[kRecordFields - 1] = line;
    const std::optional<std::uint32_t> address = parseUnsignedField(fields[0], 16);
    const std::optional<std::uint32_t> width = parseUnsignedField(fields[1], 10);
    const std::optional<std::uint32_t> value = parseUnsignedField(fields[2], 16);
    const std::optional<std::uint32_t> locked = parseUnsignedField(fields[3], 10);
    if (!address || !width || !value || !locked) {
        return std::nullopt;
    }
    if (*address < kWorkRamBase || *address >= kWorkRamBase + kWorkRamSize || !isCheatWidth(*width) || *locked > 1) {
        return std::nullopt;
    }
    CheatEntry entry;
    entry.offset = static_cast<std::uint16_t>(*address - kWorkRamBase);
    entry.width = static_cast<std::uint8_t>(*width);
    entry.value = *value;
    entry.locked = static_cast<std::uint8_t>(*locked);
    entry.name = sanitizeCheatName(fields[4]);
    if (!validateCheatEntry(entry)) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

CheatFileLoadResult parseCheatText(const std::uint8_t* bytes, std::size_t size) {
    if (size > kMaxCheatFileBytes) {
        return loadFailure(L"The cheat file exceeds its safe limits.");
    }
    // A UTF-8 byte-order mark is no comment and no header: such a file is
    // refused like any other unknown first line.
    std::string_view text(reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size);
    std::vector<CheatEntry> entries;
    bool headerSeen = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (!headerSeen) {
            if (line != kCheatFileHeader && line != kLegacyCheatFileHeader) {
                return loadFailure(L"The cheat file header is invalid.");
            }
            headerSeen = true;
            continue;
        }
        if (line.size() > kMaxCheatLineBytes || entries.size() >= kMaxCheatEntries) {
            return loadFailure(L"The cheat file exceeds its safe limits.");
        }
        if (const std::optional<CheatEntry> entry = parseRecord(line)) {
            insertCheat(entries, *entry);
        }
    }
    if (!headerSeen) {
        return loadFailure(L"The cheat file is empty or has no valid header.");
    }
    CheatFileLoadResult result;
    result.entries = std::move(entries);
    result.ok = true;
    result.status = CheatFileStatus::Loaded;
    return result;
}

CheatText formatCheatText(const std::vector<CheatEntry>& entries) {
    CheatText result;
    if (entries.size() > kMaxCheatEntries) {
        result.message = L"The cheat file request is outside its safe limits.";
        return result;
    }
    std::string& text = result.text;
    text.reserve(entries.size() * 64 + 72);
    text.append(kCheatFileComment).push_back('\n');
    text.append(kCheatFileHeader).push_back('\n');
    for (const CheatEntry& entry : entries) {
        if (!validateCheatEntry(entry)) {
            result.text.clear();
            result.message = L"A cheat entry is invalid.";
            return result;
        }
        state::appendHexNumber(text, kWorkRamBase + entry.offset, 6);
        text.push_back('\t');
        text.push_back(static_cast<char>('0' + entry.width));
        text.push_back('\t');
        state::appendHexNumber(text, entry.value, 2u * entry.width);
        text.push_back('\t');
        text.push_back(entry.locked == 1 ? '1' : '0');
        text.push_back('\t');
        text.append(sanitizeCheatName(entry.name));
        text.push_back('\n');
    }
    if (text.size() > kMaxCheatFileBytes) {
        result.text.clear();
        result.message = L"The cheat file exceeds its safe size limit.";
        return result;
    }
    result.ok = true;
    return result;
}

CheatFileLoadResult readCheatFile(state::MediaFileHost& host, const std::wstring& path) {
    if (path.empty() || !state::isAbsolutePath(path)) {
        return loadFailure(L"The cheat file path must be absolute.");
    }
    switch (host.probePath(path)) {
    case state::PathKind::Absent:
        return {};
    case state::PathKind::Unreadable:
        return loadFailure(L"The cheat file could not be inspected.");
    case state::PathKind::Directory:
        return loadFailure(L"The cheat path is not a regular file.");
    case state::PathKind::File:
        break;
    }
    // No lower bound here, so that an empty file is reported as such.
    state::BinaryFileResult file = state::loadBinaryFile(host, path, 0, kMaxCheatFileBytes);
    if (!file.ok) {
        return loadFailure(std::move(file.message));
    }
    return parseCheatText(file.bytes.data(), file.bytes.size());
}

CheatFileWriteResult writeCheatFile(state::AtomicWriteHost& host, const std::wstring& path,
                                    const std::vector<CheatEntry>& entries) {
    if (path.empty() || !state::isAbsolutePath(path) || entries.size() > kMaxCheatEntries) {
        return writeFailure(L"The cheat file request is outside its safe limits.");
    }
    const CheatText text = formatCheatText(entries);
    if (!text.ok) {
        return writeFailure(text.message);
    }
    const state::AtomicWriteResult written = state::writeFileAtomically(
        host, path, reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size());
    return {written.ok, written.message};
}

CheatFileState cheatFileStateAfterLoad(const CheatFileLoadResult& load) {
    CheatFileState fileState;
    if (!load.ok) {
        fileState.protectedFile = true;
        fileState.reason = load.message;
    }
    return fileState;
}

bool maySaveCheatFile(const CheatFileState& fileState) {
    return !fileState.protectedFile;
}

CheatSaveResult saveCheatList(state::AtomicWriteHost& host, CheatFileState& fileState, bool cheatSetting,
                              bool cheatsEnabled, const std::wstring& path, const std::vector<CheatEntry>& entries) {
    if (!cheatSetting || !cheatsEnabled || path.empty()) {
        return {CheatSaveOutcome::Failed, std::wstring(kCheatFileUnavailable)};
    }
    if (!maySaveCheatFile(fileState)) {
        if (fileState.told) {
            return {CheatSaveOutcome::KeptTold, fileState.reason};
        }
        fileState.told = true;
        return {CheatSaveOutcome::KeptTellNow, fileState.reason};
    }
    const CheatFileWriteResult written = writeCheatFile(host, path, entries);
    if (!written.ok) {
        return {CheatSaveOutcome::Failed, written.message};
    }
    return {CheatSaveOutcome::Saved, {}};
}

}  // namespace qira::tools
