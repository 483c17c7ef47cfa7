#pragma once
// Template definitions of the 68000 core. Include once, in the source file
// of the subclass that instantiates Core<Derived>.

#include "machine/m68k/Core.h"
#include "machine/m68k/Decode.h"

#include <utility>

namespace qira::m68k {

namespace detail {

inline std::uint32_t sizeMask(int size) {
    return size == 1 ? 0xFFu : size == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}
inline std::uint32_t sizeMsb(int size) {
    return size == 1 ? 0x80u : size == 2 ? 0x8000u : 0x80000000u;
}
inline std::uint32_t signExtend(int size, std::uint32_t v) {
    if (size == 1) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v)));
    if (size == 2) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v)));
    return v;
}
// Operand size in bytes from the usual two-bit field (0 byte, 1 word, 2 long).
inline int sizeOf(unsigned field) { return 1 << field; }

constexpr std::uint16_t kC = 0x01, kV = 0x02, kZ = 0x04, kN = 0x08, kX = 0x10;

// Cycles of DIVU after the operand, from the microcode's shift-and-subtract
// loop; an overflow is found early.
inline int divuCycles(std::uint32_t dividend, std::uint16_t divisor) {
    if ((dividend >> 16) >= divisor) return 10;
    int mcycles = 38;
    std::uint32_t hdivisor = static_cast<std::uint32_t>(divisor) << 16;
    for (int i = 0; i < 15; ++i) {
        std::uint32_t temp = dividend;
        dividend <<= 1;
        if (temp & 0x80000000u) {
            dividend -= hdivisor;
        } else {
            mcycles += 2;
            if (dividend >= hdivisor) {
                dividend -= hdivisor;
                mcycles -= 1;
            }
        }
    }
    return mcycles * 2;
}

// Cycles of DIVS after the operand.
inline int divsCycles(std::int32_t dividend, std::int16_t divisor) {
    int mcycles = 6;
    if (dividend < 0) ++mcycles;
    std::uint32_t absDividend = dividend < 0 ? 0u - static_cast<std::uint32_t>(dividend) : static_cast<std::uint32_t>(dividend);
    std::uint32_t absDivisor = divisor < 0 ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(divisor)) : static_cast<std::uint32_t>(divisor);
    if ((absDividend >> 16) >= absDivisor) return (mcycles + 2) * 2;
    std::uint32_t quotient = absDividend / absDivisor;
    mcycles += 55;
    if (divisor >= 0) {
        if (dividend >= 0) --mcycles;
        else ++mcycles;
    }
    for (int i = 0; i < 15; ++i) {
        if (!(quotient & 0x8000u)) ++mcycles;
        quotient <<= 1;
    }
    return mcycles * 2;
}

inline int popcount16(std::uint32_t v) {
    v &= 0xFFFF;
    int n = 0;
    while (v) {
        v &= v - 1;
        ++n;
    }
    return n;
}

}  // namespace detail

// ---------------------------------------------------------------- time, bus

template <class D>
void Core<D>::flush() {
    if (pending_ != 0) {
        int cycles = pending_;
        pending_ = 0;
        self().sync(cycles);
    }
}

template <class D>
void Core<D>::addressError(std::uint32_t address, bool read, bool program, std::uint16_t value) {
    faultAddress_ = address;
    const std::uint8_t functionCode = program ? programFc() : dataFc();
    faultStatus_ = static_cast<std::uint16_t>((opcode_ & 0xFFE0) | (read ? 0x10 : 0) | functionCode);
    observe(read ? BusCycle::ReadAddressError : BusCycle::WriteAddressError, functionCode, address, true,
            clock_ + pending_ + 2, value);
    pending_ += 4;   // the cycle starts but is not issued
    if (inGroupZero_) {
        flags_ |= kFlagHalted;
        inGroupZero_ = false;
    }
    throw AddressErrorSignal{};
}

template <class D>
std::uint16_t Core<D>::busRead16(std::uint32_t address, bool program) {
    if (address & 1) addressError(address, true, program);
    self().sync(pending_ + 2);
    pending_ = 2;
    observe(BusCycle::Read, program ? programFc() : dataFc(), address, true, clock_);
    return self().read16(address & 0xFFFFFF);
}

