#pragma once
// The sound processor's bus: the 65C02's 64 KiB address space (the
// session's sound RAM) with the sound I/O page at 0x0400-0x04FF (interrupt
// controller, two-player pad port, host attention, UM6619 index and data
// ports), and the 68000's window onto all of it at 0xE80000-0xE8FFFF.

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/Interfaces.h"
#include "machine/sound/Um6619RegisterPort.h"

namespace qira::hardware {

inline constexpr std::size_t kSoundResetImageBytes = 16'384;

// Result codes of the bus's own operations (kept in the fault record).
enum SoundBusCode : std::uint8_t {
    kSoundBusOk = 0,
    kSoundBusOutsideWindow = 5,
    kSoundBusOddAddress = 6,
    kSoundBusNoRegisterPort = 9,
    kSoundBusRegisterInvalid = 10,
    kSoundBusNoControllerInput = 12,
    kSoundBusWriteRefused = 13,
};

struct SoundBusFaultRecord {
    std::uint8_t code = 0;
    std::uint32_t address = 0;
    std::uint8_t value = 0;
    std::uint8_t isWrite = 0;
    std::uint8_t from68000 = 0;
    std::uint64_t cycle = 0;
};

// The saved state of the bus, in the order of its stored form.
struct SoundBusState {
    std::uint16_t version = 1;
    std::array<std::uint16_t, 2> padShift{};
    std::array<std::uint8_t, 2> padData{};
    std::uint64_t runEdgeCount = 0;
    std::uint64_t vblankCount = 0;
    std::uint8_t irqMask = 0;
    std::uint8_t irqStatus = 0;
    std::uint8_t um6619Index = 0;
    std::uint8_t controllerPortValue = 0;
    bool resetHeld = true;
    bool irqLine = false;
    bool vblankHold = false;
    bool resetDone = false;
    bool runLine = false;
    bool hostAttention = false;

    bool operator==(const SoundBusState&) const = default;
};

bool checkSoundBusState(const SoundBusState& state);
bool checkSoundBusStateForMachine(const Um6619RegisterPort* port, bool imageLoaded, const SoundBusState& state);

// The system-bus fault code that a bus result code becomes on the 68000 side.
std::uint8_t soundBusHostFault(std::uint8_t code);

class SoundCpuBus final : public cpu::W65C02Bus, public SoundHostPort {
public:
    struct IoRead {
        std::uint8_t value = 0;
        std::uint8_t code = 0;
    };
    struct HostRead16 {
        std::uint16_t value = 0;
        std::uint8_t code = 0;
    };

    // soundRam points at the session's 64 KiB sound RAM; the port and the
    // controller input may be absent.
    SoundCpuBus(std::uint8_t* soundRam, Um6619RegisterPort* registerPort, SoundControllerInput* controllerInput);
    SoundCpuBus(const SoundCpuBus&) = delete;
    SoundCpuBus& operator=(const SoundCpuBus&) = delete;

    // The two 8 KiB sound BIOS images; false (and nothing loaded) unless
    // exactly 16,384 bytes.
    bool loadResetImage(const std::uint8_t* image, std::size_t size);

    // 65C02 side: plain RAM inline, the I/O page and 0x0300 out of line.
    std::uint8_t performBusOperation(const cpu::W65C02BusOperation& operation) override {
        lastCycle_ = operation.cycle;
        const std::uint16_t address = operation.address;
        const bool io = (address & 0xFF00) == 0x0400;
        switch (operation.type) {
        case cpu::W65C02BusOperation::Read:
            return io ? ioOperation(operation) : soundRam_[address];
        case cpu::W65C02BusOperation::OpcodeFetch:
            lastOpcodeAddress_ = address;
            return io ? ioOperation(operation) : soundRam_[address];
        case cpu::W65C02BusOperation::Write:
            if (io || address == 0x0300) {
                return ioOperation(operation);
            }
            soundRam_[address] = operation.value;
            return 0;
        default:
            return 0;
        }
    }

    // 68000 side.
    std::uint16_t read8(std::uint32_t address) override;
    std::uint32_t read16(std::uint32_t address) override;
    std::uint8_t write8(std::uint32_t address, std::uint8_t value) override;
    std::uint8_t write16(std::uint32_t address, std::uint16_t value) override;
    std::uint8_t raiseHostInterrupt() override;
    bool isReady() override;
    void setRunLine(std::uint8_t bit) override;
    bool reset() override;

