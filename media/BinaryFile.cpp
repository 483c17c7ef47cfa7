#include "media/BinaryFile.h"

#include "media/Bytes.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace qira::state {

namespace {

BinaryFileResult fileFailure(std::uint8_t error, const wchar_t* message) {
    BinaryFileResult result;
    result.error = error;
    result.message = message;
    return result;
}

// Closes the host file on every path out of loadBinaryFile.
class OpenFile {
public:
    OpenFile(MediaFileHost& host, std::uintptr_t file) : host_(host), file_(file) {}
    ~OpenFile() { host_.closeFile(file_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

private:
    MediaFileHost& host_;
    std::uintptr_t file_;
};

}  // namespace

BinaryFileResult loadBinaryFile(MediaFileHost& host, const std::wstring& path, std::uint64_t minimumSize,
                                std::uint64_t maximumSize) {
    if (maximumSize < minimumSize) {
        return fileFailure(kFilePolicyInvalid, L"The binary-load size policy is invalid.");
    }
    if (path.empty()) {
        return fileFailure(kFilePathEmpty, L"No binary file path was supplied.");
    }
    if (!isAbsolutePath(path)) {
        return fileFailure(kFilePathNotAbsolute, L"Binary file paths must be anchored to an absolute directory.");
    }
    const MediaFileHost::OpenResult opened = host.openForReading(path);
    if (!opened.ok) {
        return fileFailure(kFileOpenFailed, L"The binary file could not be opened for reading.");
    }
    OpenFile guard(host, opened.file);

    const MediaFileHost::SizeResult before = host.fileSize(opened.file);
    if (!before.ok || before.size < 0) {
        return fileFailure(kFileSizeUnreadable, L"The binary file size could not be read.");
    }
    const std::uint64_t size = static_cast<std::uint64_t>(before.size);
    if (size < minimumSize || size > maximumSize) {
        return fileFailure(kFileSizeOutOfRange, L"The binary file size is outside the accepted range.");
    }
    std::vector<std::uint8_t> bytes;
    if (size > bytes.max_size() || size > std::numeric_limits<std::size_t>::max()) {
        return fileFailure(kFileNoMemory, L"The binary file cannot fit in an owned buffer.");
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return fileFailure(kFileNoMemory, L"Memory allocation failed while loading the binary file.");
    } catch (const std::length_error&) {
        return fileFailure(kFileNoMemory, L"The binary file cannot fit in an owned buffer.");
    }

    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::uint32_t ask =
            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - filled, kFileReadPiece));
        const MediaFileHost::ReadResult read = host.readFile(opened.file, bytes.data() + filled, ask);
        if (!read.ok) {
            return fileFailure(kFileReadFailed, L"Reading the binary file failed.");
        }
        if (read.count == 0 || read.count > ask) {
            return fileFailure(kFileChanged, L"The binary file became shorter while it was being read.");
        }
        filled += read.count;
    }
    const MediaFileHost::SizeResult after = host.fileSize(opened.file);
    if (!after.ok || after.size != before.size) {
        return fileFailure(kFileChanged, L"The binary file size changed while it was being read.");
    }
    const Sha256Result hash = host.sha256(bytes.data(), bytes.size());
    if (!hash.ok || hash.error != 0) {
        return fileFailure(kFileHashFailed, hash.message.c_str());
    }
    BinaryFileResult result;
    result.path = path;
    result.bytes = std::move(bytes);
    result.digest = hash.digest;
    result.ok = true;
    return result;
}

std::wstring digestToHex(const Sha256Digest& digest) {
    std::wstring text;
    appendHex(text, digest.data(), digest.size());
    return text;
}

bool isPathSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool isAbsolutePath(const std::wstring& path) {
    // A drive root name (two characters, the second a colon) followed by a
    // root directory.
    if (path.size() >= 3 && !isPathSeparator(path[0]) && path[1] == L':' && isPathSeparator(path[2])) {
        return true;
    }
    // A network root name: two separators and at least one more character
    // before the next separator (\\?\ counts too).
    return path.size() >= 3 && isPathSeparator(path[0]) && isPathSeparator(path[1]) && !isPathSeparator(path[2]);
}

std::wstring fileNameOf(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty() || isPathSeparator(folder.back())) {
        return folder + name;
    }
    return folder + L'\\' + name;
}

std::wstring widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

}  // namespace qira::state