template <class D>
std::uint8_t Core<D>::busRead8(std::uint32_t address, bool program) {
    self().sync(pending_ + 2);
    pending_ = 2;
    observe(BusCycle::Read, program ? programFc() : dataFc(), address, false, clock_);
    return self().read8(address & 0xFFFFFF);
}

template <class D>
void Core<D>::busWrite16(std::uint32_t address, std::uint16_t value) {
    if (address & 1) addressError(address, false, false, value);
    self().sync(pending_ + 2);
    pending_ = 2;
    observe(BusCycle::Write, dataFc(), address, true, clock_);
    self().write16(address & 0xFFFFFF, value);
}

template <class D>
void Core<D>::busWrite8(std::uint32_t address, std::uint8_t value) {
    self().sync(pending_ + 2);
    pending_ = 2;
    observe(BusCycle::Write, dataFc(), address, false, clock_);
    self().write8(address & 0xFFFFFF, value);
}

template <class D>
std::uint32_t Core<D>::readLong(std::uint32_t address) {
    std::uint32_t hi = busRead16(address, false);
    return (hi << 16) | busRead16(address + 2, false);
}

template <class D>
void Core<D>::writeLong(std::uint32_t address, std::uint32_t value) {
    busWrite16(address, static_cast<std::uint16_t>(value >> 16));
    busWrite16(address + 2, static_cast<std::uint16_t>(value));
}

// The long write of a read-modify-write instruction: low word first.
template <class D>
void Core<D>::writeBack(int size, std::uint32_t address, std::uint32_t value) {
    if (size == 4) {
        if (address & 1) addressError(address, false, false, static_cast<std::uint16_t>(value));
        busWrite16(address + 2, static_cast<std::uint16_t>(value));
        busWrite16(address, static_cast<std::uint16_t>(value >> 16));
    } else {
        write(size, address, value);
    }
}

template <class D>
std::uint32_t Core<D>::read(int size, std::uint32_t address) {
    if (size == 1) return busRead8(address);
    if (size == 2) return busRead16(address, false);
    return readLong(address);
}

template <class D>
void Core<D>::write(int size, std::uint32_t address, std::uint32_t value) {
    if (size == 1) busWrite8(address, static_cast<std::uint8_t>(value));
    else if (size == 2) busWrite16(address, static_cast<std::uint16_t>(value));
    else writeLong(address, value);
}

template <class D>
std::uint16_t Core<D>::fetchWord() {
    std::uint16_t value = irc_;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    return value;
}

template <class D>
std::uint32_t Core<D>::fetchLong() {
    std::uint32_t hi = fetchWord();
    return (hi << 16) | fetchWord();
}

template <class D>
void Core<D>::prefetch() {
    ird_ = irc_;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
}

template <class D>
void Core<D>::fillQueue() {
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    idle(2);
    prefetch();
}

template <class D>
void Core<D>::jumpFill(std::uint32_t target) {
    pc_ = target;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    prefetch();
}

template <class D>
void Core<D>::push16(std::uint16_t value) {
    a_[7] -= 2;
    busWrite16(a_[7], value);
}

template <class D>
void Core<D>::push32(std::uint32_t value) {
    a_[7] -= 4;
    writeLong(a_[7], value);
}

template <class D>
std::uint16_t Core<D>::pop16() {
    std::uint16_t v = busRead16(a_[7], false);
    a_[7] += 2;
    return v;
}

template <class D>
std::uint32_t Core<D>::pop32() {
    std::uint32_t v = readLong(a_[7]);
    a_[7] += 4;
    return v;
}

// ---------------------------------------------------------------- status

template <class D>
void Core<D>::setSr(std::uint16_t value) {
    value &= 0xA71F;
    bool wasSupervisor = (sr_ & 0x2000) != 0;
    bool supervisor = (value & 0x2000) != 0;
    if (wasSupervisor != supervisor) {
        std::uint32_t t = a_[7];
        a_[7] = otherSp_;
        otherSp_ = t;
    }
    sr_ = value;
}

template <class D>
bool Core<D>::condition(int code) const {
    const unsigned c = sr_ & detail::kC, v = (sr_ >> 1) & 1, z = (sr_ >> 2) & 1, n = (sr_ >> 3) & 1;
    switch (code) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}

template <class D>
void Core<D>::setLogicFlags(int size, std::uint32_t result) {
    std::uint16_t f = sr_ & 0xFFF0;
    result &= detail::sizeMask(size);
    if (result == 0) f |= detail::kZ;
    if (result & detail::sizeMsb(size)) f |= detail::kN;
    sr_ = f;
}

