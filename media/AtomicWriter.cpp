#include "media/AtomicWriter.h"

#include "media/Bytes.h"

#include "media/BinaryFile.h"

#include <algorithm>

namespace qira::state {

namespace {

AtomicWriteResult writeFailure(std::wstring message) {
    AtomicWriteResult result;
    result.message = std::move(message);
    return result;
}

struct TargetParts {
    std::wstring folder;
    std::wstring name;
};

// Splits the target into its folder and file name. A folder that is a root
// keeps its separator (C:\ stays C:\, not the drive's current folder C:).
TargetParts splitTarget(AtomicWriteHost& host, const std::wstring& target) {
    TargetParts parts;
    const std::size_t at = target.find_last_of(L"\\/");
    if (at == std::wstring::npos) {
        if (target.size() >= 2 && target[1] == L':') {
            parts.folder = target.substr(0, 2);
            parts.name = target.substr(2);
        } else {
            parts.folder = host.currentDirectory();
            parts.name = target;
        }
        return parts;
    }
    parts.name = target.substr(at + 1);
    parts.folder = target.substr(0, at);
    const bool root = std::all_of(parts.folder.begin(), parts.folder.end(), isPathSeparator) ||
                      (parts.folder.size() == 2 && parts.folder[1] == L':');
    if (root) {
        parts.folder = target.substr(0, at + 1);
    }
    return parts;
}

}  // namespace

std::wstring temporaryFileName(const std::wstring& fileName, const std::uint8_t (&random)[8]) {
    std::wstring name = fileName + L".tmp-";
    appendHex(name, random, sizeof random);
    return name;
}

AtomicWriteResult writeFileAtomically(AtomicWriteHost& host, const std::wstring& target, const std::uint8_t* data,
                                      std::uint64_t size) {
    if (target.empty() || fileNameOf(target).empty()) {
        return writeFailure(L"The destination path is invalid.");
    }
    const TargetParts parts = splitTarget(host, target);
    if (parts.name.empty()) {
        return writeFailure(L"The destination path is invalid.");
    }
    if (!host.createDirectories(parts.folder)) {
        return writeFailure(L"The destination directory could not be created.");
    }

    std::wstring temporary;
    std::uintptr_t file = 0;
    bool created = false;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !created; ++attempt) {
        std::uint8_t random[8] = {};
        if (!host.randomBytes(random, sizeof random)) {
            return writeFailure(L"Secure temporary-name generation failed.");
        }
        const std::wstring name = temporaryFileName(parts.name, random);
        temporary = parts.folder.back() == L':' ? parts.folder + name : joinPath(parts.folder, name);
        const AtomicWriteHost::CreateResult made = host.createNew(temporary);
        if (made.ok) {
            file = made.file;
            created = true;
        } else if (!made.exists) {
            return writeFailure(host.failureText(L"CreateFileW", made.error));
        }
    }
    if (!created) {
        return writeFailure(L"A unique temporary file could not be created.");
    }

    // From here a failure closes the file and deletes it.
    auto abandon = [&](std::wstring message) {
        host.closeFile(file);
        host.deleteFile(temporary);
        return writeFailure(std::move(message));
    };
    std::uint64_t written = 0;
    while (written < size) {
        const std::uint32_t ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(size - written, 0xFFFFFFFFu));
        const AtomicWriteHost::WriteResult result = host.writeFile(file, data + written, ask);
        if (!result.ok) {
            return abandon(host.failureText(L"WriteFile", result.error));
        }
        if (result.written != ask) {
            // A short write succeeded as a call; the system has no error
            // text for it, so say what happened.
            return abandon(L"WriteFile failed: fewer bytes were written than requested.");
        }
        written += result.written;
    }
    const AtomicWriteHost::Outcome flushed = host.flushFile(file);
    if (!flushed.ok) {
        return abandon(host.failureText(L"FlushFileBuffers", flushed.error));
    }
    // The published file must be an ordinary one: backup and sync tools skip
    // files that keep the temporary attribute.
    const AtomicWriteHost::Outcome ordinary = host.makeOrdinary(file);
    if (!ordinary.ok) {
        return abandon(host.failureText(L"SetFileInformationByHandle", ordinary.error));
    }
    host.closeFile(file);
    const AtomicWriteHost::Outcome moved = host.replaceFile(temporary, target);
    if (!moved.ok) {
        host.deleteFile(temporary);
        return writeFailure(host.failureText(L"MoveFileExW", moved.error));
    }
    AtomicWriteResult result;
    result.ok = true;
    return result;
}

}  // namespace qira::state
