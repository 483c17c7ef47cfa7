#pragma once
// The small interfaces through which the console's parts meet: the 68000's
// bus and its synchronisation and acknowledge sinks, the 65C02's bus, the
// sound processor's host port, the UM6618's timing source and sprite DMA
// host, and the controller input read by the sound processor.

#include <cstdint>

namespace qira::core {

// The 68000's bus. Reads answer the value with the bus fault code above it
// (bits 8-15 for bytes, 16-23 for words); writes answer the fault code.
// 0 means success. Addresses are 24-bit; the bus never throws.
class AddressBus {
public:
    virtual ~AddressBus() = default;
    virtual std::uint16_t read8(std::uint32_t address) = 0;
    virtual std::uint32_t read16(std::uint32_t address) = 0;
    virtual std::uint8_t write8(std::uint32_t address, std::uint8_t value) = 0;
    virtual std::uint8_t write16(std::uint32_t address, std::uint16_t value) = 0;
};

}  // namespace qira::core

namespace qira::cpu {

// Cycles handed by the 68000 adapter to the session: the library clock before
// the cycles, the cycles, and the clock after them (start + cycles).
struct SyncRequest {
    std::int64_t startClock = 0;
    std::int32_t cycles = 0;
    std::int64_t endClock = 0;
};

struct SyncAnswer {
    std::uint8_t abort = 0;  // 1: stop the 68000 (the session is stopped)
    std::uint32_t code = 0;  // the sync fault code with an abort
};

class MoiraM68000SyncSink {
public:
    virtual ~MoiraM68000SyncSink() = default;
    virtual SyncAnswer onCpuSync(const SyncRequest& request) = 0;
};

class MoiraM68000InterruptAcknowledgeSink {
public:
    virtual ~MoiraM68000InterruptAcknowledgeSink() = default;
    // Answers the interrupt level that remains after acknowledging `level`.
    virtual int acknowledgeInterrupt(int level) = 0;
};

// One 65C02 bus cycle.
struct W65C02BusOperation {
    enum Type : std::uint8_t { Read = 0, OpcodeFetch = 1, Write = 2, Internal = 3, InternalNoAccess = 4 };
    std::uint8_t type = Read;
    std::uint16_t address = 0;
    std::uint8_t value = 0;    // the byte written (writes)
    std::uint64_t cycle = 0;   // the 65C02 cycle stamp
};

class W65C02Bus {
public:
    virtual ~W65C02Bus() = default;
    // Performs one cycle; answers the byte read for reads and opcode
    // fetches (ignored for writes and internal cycles).
    virtual std::uint8_t performBusOperation(const W65C02BusOperation& operation) = 0;
};

}  // namespace qira::cpu

namespace qira::hardware {

// The record the UM6618 hands to the bus to perform one sprite DMA transfer.
struct SpriteDmaDescriptor {
    std::uint32_t readAddress = 0;
    std::uint32_t writeAddress = 0;
    std::uint32_t wordCount = 0;
    std::uint16_t readStride = 0;   // words
    std::uint16_t writeStride = 0;  // words
    std::uint16_t control = 0;      // the register 0x1E value that started it
    std::uint8_t lane = 0;          // 0 word write, 1 high-byte write, 2 low-byte write
    std::uint8_t fill = 0;          // 1: write zeros, read nothing
};

class Um6618SpriteDmaHost {
public:
    virtual ~Um6618SpriteDmaHost() = default;
    virtual std::uint8_t runSpriteDma(const SpriteDmaDescriptor& descriptor) = 0;
};

// The beam and the display-mode and line-request hooks, answered by the session.
class Um6618TimingSource {
public:
    virtual ~Um6618TimingSource() = default;
    // Bits 0-15 line, 16-31 tick in line / 30, 32-39 vertical blank,
    // 40-47 odd frame, 48-63 fault code (12 when the beam is not running).
    virtual std::uint64_t beamPosition() = 0;
    // Called before every register write, with the register values still in force.
    virtual std::uint8_t beforeRegisterWrite(std::uint16_t wordOffset, std::uint16_t value) = 0;
    virtual std::uint8_t setDisplayMode(std::uint16_t word) = 0;
    virtual std::uint8_t postLineRequest(int slot, std::uint16_t value) = 0;
    virtual void onStatusRead() = 0;
};

// The controller words, read by the sound processor's serial pad port.
class SoundControllerInput {
public:
    virtual ~SoundControllerInput() = default;
    virtual std::uint16_t readController(int index) = 0;
};

// The sound processor side as the 68000's system bus sees it. Reads answer
// the value with the system-bus fault code above it, writes the fault code.
class SoundHostPort {
public:
    virtual ~SoundHostPort() = default;
    virtual std::uint16_t read8(std::uint32_t address) = 0;
    virtual std::uint32_t read16(std::uint32_t address) = 0;
    virtual std::uint8_t write8(std::uint32_t address, std::uint8_t value) = 0;
    virtual std::uint8_t write16(std::uint32_t address, std::uint16_t value) = 0;
    // Raises the 65C02's host interrupt; answers the new interrupt status.
    virtual std::uint8_t raiseHostInterrupt() = 0;
    virtual bool isReady() = 0;
    virtual void setRunLine(std::uint8_t bit) = 0;
    // Resets the sound side; answers whether the reset image was in place.
    virtual bool reset() = 0;
};

}  // namespace qira::hardware