// N and Z of a sum or difference on top of the carry and overflow in f; Z
// is only cleared (never set) by the extended forms.
template <class D>
void Core<D>::setArithFlags(std::uint16_t f, int size, std::uint32_t r, bool extend) {
    if (r & detail::sizeMsb(size)) f |= detail::kN;
    if (extend) {
        f |= sr_ & detail::kZ;
        if (r != 0) f &= ~detail::kZ;
    } else if (r == 0) {
        f |= detail::kZ;
    }
    sr_ = f;
}

// d + s + x; sets XNZVC.
template <class D>
std::uint32_t Core<D>::add(int size, std::uint32_t s, std::uint32_t d, std::uint32_t x, bool extend) {
    const std::uint32_t mask = detail::sizeMask(size), msb = detail::sizeMsb(size);
    s &= mask;
    d &= mask;
    std::uint32_t r = (s + d + x) & mask;
    std::uint16_t f = sr_ & 0xFFE0;
    if (((s & d) | (~r & (s | d))) & msb) f |= detail::kC | detail::kX;
    if ((s ^ r) & (d ^ r) & msb) f |= detail::kV;
    setArithFlags(f, size, r, extend);
    return r;
}

// d - s - x; sets NZVC, and X when setX.
template <class D>
std::uint32_t Core<D>::sub(int size, std::uint32_t s, std::uint32_t d, std::uint32_t x, bool extend, bool setX) {
    const std::uint32_t mask = detail::sizeMask(size), msb = detail::sizeMsb(size);
    s &= mask;
    d &= mask;
    std::uint32_t r = (d - s - x) & mask;
    std::uint16_t f = setX ? (sr_ & 0xFFE0) : (sr_ & 0xFFF0);
    if (((s & ~d) | (r & ~d) | (s & r)) & msb) f |= setX ? (detail::kC | detail::kX) : detail::kC;
    if ((s ^ d) & (r ^ d) & msb) f |= detail::kV;
    setArithFlags(f, size, r, extend);
    return r;
}

// ---------------------------------------------------------------- addressing

template <class D>
std::uint32_t Core<D>::indexed(std::uint32_t base) {
    idle(2);
    std::uint16_t ext = fetchWord();
    int reg = (ext >> 12) & 7;
    std::uint32_t index = (ext & 0x8000) ? a_[reg] : d_[reg];
    if (!(ext & 0x0800)) index = detail::signExtend(2, index);
    return base + index + detail::signExtend(1, ext & 0xFF);
}

template <class D>
std::uint32_t Core<D>::address(int mode, int reg, int size, bool predecIdle) {
    switch (mode) {
    case 2: return a_[reg];
    case 3: {
        std::uint32_t at = a_[reg];
        // A long access at an odd address faults before the register is
        // stepped (a word access steps it first).
        if (size != 4 || !(at & 1)) a_[reg] += (size == 1 && reg == 7) ? 2 : static_cast<std::uint32_t>(size);
        return at;
    }
    case 4: {
        if (predecIdle) idle(2);
        if (size != 4) faultPc_ += 2;
        std::uint32_t at = a_[reg] - ((size == 1 && reg == 7) ? 2 : static_cast<std::uint32_t>(size));
        a_[reg] = at;
        return at;
    }
    case 5: return a_[reg] + detail::signExtend(2, fetchWord());
    case 6: return indexed(a_[reg]);
    default:
        break;
    }
    switch (reg) {
    case 0:
        faultPc_ += 2;
        return detail::signExtend(2, fetchWord());
    case 1:
        faultPc_ += 4;
        return fetchLong();
    case 2: {
        std::uint32_t base = pc_ - 2;
        return base + detail::signExtend(2, fetchWord());
    }
    default: return indexed(pc_ - 2);
    }
}

template <class D>
std::uint32_t Core<D>::readImmediate(int size) {
    faultPc_ += size == 4 ? 4 : 2;
    if (size == 4) return fetchLong();
    std::uint32_t v = fetchWord();
    return size == 1 ? (v & 0xFF) : v;
}

