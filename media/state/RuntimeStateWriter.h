#pragma once
// The save-state writer: a background thread that turns a payload into a
// runtime-state file (header, digest) and writes it atomically into its
// slot, answering through a future.

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "media/state/BackgroundWriter.h"
#include "media/state/RuntimeStateFile.h"

namespace qira::state {

struct RuntimeStateWriteRequest {
    std::wstring directory;
    GameId identity{};
    std::vector<std::uint8_t> payload;
    std::uint8_t slot = 0;
};

class RuntimeStateWriter : public BackgroundWriter<RuntimeStateWriteRequest, RuntimeStateSaveResult> {
public:
    // The hosts are used on the writer thread and must outlive the writer.
    RuntimeStateWriter(MediaFileHost& files, AtomicWriteHost& writer, BackgroundMode mode = {});

    // Throws std::logic_error "The runtime-state writer is stopping." or
    // "The runtime-state writer already has a request.".
    std::future<RuntimeStateSaveResult> submit(std::wstring directory, const GameId& identity,
                                               std::vector<std::uint8_t> payload, std::uint8_t slot);
};

}  // namespace qira::state
