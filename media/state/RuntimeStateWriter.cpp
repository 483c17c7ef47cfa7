/*
 * Binds the background writer to writeRuntimeStateFile. Each submitted request becomes a file on
 * the writer thread, using the hosts captured by reference, and its result reaches the caller
 * through the future.
 */
#include "media/state/RuntimeStateWriter.h"

namespace qira::state {

RuntimeStateWriter::RuntimeStateWriter(MediaFileHost& files, AtomicWriteHost& writer, BackgroundMode mode)
    : BackgroundWriter(
          [&files, &writer](RuntimeStateWriteRequest& request) {
              return writeRuntimeStateFile(files, writer, request.directory, request.identity, request.payload,
                                           request.slot);
          },
          mode, {"The runtime-state writer is stopping.", "The runtime-state writer already has a request."}) {}

std::future<RuntimeStateSaveResult> RuntimeStateWriter::submit(std::wstring directory, const GameId& identity,
                                                               std::vector<std::uint8_t> payload, std::uint8_t slot) {
    // Directory and payload, already taken by value, are moved into the request so the payload
    // bytes are not copied a second time.
    return BackgroundWriter::submit(RuntimeStateWriteRequest{std::move(directory), identity, std::move(payload), slot});
}

}  // namespace qira::state