template <class D>
std::uint32_t Core<D>::readEa(int mode, int reg, int size) {
    switch (mode) {
    case 0: return d_[reg] & detail::sizeMask(size);
    case 1: return a_[reg] & detail::sizeMask(size);
    case 7:
        if (reg == 4) return readImmediate(size);
        if (reg == 2 || reg == 3) {
            std::uint32_t at = address(mode, reg, size);
            if (size == 1) return busRead8(at, true);
            if (size == 2) return busRead16(at, true);
            std::uint32_t hi = busRead16(at, true);
            return (hi << 16) | busRead16(at + 2, true);
        }
        break;
    default:
        break;
    }
    return read(size, address(mode, reg, size));
}

template <class D>
void Core<D>::writeDataReg(int size, int reg, std::uint32_t value) {
    const std::uint32_t mask = detail::sizeMask(size);
    d_[reg] = (d_[reg] & ~mask) | (value & mask);
}

// ---------------------------------------------------------------- exceptions

template <class D>
bool Core<D>::interruptPending() const {
    return inputLevel_ > ((sr_ >> 8) & 7) || (flags_ & kFlagLevel7Edge);
}

template <class D>
void Core<D>::exception(int vector, std::uint32_t pushedPc, int idleBefore) {
    const std::uint16_t oldSr = sr_;
    setSr(static_cast<std::uint16_t>((sr_ | 0x2000) & 0x7FFF));
    exceptionFrame(oldSr, vector, pushedPc, idleBefore);
}

// The rest of an exception once supervisor mode is entered: the frame of
// PC and the status register as it was, then the vector.
template <class D>
void Core<D>::exceptionFrame(std::uint16_t oldSr, int vector, std::uint32_t pushedPc, int idleBefore) {
    idle(idleBefore);
    a_[7] -= 6;
    busWrite16(a_[7] + 4, static_cast<std::uint16_t>(pushedPc));
    busWrite16(a_[7], oldSr);
    busWrite16(a_[7] + 2, static_cast<std::uint16_t>(pushedPc >> 16));
    pc_ = readLong(static_cast<std::uint32_t>(vector) * 4);
    fillQueue();
}

// Address error: the 68000's group-0 frame of seven words.
template <class D>
void Core<D>::groupZero() {
    inGroupZero_ = true;
    flags_ &= ~kFlagTracePending;
    std::uint16_t oldSr = sr_;
    setSr(static_cast<std::uint16_t>((sr_ | 0x2000) & 0x7FFF));
    idle(8);
    std::uint32_t sp = a_[7] - 14;
    a_[7] = sp;
    busWrite16(sp + 12, static_cast<std::uint16_t>(faultPc_));
    busWrite16(sp + 8, oldSr);
    busWrite16(sp + 10, static_cast<std::uint16_t>(faultPc_ >> 16));
    busWrite16(sp + 6, opcode_);
    busWrite16(sp + 4, static_cast<std::uint16_t>(faultAddress_));
    busWrite16(sp, faultStatus_);
    busWrite16(sp + 2, static_cast<std::uint16_t>(faultAddress_ >> 16));
    pc_ = readLong(12);
    fillQueue();
    inGroupZero_ = false;
}

template <class D>
void Core<D>::interrupt(int level) {
    std::uint32_t pushedPc = (flags_ & kFlagStopped) ? pc_ : pc_ - 4;
    flags_ &= ~(kFlagStopped | kFlagLevel7Edge);
    std::uint16_t oldSr = sr_;
    setSr(static_cast<std::uint16_t>((sr_ | 0x2000) & 0x7FFF));
    idle(6);
    a_[7] -= 6;
    busWrite16(a_[7] + 4, static_cast<std::uint16_t>(pushedPc));
    // The acknowledge cycle (autovectored): wait for the E clock, then tell.
    self().sync(pending_ + 2);
    pending_ = 2;
    int wait = self().interruptAckWait(clock_);
    if (wait > 0) self().sync(wait);
    self().onInterruptAcknowledge(level);
    sr_ = static_cast<std::uint16_t>((sr_ & ~0x0700) | (level << 8));
    idle(4);
    busWrite16(a_[7], oldSr);
    busWrite16(a_[7] + 2, static_cast<std::uint16_t>(pushedPc >> 16));
    pc_ = readLong(static_cast<std::uint32_t>(24 + level) * 4);
    fillQueue();
}

template <class D>
void Core<D>::privilegeViolation() {
    traceAfter_ = false;   // the instruction did not run
    exception(8, pc_ - 4, 4);
}