    // The 68000-side operations with the bus's own result codes.
    HostRead16 hostRead16(std::uint32_t address);
    std::uint8_t hostWrite8(std::uint32_t address, std::uint8_t value);
    std::uint8_t hostWrite16(std::uint32_t address, std::uint16_t value);

    // One I/O page access (address 0x0400-0x04FF; 0x0300 writes as RAM).
    IoRead readIoPage(std::uint16_t address, bool from68000);
    std::uint8_t writeIoPage(std::uint16_t address, std::uint8_t value, bool from68000);

    // The scheduler's view.
    // Folds the UM6619's timer and channel-end flags into bits 7 and 6.
    void setUm6619Requests(bool timerFired, bool channelEnd);
    // One vertical blank for the 65C02's NMI, unless vblankHold holds it back.
    void countVerticalBlank();
    // Answers the host-attention flag and clears it.
    bool takeHostAttention();

    SoundBusState captureState() const;
    // Checks the state against this bus and, when it holds, loads it; the
    // counters, the fault record and the last-access fields become 0.
    bool applyState(const SoundBusState& state);

    bool imageLoaded() const { return imageLoaded_; }
    bool resetDone() const { return resetDone_; }
    bool runLine() const { return runLine_; }
    bool resetHeld() const { return resetHeld_; }
    bool hostAttention() const { return hostAttention_; }
    bool irqLine() const { return irqLine_; }
    bool vblankHold() const { return vblankHold_; }
    std::uint8_t irqMask() const { return irqMask_; }
    std::uint8_t irqStatus() const { return irqStatus_; }
    std::uint8_t um6619Index() const { return um6619Index_; }
    std::uint8_t controllerPortValue() const { return controllerPortValue_; }
    std::uint8_t padData(int player) const { return padData_[player & 1]; }
    std::uint16_t padShift(int player) const { return padShift_[player & 1]; }
    std::uint64_t runEdgeCount() const { return runEdgeCount_; }
    std::uint64_t vblankCount() const { return vblankCount_; }
    std::uint64_t hostInterruptCount() const { return hostInterruptCount_; }
    std::uint64_t lastCycle() const { return lastCycle_; }
    std::uint16_t lastOpcodeAddress() const { return lastOpcodeAddress_; }
    const SoundBusFaultRecord& fault() const { return fault_; }
    std::uint64_t faultCount() const { return faultCount_; }
    // 65C02 accesses to the I/O page and to 0x0300 so far: the only cycles
    // that can change anything outside sound RAM.
    std::uint64_t ioAccessCount() const { return ioAccessCount_; }
    bool faulted() const { return faulted_; }
    Um6619RegisterPort* registerPort() const { return registerPort_; }

private:
    std::uint8_t ioOperation(const cpu::W65C02BusOperation& operation);
    std::uint8_t fail(std::uint8_t code, std::uint32_t address, std::uint8_t value, bool isWrite, bool from68000);
    std::uint8_t checkPortWrite(std::uint8_t value);
    std::uint8_t checkControllerWrite(std::uint8_t value) const;
    std::uint8_t writeControllerPort(std::uint8_t value);
    void setIrqStatus(std::uint8_t status);
    void clearIrqStatus(std::uint8_t bits) { setIrqStatus(static_cast<std::uint8_t>(irqStatus_ & ~bits)); }

    std::uint8_t* soundRam_;
    std::array<std::uint8_t, kSoundResetImageBytes> resetImage_{};
    Um6619RegisterPort* registerPort_;
    SoundControllerInput* controllerInput_;
    bool imageLoaded_ = false;
    bool resetDone_ = false;
    bool runLine_ = false;
    bool hostAttention_ = false;
    std::uint8_t irqMask_ = 0;
    std::uint8_t irqStatus_ = 0;
    std::uint8_t um6619Index_ = 0;
    std::uint8_t controllerPortValue_ = 0;
    std::array<std::uint8_t, 2> padData_{};
    std::array<std::uint16_t, 2> padShift_{};
    bool resetHeld_ = true;
    bool irqLine_ = false;
    bool vblankHold_ = false;
    std::uint64_t runEdgeCount_ = 0;
    std::uint64_t vblankCount_ = 0;
    std::uint64_t hostInterruptCount_ = 0;
    std::uint64_t lastCycle_ = 0;
    std::uint16_t lastOpcodeAddress_ = 0;
    SoundBusFaultRecord fault_{};
    std::uint64_t faultCount_ = 0;
    std::uint64_t ioAccessCount_ = 0;
    bool faulted_ = false;
};

}  // namespace qira::hardware
