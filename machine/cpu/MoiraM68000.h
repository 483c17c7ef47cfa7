#pragma once
// The console's 68000: our own core behind an adapter that routes its bus
// accesses to the system bus, reports every cycle to the session's scheduler
// and its interrupt acknowledges to the session, and turns every failure of
// those into one of three aborts, caught only by the session's reset and step.

#include <cstdint>
#include <memory>

#include "machine/Interfaces.h"
#include "machine/SystemBus.h"
#include "machine/m68k/Core.h"

namespace qira::session {
class MachineSession;
}

namespace qira::cpu {

struct BusFaultRecord {
    bool seen = false;
    std::uint8_t code = 0;
    std::uint32_t address = 0;
    std::uint8_t width = 0;  // 1 or 2 bytes
    std::uint8_t isWrite = 0;
};

struct SyncAbortRecord {
    bool seen = false;
    SyncRequest request{};
    std::uint32_t code = 0;
};

struct InterruptAbortRecord {
    bool seen = false;
    int level = 0;   // the level acknowledged
    int answer = 0;  // the level answered (above 7)
};

// How a reset or an instruction left the core.
enum class AbortKind : std::uint8_t { None, Bus, Interrupt, Sync, Other };

class MoiraM68000 {
public:
    class Impl;

    MoiraM68000(core::AddressBus& bus, MoiraM68000SyncSink* syncSink,
                MoiraM68000InterruptAcknowledgeSink* acknowledgeSink);
    ~MoiraM68000();
    MoiraM68000(const MoiraM68000&) = delete;
    MoiraM68000& operator=(const MoiraM68000&) = delete;

    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

    std::unique_ptr<Impl> impl_;
    bool ready = false;  // at an instruction boundary after a successful reset
};

class MoiraM68000::Impl : public m68k::Core<Impl> {
public:
    Impl(core::AddressBus& bus, MoiraM68000SyncSink* syncSink, MoiraM68000InterruptAcknowledgeSink* acknowledgeSink);

    // Hooks called by the core. The bus accesses are here, so that the
    // system bus's own fast paths compile into the core; a failed access
    // leaves through recordBusFault.
    //
    // On the console's own bus and session, the cycles the core reports are
    // handed to the session in one request at the latest possible point:
    // before an access outside work RAM and the two ROM windows, before an
    // interrupt acknowledge, and at the end of the reset or instruction.
    // Nothing else in the machine can see a work RAM or ROM access, and one
    // request does exactly what the same cycles in several requests do.
    void sync(int cycles);
    [[gnu::always_inline]] std::uint8_t read8(std::uint32_t address) {
        if (!inQuietMemory(address)) flushSync();
        const std::uint16_t result = systemBus != nullptr ? systemBus->read8(address) : bus->read8(address);
        if ((result >> 8) != 0) failedAccess(static_cast<std::uint8_t>(result >> 8), address, 1, false);
        return static_cast<std::uint8_t>(result);
    }
    [[gnu::always_inline]] std::uint16_t read16(std::uint32_t address) {
        if (!inQuietMemory(address)) flushSync();
        const std::uint32_t result = systemBus != nullptr ? systemBus->read16(address) : bus->read16(address);
        if ((result >> 16) != 0) failedAccess(static_cast<std::uint8_t>(result >> 16), address, 2, false);
        return static_cast<std::uint16_t>(result);
    }
    [[gnu::always_inline]] void write8(std::uint32_t address, std::uint8_t value) {
        if (!inQuietWritable(address)) flushSync();
        const std::uint8_t fault = systemBus != nullptr ? systemBus->write8(address, value) : bus->write8(address, value);
        if (fault != 0) failedAccess(fault, address, 1, true);
    }
    [[gnu::always_inline]] void write16(std::uint32_t address, std::uint16_t value) {
        if (!inQuietWritable(address)) flushSync();
        const std::uint8_t fault =
            systemBus != nullptr ? systemBus->write16(address, value) : bus->write16(address, value);
        if (fault != 0) failedAccess(fault, address, 2, true);
    }
    // Hands the cycles held back to the session (a failed request aborts).
    void flushSync() {
        if (heldCycles_ != 0) sendSync();
    }
    int interruptAckWait(std::int64_t clock);
    void onInterruptAcknowledge(int level);