// ---------------------------------------------------------------- public

template <class D>
void Core<D>::reset() {
    pending_ = 0;
    flags_ = 0;
    inGroupZero_ = false;
    setSr(static_cast<std::uint16_t>((sr_ & 0x1F) | 0x2700));
    msp_ = 0;
    control_ = {};
    readAhead_ = {};
    libraryState_ = {};
    functionCodeState_ = {};
    vectorMode_ = 0;
    idle(10);
    std::uint32_t ssp = readLong(0) & ~1u;
    std::uint32_t pc = readLong(4) & ~1u;
    a_[7] = ssp;
    pc_ = pc;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    prefetch();
    instructionPc_ = pc_ - 4;
    flush();
}

template <class D>
void Core<D>::setInterruptLevel(int level) {
    if (level < 0) level = 0;
    if (level > 7) level = 7;
    if (level == 7 && inputLevel_ != 7) flags_ |= kFlagLevel7Edge;
    if (level != 7) flags_ &= ~kFlagLevel7Edge;
    inputLevel_ = static_cast<std::uint8_t>(level);
}

template <class D>
void Core<D>::execute() {
    try {
        if (flags_ & kFlagHalted) {
            idle(2);
        } else {
            opcode_ = ird_;
            sampledLevel_ = inputLevel_;
            if (flags_ & kFlagTracePending) {
                // After STOP the queue still holds STOP and its operand; the
                // next instruction is at PC.
                std::uint32_t resume = (flags_ & kFlagStopped) ? pc_ : pc_ - 4;
                flags_ &= ~(kFlagTracePending | kFlagStopped);
                exception(9, resume, 4);
            } else if (interruptPending()) {
                interrupt(inputLevel_);
            } else if (flags_ & kFlagStopped) {
                idle(2);
            } else {
                instructionPc_ = pc_ - 4;
                faultPc_ = pc_ - 2;
                traceAfter_ = (sr_ & 0x8000) != 0;
                (this->*handlers_[operations_[ird_]])();
                if (traceAfter_) flags_ |= kFlagTracePending;
            }
        }
    } catch (const AddressErrorSignal&) {
        if (!(flags_ & kFlagHalted)) {
            try {
                groupZero();
            } catch (const AddressErrorSignal&) {
                // A second address error while building the frame: halted.
            }
        }
    }
    instructionPc_ = pc_ - 4;
    flush();
}

template <class D>
CoreRegisters Core<D>::registers() const {
    CoreRegisters r;
    r.d = d_;
    r.a = a_;
    r.pc = pc_;
    r.instructionPc = instructionPc_;
    if (sr_ & 0x2000) {
        r.ssp = a_[7];
        r.usp = otherSp_;
    } else {
        r.usp = a_[7];
        r.ssp = otherSp_;
    }
    r.msp = msp_;
    r.control = control_;
    r.sr = sr_;
    r.ird = ird_;
    r.irc = irc_;
    r.readAhead = readAhead_;
    r.clock = clock_;
    r.libraryState = libraryState_;
    r.flags = flags_;
    r.sampledLevel = sampledLevel_;
    r.inputLevel = inputLevel_;
    r.functionCodeState = functionCodeState_;
    r.vectorMode = vectorMode_;
    return r;
}

template <class D>
void Core<D>::setRegisters(const CoreRegisters& r) {
    d_ = r.d;
    a_ = r.a;
    pc_ = r.pc;
    instructionPc_ = r.instructionPc;
    sr_ = static_cast<std::uint16_t>(r.sr & 0xA71F);
    otherSp_ = (sr_ & 0x2000) ? r.usp : r.ssp;
    msp_ = r.msp;
    control_ = r.control;
    ird_ = r.ird;
    irc_ = r.irc;
    readAhead_ = r.readAhead;
    clock_ = r.clock;
    libraryState_ = r.libraryState;
    flags_ = static_cast<std::uint16_t>(r.flags & 0x3FF);
    sampledLevel_ = static_cast<std::uint8_t>(r.sampledLevel & 7);
    inputLevel_ = static_cast<std::uint8_t>(r.inputLevel & 7);
    functionCodeState_ = r.functionCodeState;
    vectorMode_ = r.vectorMode;
    pending_ = 0;
    inGroupZero_ = false;
}

}  // namespace qira::m68k

#include "machine/m68k/CoreOps.h"
