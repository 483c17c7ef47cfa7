/*
 * Joins the 68000 host and the 65C02 sound CPU over one 64 KiB sound RAM. The host reaches it
 * through the window 0xE80000–0xE8FFFF and the 65C02 through ioOperation. Both sides reach page
 * 0x0400–0x04FF through readIoPage and writeIoPage, whose addresses lead to controller shift
 * registers, the interrupt mask and status, a host-attention flag and the UM6619 index and data
 * ports. Every failure goes through fail, which latches the first fault and counts them all; host
 * entry points turn bus codes into host fault numbers with soundBusHostFault. reset copies the
 * reset image into RAM and leaves the CPU held until setRunLine raises the run line, and
 * captureState and applyState save and reload the I/O state but not RAM.
 */
#include "machine/sound/SoundCpuBus.h"

#include <algorithm>
#include <limits>

namespace qira::hardware {

namespace {

// A host address inside this range uses its low 16 bits as the sound RAM offset.
constexpr std::uint32_t kWindowStart = 0xE80000;
constexpr std::uint32_t kWindowLast = 0xE8FFFF;
constexpr std::uint8_t kFailedReadValue = 0xFF;  // what a failing read answers

constexpr std::uint16_t kPadData1 = 0x0402;
constexpr std::uint16_t kPadData2 = 0x0403;
constexpr std::uint16_t kControllerPort = 0x0407;
constexpr std::uint16_t kHostAttention = 0x040A;
constexpr std::uint16_t kIrqMask = 0x0410;
constexpr std::uint16_t kIrqStatus = 0x0411;
constexpr std::uint16_t kUm6619IndexPort = 0x0420;
constexpr std::uint16_t kUm6619DataPort = 0x0422;

// Interrupt status bits: timer request at bit 7, channel end at bit 6 and host request at bit 5.
constexpr std::uint8_t kTimerRequest = 0x80;
constexpr std::uint8_t kChannelEndRequest = 0x40;
constexpr std::uint8_t kHostRequest = 0x20;

bool inIoPage(std::uint32_t address) {
    return (address & 0xFF00) == 0x0400;
}

std::uint64_t saturatingIncrement(std::uint64_t value) {
    return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

}  // namespace

// Host fault numbers: success gives 0, outside the window 2, an odd word address 7, and every
// other bus code 12.
std::uint8_t soundBusHostFault(std::uint8_t code) {
    switch (code) {
    case kSoundBusOk:
        return 0;
    case kSoundBusOutsideWindow:
        return 2;
    case kSoundBusOddAddress:
        return 7;
    default:
        return 12;
    }
}

// Consistency rules for a saved state: bits 0–1 of the status are clear, irqLine equals (status
// AND mask) != 0, and resetHeld is the inverse of runLine. A running CPU also needs a completed
// reset and at least one run edge, and a held vertical blank needs a nonzero count.
bool checkSoundBusState(const SoundBusState& state) {
    return state.version == 1 && (state.irqStatus & 3) == 0 &&
           state.irqLine == ((state.irqStatus & state.irqMask) != 0) && state.resetHeld == !state.runLine &&
           (!state.runLine || (state.resetDone && state.runEdgeCount != 0)) &&
           (!state.vblankHold || state.vblankCount != 0);
}

// Any state also needs a loaded reset image, and a running state needs a register port.
bool checkSoundBusStateForMachine(const Um6619RegisterPort* port, bool imageLoaded, const SoundBusState& state) {
    return checkSoundBusState(state) && imageLoaded && (!state.runLine || port != nullptr);
}

SoundCpuBus::SoundCpuBus(std::uint8_t* soundRam, Um6619RegisterPort* registerPort,
                         SoundControllerInput* controllerInput)
    : soundRam_(soundRam), registerPort_(registerPort), controllerInput_(controllerInput) {}

bool SoundCpuBus::loadResetImage(const std::uint8_t* image, std::size_t size) {
    // The image must be exactly kSoundResetImageBytes, the amount reset copies into sound RAM.
    if (image == nullptr || size != kSoundResetImageBytes) {
        return false;
    }
    std::copy_n(image, kSoundResetImageBytes, resetImage_.begin());
    imageLoaded_ = true;
    return true;
}

std::uint8_t SoundCpuBus::fail(std::uint8_t code, std::uint32_t address, std::uint8_t value, bool isWrite,
                               bool from68000) {
    // Only the first fault since reset or applyState is kept, with the value zeroed for reads;
    // later faults only raise faultCount_. It returns code so callers can write return fail(...).
    if (!faulted_) {
        fault_ = {code, address, isWrite ? value : std::uint8_t{0}, static_cast<std::uint8_t>(isWrite),
                  static_cast<std::uint8_t>(from68000), lastCycle_};
        faulted_ = true;
    }
    faultCount_ = saturatingIncrement(faultCount_);
    return code;
}

void SoundCpuBus::setIrqStatus(std::uint8_t status) {
    irqStatus_ = status;
    // irqLine_ follows the masked status at every change of status or mask.
    irqLine_ = (irqStatus_ & irqMask_) != 0;
}

// Handles 65C02 accesses to the I/O page. A failed write still answers 0 and a failed read answers
// 0xFF; either way the fault is recorded.
std::uint8_t SoundCpuBus::ioOperation(const cpu::W65C02BusOperation& operation) {
    ++ioAccessCount_;
    if (operation.type == cpu::W65C02BusOperation::Write) {
        const std::uint8_t code = writeIoPage(operation.address, operation.value, false);
        if (code != kSoundBusOk) {
            fail(code, operation.address, operation.value, true, false);
        }
        return 0;
    }
    const IoRead read = readIoPage(operation.address, false);
    if (read.code != kSoundBusOk) {
        fail(read.code, operation.address, 0, false, false);
        return kFailedReadValue;
    }
    return read.value;
}

SoundCpuBus::IoRead SoundCpuBus::readIoPage(std::uint16_t address, bool /*from68000*/) {
    // Read up front so unmapped addresses and the acknowledge registers answer the last byte
    // written there.
    const std::uint8_t ram = soundRam_[address];
    switch (address) {
    case kPadData1:
        return {padData_[0], kSoundBusOk};
    case kPadData2:
        return {padData_[1], kSoundBusOk};
    // Reading 0x0404, 0x0405, 0x0409 or kHostAttention returns the RAM byte and, as a side effect,
    // passes that address's interrupt bit to clearIrqStatus.
    case 0x0404:
        clearIrqStatus(0x08);
        return {ram, kSoundBusOk};
    case 0x0405:
        clearIrqStatus(0x04);
        return {ram, kSoundBusOk};
    case 0x0406:
        return {0, kSoundBusOk};
    case 0x0409:
        clearIrqStatus(0x10);
        return {ram, kSoundBusOk};
    case kHostAttention:
        clearIrqStatus(kHostRequest);
        return {ram, kSoundBusOk};
    case kIrqMask:
        return {irqMask_, kSoundBusOk};
    case kIrqStatus:
        return {irqStatus_, kSoundBusOk};
    case kUm6619IndexPort:
    case kUm6619DataPort: {
        if (registerPort_ == nullptr) {
            return {kFailedReadValue, kSoundBusNoRegisterPort};
        }
        const std::uint16_t value = address == kUm6619IndexPort ? registerPort_->readIndexPort()
                                                                : registerPort_->readRegister(um6619Index_);
        // Bit 8 of the port's answer marks a valid value; the byte returned is the low eight bits.
        if (!(value & 0x100)) {
            return {kFailedReadValue, kSoundBusRegisterInvalid};
        }
        // From either CPU, reading data register 0x16 acknowledges the channel-end request and
        // reading register 0x14 acknowledges the timer request.
        if (address == kUm6619DataPort && um6619Index_ == 0x16) {
            clearIrqStatus(kChannelEndRequest);
        } else if (address == kUm6619DataPort && um6619Index_ == 0x14) {
            clearIrqStatus(kTimerRequest);
        }
        return {static_cast<std::uint8_t>(value), kSoundBusOk};
    }
    default:
        return {ram, kSoundBusOk};
    }
}

// Writes store the RAM byte too, from either side, so that sound RAM holds
// the last byte written to every address; the exceptions are 65C02 writes to
// the controller port (the byte read back there changes only on 68000
// writes) and refused writes, which change nothing.
std::uint8_t SoundCpuBus::writeIoPage(std::uint16_t address, std::uint8_t value, bool from68000) {
    switch (address) {
    case kControllerPort: {
        const std::uint8_t code = writeControllerPort(value);
        if (code == kSoundBusOk && from68000) {
            soundRam_[address] = value;
        }
        return code;
    }
    case kHostAttention:
        // The 65C02 raises attention by writing a nonzero value, and only a 68000 write of zero
        // clears it; any other write leaves it unchanged.
        if (!from68000 && value != 0) {
            hostAttention_ = true;
        } else if (from68000 && value == 0) {
            hostAttention_ = false;
        }
        break;
    case kIrqMask:
        irqMask_ = value;
        setIrqStatus(irqStatus_);
        break;
    case kUm6619IndexPort:
        um6619Index_ = value;
        break;
    case kUm6619DataPort:
        if (registerPort_ == nullptr) {
            return kSoundBusNoRegisterPort;
        }
        if (!registerPort_->writeRegister(um6619Index_, value, from68000)) {
            // A failed write counts as a refusal if the register is writable and as an invalid
            // register otherwise.
            return registerPort_->isWritable(um6619Index_) ? kSoundBusWriteRefused : kSoundBusRegisterInvalid;
        }
        // Writing 63 or less to register 0x14 also acknowledges the timer request.
        if (um6619Index_ == 0x14 && value <= 63) {
            clearIrqStatus(kTimerRequest);
        }
        break;
    default:
        break;
    }
    soundRam_[address] = value;
    return kSoundBusOk;
}

std::uint8_t SoundCpuBus::checkControllerWrite(std::uint8_t value) const {
    const auto falling = static_cast<std::uint8_t>(controllerPortValue_ & ~value);
    // Only falling edges on bits 0–1 read a controller, so only they need controllerInput_; this
    // runs before any state changes.
    return (falling & 3) && controllerInput_ == nullptr ? kSoundBusNoControllerInput : kSoundBusOk;
}

std::uint8_t SoundCpuBus::writeControllerPort(std::uint8_t value) {
    if (const std::uint8_t code = checkControllerWrite(value); code != kSoundBusOk) {
        return code;
    }
    // For player p, a falling bit p latches the 16-bit controller state, a falling bit 2+p shifts
    // its top bit into padData, and a falling bit 4+p clears padData, in that order. For example,
    // going from 0x05 to 0x00 latches and shifts player 0 in one write, so padData takes bit 15 of
    // the fresh state.
    const auto falling = static_cast<std::uint8_t>(controllerPortValue_ & ~value);
    for (int player = 0; player < 2; ++player) {
        if (falling & (1 << player)) {
            padShift_[player] = controllerInput_->readController(player);
        }
        const bool shift = (falling & (4 << player)) != 0;
        if (shift) {
            padData_[player] = static_cast<std::uint8_t>(padData_[player] << 1 | padShift_[player] >> 15);
            padShift_[player] = static_cast<std::uint16_t>(padShift_[player] << 1);
        }
        if (falling & (0x10 << player)) {
            padData_[player] = 0;
        }
    }
    // Edges are always measured against the last accepted value.
    controllerPortValue_ = value;
    return kSoundBusOk;
}

// Finds the same codes writeIoPage would give, asking canWrite, before anything is written.
std::uint8_t SoundCpuBus::checkPortWrite(std::uint8_t value) {
    if (registerPort_ == nullptr) {
        return kSoundBusNoRegisterPort;
    }
    if (!registerPort_->isWritable(um6619Index_)) {
        return kSoundBusRegisterInvalid;
    }
    return registerPort_->canWrite(um6619Index_, value) ? kSoundBusOk : kSoundBusWriteRefused;
}

std::uint16_t SoundCpuBus::read8(std::uint32_t address) {
    if (address < kWindowStart || address > kWindowLast) {
        fail(kSoundBusOutsideWindow, address, 0, false, true);
        // The host fault number goes in the high byte and 0xFF in the data byte.
        return static_cast<std::uint16_t>(soundBusHostFault(kSoundBusOutsideWindow) << 8 | kFailedReadValue);
    }
    const auto local = static_cast<std::uint16_t>(address);
    if (!inIoPage(local)) {
        return soundRam_[local];
    }
    const IoRead read = readIoPage(local, true);
    if (read.code != kSoundBusOk) {
        fail(read.code, address, 0, false, true);
        return static_cast<std::uint16_t>(soundBusHostFault(read.code) << 8 | kFailedReadValue);
    }
    return read.value;
}

SoundCpuBus::HostRead16 SoundCpuBus::hostRead16(std::uint32_t address) {
    std::uint8_t code = kSoundBusOk;
    const auto local = static_cast<std::uint16_t>(address);
    // Using kWindowLast - 1 keeps both bytes of the word inside the window.
    if (address < kWindowStart || address > kWindowLast - 1) {
        code = kSoundBusOutsideWindow;
    } else if (address & 1) {
        code = kSoundBusOddAddress;
    } else if (!inIoPage(local)) {
        // Words are big-endian: the even address holds the high byte.
        return {static_cast<std::uint16_t>(soundRam_[local] << 8 | soundRam_[local + 1]), kSoundBusOk};
    } else if (local == kUm6619DataPort && registerPort_ == nullptr) {
        code = kSoundBusNoRegisterPort;
    } else if (local == kUm6619DataPort && !registerPort_->isWritable(um6619Index_)) {
        code = kSoundBusRegisterInvalid;
    } else {
        const IoRead high = readIoPage(local, true);
        // The low byte is read only if the high byte succeeded; side effects of the high read stay
        // even if the low read fails.
        const IoRead low = high.code == kSoundBusOk ? readIoPage(static_cast<std::uint16_t>(local + 1), true) : high;
        code = high.code != kSoundBusOk ? high.code : low.code;
        if (code == kSoundBusOk) {
            return {static_cast<std::uint16_t>(high.value << 8 | low.value), kSoundBusOk};
        }
    }
    fail(code, address, 0, false, true);
    return {0xFFFF, code};
}

std::uint32_t SoundCpuBus::read16(std::uint32_t address) {
    const HostRead16 read = hostRead16(address);
    // The host fault number goes in bits 16–23, and the low 16 bits hold the word, or 0xFFFF on
    // failure.
    return static_cast<std::uint32_t>(soundBusHostFault(read.code)) << 16 | read.value;
}

std::uint8_t SoundCpuBus::hostWrite8(std::uint32_t address, std::uint8_t value) {
    if (address < kWindowStart || address > kWindowLast) {
        return fail(kSoundBusOutsideWindow, address, value, true, true);
    }
    const auto local = static_cast<std::uint16_t>(address);
    if (!inIoPage(local)) {
        soundRam_[local] = value;
        return kSoundBusOk;
    }
    std::uint8_t code = kSoundBusOk;
    // These checks make a refused data-port or controller write fail before writeIoPage changes
    // any state.
    if (local == kUm6619DataPort) {
        code = checkPortWrite(value);
    } else if (local == kControllerPort) {
        code = checkControllerWrite(value);
    }
    if (code == kSoundBusOk) {
        code = writeIoPage(local, value, true);
    }
    // Answers the bus code; write8 converts it to a host fault number.
    return code == kSoundBusOk ? code : fail(code, address, value, true, true);
}

std::uint8_t SoundCpuBus::write8(std::uint32_t address, std::uint8_t value) {
    return soundBusHostFault(hostWrite8(address, value));
}

std::uint8_t SoundCpuBus::hostWrite16(std::uint32_t address, std::uint16_t value) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    if (address < kWindowStart || address > kWindowLast - 1) {
        // Window and alignment failures record the high byte as the value.
        return fail(kSoundBusOutsideWindow, address, high, true, true);
    }
    if (address & 1) {
        return fail(kSoundBusOddAddress, address, high, true, true);
    }
    const auto local = static_cast<std::uint16_t>(address);
    if (!inIoPage(local)) {
        soundRam_[local] = high;
        soundRam_[local + 1] = low;
        return kSoundBusOk;
    }
    // A word at 0x0406 puts its low byte on the controller port, and a word at the data port puts
    // its high byte there; each is checked before either byte is written.
    if (local + 1 == kControllerPort) {
        if (const std::uint8_t code = checkControllerWrite(low); code != kSoundBusOk) {
            return fail(code, address + 1, low, true, true);
        }
    } else if (local == kUm6619DataPort) {
        if (const std::uint8_t code = checkPortWrite(high); code != kSoundBusOk) {
            return fail(code, address, high, true, true);
        }
    }
    // The low byte is written only when the high byte succeeded: the first
    // failure stops the machine, and nothing after it runs.
    if (const std::uint8_t code = writeIoPage(local, high, true); code != kSoundBusOk) {
        return fail(code, address, high, true, true);
    }
    if (const std::uint8_t code = writeIoPage(static_cast<std::uint16_t>(local + 1), low, true); code != kSoundBusOk) {
        return fail(code, address + 1, low, true, true);
    }
    return kSoundBusOk;
}

std::uint8_t SoundCpuBus::write16(std::uint32_t address, std::uint16_t value) {
    return soundBusHostFault(hostWrite16(address, value));
}

// Counts the request, sets the host request bit, updates irqLine_ and answers the new status.
std::uint8_t SoundCpuBus::raiseHostInterrupt() {
    hostInterruptCount_ = saturatingIncrement(hostInterruptCount_);
    setIrqStatus(irqStatus_ | kHostRequest);
    return irqStatus_;
}

bool SoundCpuBus::isReady() {
    return imageLoaded_ && resetDone_ && registerPort_ != nullptr;
}

void SoundCpuBus::setRunLine(std::uint8_t bit) {
    const bool run = bit != 0;
    // Only level changes matter: each low-to-high change counts one run edge, and resetHeld_
    // always mirrors the inverse.
    if (run == runLine_) {
        return;
    }
    runLine_ = run;
    resetHeld_ = !run;
    if (run) {
        runEdgeCount_ = saturatingIncrement(runEdgeCount_);
    }
}

bool SoundCpuBus::reset() {
    if (registerPort_ != nullptr) {
        registerPort_->reset();
    }
    // Without an image, reset still clears every register but leaves sound RAM untouched and
    // returns false.
    resetDone_ = imageLoaded_;
    if (imageLoaded_) {
        std::copy(resetImage_.begin(), resetImage_.end(), soundRam_);
    }
    hostAttention_ = false;
    irqMask_ = irqStatus_ = um6619Index_ = controllerPortValue_ = 0;
    padData_ = {};
    padShift_ = {};
    irqLine_ = vblankHold_ = false;
    lastCycle_ = 0;
    lastOpcodeAddress_ = 0;
    runEdgeCount_ = vblankCount_ = hostInterruptCount_ = 0;
    fault_ = {};
    faultCount_ = 0;
    faulted_ = false;
    // Leaves the CPU held with the run line low, a combination checkSoundBusState accepts.
    resetHeld_ = true;
    runLine_ = false;
    return resetDone_;
}

void SoundCpuBus::setUm6619Requests(bool timerFired, bool channelEnd) {
    // Replaces bits 7 and 6 with the two flags and keeps bits 0–5.
    setIrqStatus(static_cast<std::uint8_t>((timerFired ? kTimerRequest : 0) | (channelEnd ? kChannelEndRequest : 0) |
                                           (irqStatus_ & 0x3F)));
}

void SoundCpuBus::countVerticalBlank() {
    // A vertical blank is counted only when no hold is set, and the hold is always released
    // afterwards.
    if (!vblankHold_) {
        vblankCount_ = saturatingIncrement(vblankCount_);
    }
    vblankHold_ = false;
}

// Read-and-clear, so each raised attention is reported once.
bool SoundCpuBus::takeHostAttention() {
    const bool attention = hostAttention_;
    hostAttention_ = false;
    return attention;
}

// Sound RAM, the reset image, the fault record and the access and interrupt counters are not part
// of the state.
SoundBusState SoundCpuBus::captureState() const {
    SoundBusState state;
    state.padShift = padShift_;
    state.padData = padData_;
    state.runEdgeCount = runEdgeCount_;
    state.vblankCount = vblankCount_;
    state.irqMask = irqMask_;
    state.irqStatus = irqStatus_;
    state.um6619Index = um6619Index_;
    state.controllerPortValue = controllerPortValue_;
    state.resetHeld = resetHeld_;
    state.irqLine = irqLine_;
    state.vblankHold = vblankHold_;
    state.resetDone = resetDone_;
    state.runLine = runLine_;
    state.hostAttention = hostAttention_;
    return state;
}

bool SoundCpuBus::applyState(const SoundBusState& state) {
    if (!checkSoundBusStateForMachine(registerPort_, imageLoaded_, state)) {
        return false;
    }
    padShift_ = state.padShift;
    padData_ = state.padData;
    runEdgeCount_ = state.runEdgeCount;
    vblankCount_ = state.vblankCount;
    irqMask_ = state.irqMask;
    irqStatus_ = state.irqStatus;
    um6619Index_ = state.um6619Index;
    controllerPortValue_ = state.controllerPortValue;
    resetHeld_ = state.resetHeld;
    irqLine_ = state.irqLine;
    vblankHold_ = state.vblankHold;
    resetDone_ = state.resetDone;
    runLine_ = state.runLine;
    hostAttention_ = state.hostAttention;
    // The diagnostic counters and the fault latch restart, so fail records the first fault after a
    // restore.
    hostInterruptCount_ = 0;
    lastCycle_ = 0;
    lastOpcodeAddress_ = 0;
    fault_ = {};
    faultCount_ = 0;
    faulted_ = false;
    return true;
}

}  // namespace qira::hardware
