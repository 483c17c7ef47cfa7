#include "NativeMediaHost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "MemoryMediaHost.h"  // referenceSha256

namespace qira::tools {

std::wstring NativeMediaHost::loaderPath(const std::string& posixPath) {
    const std::string absolute = std::filesystem::absolute(posixPath).lexically_normal().string();
    std::wstring path = L"Z:";
    for (const char c : absolute) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return path;
}

std::string NativeMediaHost::posixPath(const std::wstring& path) const {
    if (const auto alias = aliases.find(path); alias != aliases.end()) return alias->second;
    if (path.size() < 3 || (path[0] != L'Z' && path[0] != L'z') || path[1] != L':') return {};
    std::string posix;
    for (std::size_t i = 2; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (c > 0xFF) return {};  // the tools take byte-string paths only
        posix.push_back(c == L'\\' ? '/' : static_cast<char>(c));
    }
    return posix;
}

state::MediaFileHost::OpenResult NativeMediaHost::openForReading(const std::wstring& path) {
    if (!aliasFolder.empty() && !aliases.contains(path) && path.starts_with(aliasFolder)) return {};
    const std::string posix = posixPath(path);
    struct stat info {};
    if (posix.empty() || ::stat(posix.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::FILE* file = std::fopen(posix.c_str(), "rb");
    if (file == nullptr) return {};
    return {true, reinterpret_cast<std::uintptr_t>(file)};
}

state::MediaFileHost::SizeResult NativeMediaHost::fileSize(std::uintptr_t file) {
    struct stat info {};
    if (::fstat(::fileno(reinterpret_cast<std::FILE*>(file)), &info) != 0) return {};
    return {true, static_cast<std::int64_t>(info.st_size)};
}

state::MediaFileHost::ReadResult NativeMediaHost::readFile(std::uintptr_t file, std::uint8_t* buffer,
                                                           std::uint32_t count) {
    std::FILE* stream = reinterpret_cast<std::FILE*>(file);
    const std::size_t read = std::fread(buffer, 1, count, stream);
    if (read < count && std::ferror(stream)) return {};
    return {true, static_cast<std::uint32_t>(read)};
}

void NativeMediaHost::closeFile(std::uintptr_t file) { std::fclose(reinterpret_cast<std::FILE*>(file)); }

state::PathKind NativeMediaHost::probePath(const std::wstring& path) {
    if (!aliasFolder.empty() && !aliases.contains(path) && path.starts_with(aliasFolder)) return state::PathKind::Absent;
    const std::string posix = posixPath(path);
    if (posix.empty()) return state::PathKind::Unreadable;
    struct stat info {};
    if (::stat(posix.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? state::PathKind::Absent : state::PathKind::Unreadable;
    }
    return S_ISDIR(info.st_mode) ? state::PathKind::Directory : state::PathKind::File;
}

state::Sha256Result NativeMediaHost::sha256(const std::uint8_t* data, std::uint64_t size) {
    state::Sha256Result result;
    result.digest = test::referenceSha256(data, static_cast<std::size_t>(size));
    result.ok = true;
    return result;
}

state::CpuTimeSample NativeMediaHost::sampleThreadCpuTime() {
    timespec now {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return {};
    return {static_cast<std::uint64_t>(now.tv_sec) * 10'000'000u + static_cast<std::uint64_t>(now.tv_nsec) / 100u,
            true};
}

}  // namespace qira::tools
