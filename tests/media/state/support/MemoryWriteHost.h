#pragma once
// An atomic-write host whose files land in a MemoryMediaHost, so that what
// the writers write can be read back through the bounded reader. A write can
// be made to fail at file creation.

#include <atomic>
#include <map>
#include <mutex>

#include "MemoryMediaHost.h"
#include "media/AtomicWriter.h"

namespace qira::test {

class MemoryWriteHost : public state::AtomicWriteHost {
public:
    explicit MemoryWriteHost(MemoryMediaHost& files) : files_(files) {}

    std::atomic<bool> createFails{false};
    std::atomic<int> writes{0};

    bool randomBytes(std::uint8_t* out, std::uint32_t count) override {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(next_++);
        return true;
    }
    std::wstring currentDirectory() override { return L"C:\\"; }
    bool createDirectories(const std::wstring& folder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.folders.insert(folder);
        return true;
    }
    CreateResult createNew(const std::wstring& path) override {
        if (createFails) return {false, false, 0, 5};
        std::lock_guard<std::mutex> lock(mutex_);
        if (files_.files.count(path) != 0) return {false, true, 0, 80};
        files_.files[path];
        open_[++handles_] = path;
        return {true, false, handles_, 0};
    }
    WriteResult writeFile(std::uintptr_t file, const std::uint8_t* data, std::uint32_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& bytes = files_.files[open_.at(file)];
        bytes.insert(bytes.end(), data, data + count);
        return {true, count, 0};
    }
    Outcome flushFile(std::uintptr_t) override { return {true, 0}; }
    Outcome makeOrdinary(std::uintptr_t) override { return {true, 0}; }
    void closeFile(std::uintptr_t file) override {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(file);
    }
    Outcome replaceFile(const std::wstring& from, const std::wstring& to) override {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.files[to] = std::move(files_.files.at(from));
        files_.files.erase(from);
        ++writes;
        return {true, 0};
    }
    void deleteFile(const std::wstring& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.files.erase(path);
    }
    std::wstring failureText(const wchar_t* function, std::uint32_t error) override {
        return std::wstring(function) + L" failed: code " + std::to_wstring(error);
    }

private:
    MemoryMediaHost& files_;
    std::mutex mutex_;
    std::map<std::uintptr_t, std::wstring> open_;
    std::uintptr_t handles_ = 0;
    std::uint8_t next_ = 0;
};

}  // namespace qira::test
