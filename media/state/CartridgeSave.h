#pragma once
// The cartridge save: the 32 KiB SRAM of the system bus in a file named by
// the game identity in the "save" folder, written by a background writer
// (asynchronous saves while the game runs) or on the calling thread
// (before anything that would lose the SRAM). The client decides when to
// write: when the game changed the SRAM and its re-check time has come,
// 250 ms after a success and 5,000 ms after a failure.

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "machine/MachineSession.h"
#include "media/state/BackgroundWriter.h"
#include "media/state/RuntimeStateFile.h"

namespace qira::state {

inline constexpr std::size_t kCartridgeSaveBytes = 32'768;
using SramImage = std::array<std::uint8_t, kCartridgeSaveBytes>;

inline constexpr std::uint64_t kSramRecheckAfterSuccessMs = 250;
inline constexpr std::uint64_t kSramRecheckAfterFailureMs = 5'000;

enum CartridgeSaveStatus : std::uint8_t {
    kSramSaved = 0,
    kSramBadPath = 1,
    kSramBadGameId = 2,
    kSramWriteFailed = 7,
};

struct CartridgeSramSaveResult {
    std::wstring path;  // the file written; empty on failure
    std::uint8_t status = 0;
    std::wstring message;
};

SavePathResult cartridgeSavePath(MediaFileHost& host, const std::wstring& folder, const std::wstring& gameId);
CartridgeSramSaveResult writeCartridgeSave(MediaFileHost& host, AtomicWriteHost& writer, const std::wstring& folder,
                                           const std::wstring& gameId, const SramImage& image);

struct CartridgeSramWriteRequest {
    std::wstring folder;
    std::wstring gameId;
    SramImage image{};
};

class CartridgeSramWriter : public BackgroundWriter<CartridgeSramWriteRequest, CartridgeSramSaveResult> {
public:
    // The hosts are used on the writer thread and by write(); they must
    // outlive the writer.
    CartridgeSramWriter(MediaFileHost& files, AtomicWriteHost& writer, BackgroundMode mode = {});

    // Throws std::logic_error "The cartridge save writer is stopping." or
    // "The cartridge save writer already has a request.".
    std::future<CartridgeSramSaveResult> submit(std::wstring folder, std::wstring gameId, const SramImage& image);
    // The same write on the calling thread.
    CartridgeSramSaveResult write(const std::wstring& folder, const std::wstring& gameId, const SramImage& image);

private:
    MediaFileHost& files_;
    AtomicWriteHost& writer_;
};

// The save client's state and services (kept by the application).
struct CartridgeSaveClient {
    CartridgeSaveClient(CartridgeSramWriter& sramWriter, std::function<std::uint64_t()> clock)
        : writer(sramWriter), now(std::move(clock)) {}

    CartridgeSramWriter& writer;
    std::function<std::uint64_t()> now;  // milliseconds (GetTickCount64 on Windows)
    std::uint64_t sramCheckTime = 0;
    std::future<CartridgeSramSaveResult> sramJob;  // the write in flight, when valid
    SramImage lastSavedSram{};
    std::wstring lastSavedGameId;  // the identity of the job in flight; empty when none
};

// True when nothing failed (also when nothing was to be done, or a write is
// still in flight); false with an English message when a write failed.
// `session` may be null (no game). `folder` is the executable's folder: the
// file goes to its "save" folder.
bool saveCartridgeSram(CartridgeSaveClient& client, session::MachineSession* session, const std::wstring& gameId,
                       const std::wstring& folder, bool synchronous, std::wstring& message);

// The synchronous save of the handlers of last resort: nothing escapes it.
void flushCartridgeSaveOnFatal(CartridgeSaveClient& client, session::MachineSession* session,
                               const std::wstring& gameId, const std::wstring& folder) noexcept;

}  // namespace qira::state
