#pragma once
// The media host of the native command-line tools: the loaders' Windows-form
// paths ("Z:\dir\file", drive Z standing for the root as under Wine) are read
// from the POSIX file system. Single files can also be given other names
// (aliases), so that four loose images make a BIOS folder of their own.

#include <map>
#include <string>

#include "media/BinaryFile.h"

namespace qira::tools {

class NativeMediaHost : public state::MediaFileHost {
public:
    // The loaders' form of a POSIX path (made absolute first).
    static std::wstring loaderPath(const std::string& posixPath);
    // The POSIX path behind a loader path: an alias, or drive Z as the root.
    std::string posixPath(const std::wstring& path) const;

    // Files standing under other names, and a folder that holds nothing but
    // such files (every other path below it is absent).
    std::map<std::wstring, std::string> aliases;
    std::wstring aliasFolder;

    OpenResult openForReading(const std::wstring& path) override;
    SizeResult fileSize(std::uintptr_t file) override;
    ReadResult readFile(std::uintptr_t file, std::uint8_t* buffer, std::uint32_t count) override;
    void closeFile(std::uintptr_t file) override;
    state::PathKind probePath(const std::wstring& path) override;
    state::Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) override;
    state::CpuTimeSample sampleThreadCpuTime() override;
};

}  // namespace qira::tools