    // The reset sequence and one instruction, with every abort caught.
    AbortKind resetCatching();
    AbortKind executeCatching();

    // Empties the abort records (written only when one was filled) and drops
    // any cycles still held back.
    void clearAbortRecords() {
        heldCycles_ = 0;
        if (busFault.seen || syncAbort.seen || interruptAbort.seen) {
            busFault = {};
            syncAbort = {};
            interruptAbort = {};
        }
    }
    // The level input the core sees: 7 while the latch is set, else `level`.
    void presentLevel(int level);
    void setClock(std::int64_t clock) { clock_ = clock; }

    core::AddressBus* bus = nullptr;
    hardware::SystemBus* systemBus = nullptr;  // the same bus when it is exactly a SystemBus
    MoiraM68000SyncSink* syncSink = nullptr;
    session::MachineSession* session = nullptr;  // the same sink when it is exactly a MachineSession
    MoiraM68000InterruptAcknowledgeSink* acknowledgeSink = nullptr;
    BusFaultRecord busFault;
    SyncAbortRecord syncAbort;
    InterruptAbortRecord interruptAbort;
    int currentLevel = 0;
    bool level7Latch = false;

private:
    [[noreturn]] void recordBusFault(std::uint8_t code, std::uint32_t address, std::uint8_t width, bool isWrite);
    // A failed access: the cycles before it reach the session first.
    [[noreturn]] void failedAccess(std::uint8_t code, std::uint32_t address, std::uint8_t width, bool isWrite) {
        flushSync();
        recordBusFault(code, address, width, isWrite);
    }
    // Work RAM and the two ROM windows, where reads are seen by nothing else
    // (only while requests are held back: the console's bus and session).
    bool inQuietMemory(std::uint32_t address) const {
        return holdsSyncs_ && (address < 0x400000 || address >= hardware::SystemBus::kHighWindow);
    }
    bool inQuietWritable(std::uint32_t address) const {
        return holdsSyncs_ && address >= hardware::SystemBus::kWorkRamBase;
    }
    void sendSync();
    int heldCycles_ = 0;
    bool holdsSyncs_ = false;
};

// Destroys the core held by a holder.
void resetMoiraImpl(MoiraM68000& holder);

// The saved form of the 68000 (144 bytes on the wire).
struct M68000State {
    std::uint16_t version = 1;
    std::uint32_t d[8]{};
    std::uint32_t a[8]{};
    std::uint32_t pc = 0;
    std::uint32_t instructionPc = 0;
    std::uint32_t usp = 0;
    std::uint32_t ssp = 0;
    std::uint32_t msp = 0;
    std::uint32_t control[5]{};
    std::uint16_t sr = 0;
    std::uint16_t ird = 0;
    std::uint16_t irc = 0;
    std::uint16_t readAhead[2]{};
    std::int64_t clock = 0;
    std::uint32_t libraryState[3]{};
    std::uint16_t flags = 0;  // bits 0-9 the core's flags, bit 15 the level-7 latch
    std::uint8_t sampledLevel = 0;
    std::uint8_t interruptLevel = 0;
    std::uint8_t functionCodeState[2]{};
    std::uint8_t vectorMode = 0;
    std::uint8_t ready = 0;
    bool operator==(const M68000State&) const = default;
};

inline constexpr std::uint16_t kM68000StateLatchBit = 0x8000;

M68000State capture68000State(const MoiraM68000& holder);
// Loads a consistent state (true) or changes nothing (false).
bool restore68000State(MoiraM68000& holder, const M68000State& state);

}  // namespace qira::cpu
