#pragma once
// A media host over files held in memory, with a portable SHA-256, a
// settable processor-time clock and switches that force the failures a real
// file system shows only by accident.

#include "media/BinaryFile.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qira::test {

// SHA-256 written out from its published definition, for hosts without CNG.
qira::state::Sha256Digest referenceSha256(const std::uint8_t* data, std::size_t size);
qira::state::Sha256Digest referenceSha256(const std::vector<std::uint8_t>& data);

class MemoryMediaHost : public qira::state::MediaFileHost {
public:
    std::map<std::wstring, std::vector<std::uint8_t>> files;
    std::set<std::wstring> folders;     // directories: present, but cannot be opened as files
    std::set<std::wstring> uninspectable;  // probing fails with an error other than "not found"

    // Failures to force.
    bool sizeFails = false;
    std::optional<std::int64_t> reportedSize;  // the first size query answers this
    std::int64_t sizeDeltaAfterRead = 0;       // the second size query adds this
    bool readFails = false;
    std::optional<std::uint32_t> readAnswer;  // every read answers this count
    std::optional<int> hashFailFrom;  // hashing fails from this call on (counted from 0)
    // The processor time of the calling thread; by default one unit per call.
    std::function<qira::state::CpuTimeSample()> clock;

    // What happened.
    std::vector<std::uint32_t> readRequests;
    int openCount = 0;
    int closeCount = 0;
    int hashCalls = 0;

    OpenResult openForReading(const std::wstring& path) override;
    SizeResult fileSize(std::uintptr_t file) override;
    ReadResult readFile(std::uintptr_t file, std::uint8_t* buffer, std::uint32_t count) override;
    void closeFile(std::uintptr_t file) override;
    qira::state::PathKind probePath(const std::wstring& path) override;
    qira::state::Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) override;
    qira::state::CpuTimeSample sampleThreadCpuTime() override;

private:
    struct Open {
        const std::vector<std::uint8_t>* bytes = nullptr;
        std::size_t position = 0;
        int sizeQueries = 0;
    };
    std::map<std::uintptr_t, Open> open_;
    std::uintptr_t next_ = 1;
    std::uint64_t ticks_ = 0;
};

}  // namespace qira::test
