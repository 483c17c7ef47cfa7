// The cartridge save as Load ROM and the save client handle it: the ".sav"
// file read under its exact-size policy, put into the cartridge SRAM of a
// freshly booted machine, a frame run, and the SRAM written back through
// the synchronous save, which must leave exactly the machine's SRAM on disk.

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "MemoryWriteHost.h"
#include "media/state/CartridgeSave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    static const std::wstring kFolder = L"C:\\zorv";
    static const std::wstring kGame(64, L'5');
    static const std::wstring kPath = kFolder + L"\\save\\" + kGame + L".sav";

    fuzz::FuzzMediaHost host;
    host.folders.insert(kFolder);
    host.files[kPath] = fuzz::Bytes(data, data + size);
    const state::BinaryFileResult read =
        state::loadBinaryFile(host, kPath, state::kCartridgeSaveBytes, state::kCartridgeSaveBytes);
    fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
    if (!read.ok) {
        fuzz::fuzzExpect(size != state::kCartridgeSaveBytes && read.error == state::kFileSizeOutOfRange,
                         "a save of the right size was refused");
        return 0;
    }
    fuzz::fuzzExpect(read.bytes.size() == state::kCartridgeSaveBytes && std::equal(data, data + size, read.bytes.begin()),
                     "the save was not read as it is");

    std::unique_ptr<session::MachineSession> machine = fuzz::bootBusySession(read.bytes);
    fuzz::fuzzExpect(machine != nullptr, "the busy machine does not boot with a save");
    fuzz::fuzzExpect(std::equal(read.bytes.begin(), read.bytes.end(), machine->bus.sram.begin()),
                     "the save did not reach the SRAM");
    fuzz::runFrames(*machine, 1);

    test::MemoryWriteHost writer(host);
    state::CartridgeSramWriter sramWriter(host, writer);
    state::CartridgeSaveClient client(sramWriter, [] { return std::uint64_t{0}; });
    machine->bus.sramDirty = true;
    std::wstring message;
    fuzz::fuzzExpect(state::saveCartridgeSram(client, machine.get(), kGame, kFolder, true, message),
                     "the synchronous save failed");
    const state::BinaryFileResult back =
        state::loadBinaryFile(host, kPath, state::kCartridgeSaveBytes, state::kCartridgeSaveBytes);
    fuzz::fuzzExpect(back.ok && std::equal(back.bytes.begin(), back.bytes.end(), machine->bus.sram.begin()),
                     "the written save is not the SRAM");
    fuzz::fuzzExpect(!machine->bus.sramDirty, "a saved SRAM stays dirty");
    return 0;
}
