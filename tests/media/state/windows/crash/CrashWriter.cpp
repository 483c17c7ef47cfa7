// Rewrites one save over and over, alternating two known contents, until it
// is killed; the kill test (kill-test.sh) kills it at random moments and
// checks what is left on disk.
//
//   crash_writer prepare FOLDER      writes FOLDER\expected\<mode>-a and -b,
//                                    the two file images each mode writes
//   crash_writer run MODE FOLDER     rewrites MODE's save forever; creates
//                                    FOLDER\<mode>.started after the first
//                                    write that succeeded
//
// Modes: "atomic" writes FOLDER\atomic\target.bin with the atomic writer on
// the calling thread; "sram" writes the cartridge save under FOLDER\sram
// through the cartridge-save writer thread; "state" writes slot 0 under
// FOLDER\state through the save-state writer thread. Any failed write ends
// the program with status 3 and the message on the standard error.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "media/state/RuntimeStateFile.h"
#include "media/state/windows/WindowsState.h"

namespace {

using namespace qira::state;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size, std::uint8_t multiplier, std::uint8_t offset) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * multiplier + offset + (i >> 12));
    }
    return bytes;
}

// The contents of each mode: two of different sizes, so that a file cut
// short is never mistaken for the other one.
Bytes atomicContent(int which) { return which == 0 ? pattern(1 << 20, 7, 1) : pattern((1 << 20) - 4099, 13, 5); }
SramImage sramContent(int which) {
    SramImage image{};
    const Bytes bytes = pattern(image.size(), which == 0 ? 3 : 11, which == 0 ? 0x5A : 0xA5);
    std::memcpy(image.data(), bytes.data(), image.size());
    return image;
}
Bytes statePayload(int which) { return which == 0 ? pattern(900'000, 5, 9) : pattern(600'001, 17, 3); }

const GameId kGame = [] {
    GameId id{};
    for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(0x10 + 7 * i);
    return id;
}();

int failWith(const std::wstring& message) {
    std::fwprintf(stderr, L"crash_writer: %ls\n", message.c_str());
    return 3;
}

bool writePlain(const std::wstring& path, const std::uint8_t* data, std::size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && written == size;
}

int prepare(const std::wstring& folder) {
    const std::wstring expected = folder + L"\\expected";
    CreateDirectoryW(expected.c_str(), nullptr);
    WindowsMediaFileHost hasher;
    for (int which = 0; which < 2; ++which) {
        const std::wstring suffix = which == 0 ? L"-a" : L"-b";
        const Bytes atomic = atomicContent(which);
        const SramImage sram = sramContent(which);
        const RuntimeStateBytes state = buildRuntimeStateFile(hasher, kGame, statePayload(which));
        if (!state.hasBytes || !writePlain(expected + L"\\atomic" + suffix, atomic.data(), atomic.size()) ||
            !writePlain(expected + L"\\sram" + suffix, sram.data(), sram.size()) ||
            !writePlain(expected + L"\\state" + suffix, state.bytes.data(), state.bytes.size())) {
            return failWith(L"the expected contents could not be written");
        }
    }
    return 0;
}

int run(const std::wstring& mode, const std::wstring& folder) {
    const std::wstring started = folder + L"\\" + mode + L".started";
    WindowsStateWriters writers;
    const std::wstring sramFolder = folder + L"\\sram";
    const std::wstring stateFolder = folder + L"\\state";
    CreateDirectoryW(sramFolder.c_str(), nullptr);
    CreateDirectoryW(stateFolder.c_str(), nullptr);
    const std::wstring gameText = digestToHex(kGame);
    const Bytes atomic[2] = {atomicContent(0), atomicContent(1)};
    const SramImage sram[2] = {sramContent(0), sramContent(1)};
    if (mode == L"sram") writers.sram.start();
    if (mode == L"state") writers.states.start();

    for (unsigned long long n = 0;; ++n) {
        const int which = static_cast<int>(n & 1);
        if (mode == L"atomic") {
            const AtomicWriteResult written =
                writeFileAtomically(folder + L"\\atomic\\target.bin", atomic[which].data(), atomic[which].size());
            if (!written.ok) return failWith(written.message);
        } else if (mode == L"sram") {
            const CartridgeSramSaveResult written = writers.sram.submit(sramFolder, gameText, sram[which]).get();
            if (written.status != 0) return failWith(written.message);
        } else if (mode == L"state") {
            const RuntimeStateSaveResult written = writers.states.submit(stateFolder, kGame, statePayload(which), 0).get();
            if (written.status != 0) return failWith(written.message);
        } else {
            return failWith(L"unknown mode " + mode);
        }
        if (n == 0 && !writePlain(started, nullptr, 0)) return failWith(L"the start marker could not be written");
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"prepare") return prepare(argv[2]);
    if (argc == 4 && std::wstring(argv[1]) == L"run") return run(argv[2], argv[3]);
    std::fwprintf(stderr, L"usage: crash_writer prepare FOLDER | run atomic|sram|state FOLDER\n");
    return 2;
}
