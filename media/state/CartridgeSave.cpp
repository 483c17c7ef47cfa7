#include "media/state/CartridgeSave.h"

#include <chrono>
#include <exception>

namespace qira::state {

namespace {

bool isGameIdText(const std::wstring& text) {
    if (text.size() != 64) return false;
    for (const wchar_t c : text) {
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    }
    return true;
}

std::wstring withReason(const wchar_t* prefix, const std::exception& error) { return prefix + widen(error.what()); }

}  // namespace

SavePathResult cartridgeSavePath(MediaFileHost& host, const std::wstring& folder, const std::wstring& gameId) {
    SavePathResult result;
    result.message = directoryShapeError(folder);
    if (!result.message.empty()) {
        result.status = kSramBadPath;
        return result;
    }
    if (!isGameIdText(gameId)) {
        result.status = kSramBadGameId;
        result.message = L"The game identifier must be a lower-case SHA-256 value.";
        return result;
    }
    result.message = directoryExistenceError(host, folder);
    if (!result.message.empty()) {
        result.status = kSramBadPath;
        return result;
    }
    return savePathIn(folder, gameId + L".sav", L"The executable-relative save path is invalid.");
}

CartridgeSramSaveResult writeCartridgeSave(MediaFileHost& host, AtomicWriteHost& writer, const std::wstring& folder,
                                           const std::wstring& gameId, const SramImage& image) {
    CartridgeSramSaveResult result;
    const SavePathResult path = cartridgeSavePath(host, folder, gameId);
    if (path.status != 0) {
        result.status = path.status;
        result.message = path.message;
        return result;
    }
    const AtomicWriteResult written = writeFileAtomically(writer, path.path, image.data(), image.size());
    if (!written.ok) {
        result.status = kSramWriteFailed;
        result.message = written.message.empty() ? L"The cartridge save file could not be written." : written.message;
        return result;
    }
    result.path = path.path;
    return result;
}

CartridgeSramWriter::CartridgeSramWriter(MediaFileHost& files, AtomicWriteHost& writer, BackgroundMode mode)
    : BackgroundWriter(
          [&files, &writer](CartridgeSramWriteRequest& request) {
              return writeCartridgeSave(files, writer, request.folder, request.gameId, request.image);
          },
          mode, {"The cartridge save writer is stopping.", "The cartridge save writer already has a request."}),
      files_(files),
      writer_(writer) {}

std::future<CartridgeSramSaveResult> CartridgeSramWriter::submit(std::wstring folder, std::wstring gameId,
                                                                 const SramImage& image) {
    return BackgroundWriter::submit(CartridgeSramWriteRequest{std::move(folder), std::move(gameId), image});
}

CartridgeSramSaveResult CartridgeSramWriter::write(const std::wstring& folder, const std::wstring& gameId,
                                                   const SramImage& image) {
    return writeCartridgeSave(files_, writer_, folder, gameId, image);
}

bool saveCartridgeSram(CartridgeSaveClient& client, session::MachineSession* session, const std::wstring& gameId,
                       const std::wstring& folder, bool synchronous, std::wstring& message) {
    message.clear();
    // Collect a finished write (in synchronous mode, wait for it).
    if (client.sramJob.valid() &&
        (synchronous || client.sramJob.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        std::future<CartridgeSramSaveResult> job = std::move(client.sramJob);
        CartridgeSramSaveResult result;
        bool threw = false;
        try {
            result = job.get();
        } catch (const std::exception& error) {
            message = withReason(L"The cartridge save worker failed: ", error);
            threw = true;
        } catch (...) {
            message = L"The cartridge save worker failed unexpectedly.";
            threw = true;
        }
        const std::uint64_t now = client.now();
        if (!threw && !result.path.empty() && result.status == 0) {
            // The flag is cleared only when nothing changed since the copy.
            if (session != nullptr && client.lastSavedGameId == gameId && session->bus.sram == client.lastSavedSram &&
                session->machineLoaded) {
                session->bus.sramDirty = false;
            }
            client.lastSavedGameId.clear();
            client.sramCheckTime = now + kSramRecheckAfterSuccessMs;
        } else {
            client.lastSavedGameId.clear();
            client.sramCheckTime = now + kSramRecheckAfterFailureMs;
            if (!threw) message = result.message.empty() ? L"The cartridge save could not be written." : result.message;
            if (!synchronous) return false;
            message.clear();  // the write below decides the outcome
        }
    }
    if (client.sramJob.valid()) return true;
    if (session == nullptr || gameId.empty() || !session->machineLoaded || !session->bus.sramDirty) return true;
    const std::uint64_t now = client.now();
    if (!synchronous && now < client.sramCheckTime) return true;
    if (synchronous) {
        try {
            const CartridgeSramSaveResult result = client.writer.write(folder, gameId, session->bus.sram);
            if (!result.path.empty() && result.status == 0) {
                if (session->machineLoaded) session->bus.sramDirty = false;
                client.sramCheckTime = now + kSramRecheckAfterSuccessMs;
                return true;
            }
            client.sramCheckTime = now + kSramRecheckAfterFailureMs;
            message = result.message.empty() ? L"The cartridge save could not be written." : result.message;
            return false;
        } catch (const std::exception& error) {
            message = withReason(L"The cartridge save failed unexpectedly: ", error);
        } catch (...) {
            message = L"The cartridge save failed unexpectedly.";
        }
        client.sramCheckTime = now + kSramRecheckAfterFailureMs;
        return false;
    }
    try {
        client.lastSavedSram = session->bus.sram;
        client.lastSavedGameId = gameId;
        client.sramJob = client.writer.submit(folder, gameId, client.lastSavedSram);
        return true;
    } catch (const std::exception& error) {
        message = withReason(L"The cartridge save worker could not start: ", error);
    } catch (...) {
        message = L"The cartridge save worker could not start.";
    }
    client.lastSavedGameId.clear();
    client.sramCheckTime = now + kSramRecheckAfterFailureMs;
    return false;
}

void flushCartridgeSaveOnFatal(CartridgeSaveClient& client, session::MachineSession* session,
                               const std::wstring& gameId, const std::wstring& folder) noexcept {
    try {
        std::wstring message;
        saveCartridgeSram(client, session, gameId, folder, true, message);
    } catch (...) {
    }
}

}  // namespace qira::state
