#pragma once
// The 68000 instruction handlers (part of CoreImpl.h; include that file).
// Each handler runs with IRD holding the opcode, IRC the word after it and
// PC the address of the next prefetch, and performs the instruction's bus
// cycles and idle time in the 68000's order.

namespace qira::m68k {

#define QIRA_M68K_OP(name) \
    template <class D>     \
    void Core<D>::name()

// ---------------------------------------------------------------- illegal

QIRA_M68K_OP(opIllegal) {
    traceAfter_ = false;
    exception(4, pc_ - 4, 4);
}

QIRA_M68K_OP(opLineA) {
    traceAfter_ = false;
    exception(10, pc_ - 4, 4);
}

QIRA_M68K_OP(opLineF) {
    traceAfter_ = false;
    exception(11, pc_ - 4, 4);
}

// ---------------------------------------------------------------- moves

QIRA_M68K_OP(opMove) {
    const unsigned op = ird_;
    const int size = (op >> 12) == 1 ? 1 : (op >> 12) == 3 ? 2 : 4;
    const int dstReg = (op >> 9) & 7, dstMode = (op >> 6) & 7;
    const int srcMode = (op >> 3) & 7;
    // Memory operands pass the ALU word by word, which shows in the flags
    // when the write faults.
    const bool srcMemory = srcMode >= 2 && !(srcMode == 7 && (op & 7) == 4);
    std::uint32_t v = readEa(srcMode, op & 7, size);
    switch (dstMode) {
    case 0:
        setLogicFlags(size, v);
        prefetch();
        writeDataReg(size, dstReg, v);
        return;
    case 2:
    case 3: {
        // The register steps only when the write succeeds; a long write
        // that faults leaves the flags unchanged.
        std::uint32_t at = a_[dstReg];
        faultPc_ = pc_;
        if (size != 4) setLogicFlags(size, v);
        else if (srcMemory) setLogicFlags(2, v);   // the low word has passed the ALU
        write(size, at, v);
        if (size == 4) setLogicFlags(size, v);
        if (dstMode == 3) a_[dstReg] += (size == 1 && dstReg == 7) ? 2 : static_cast<std::uint32_t>(size);
        prefetch();
        return;
    }
    case 4: {
        std::uint32_t at = a_[dstReg] - ((size == 1 && dstReg == 7) ? 2 : static_cast<std::uint32_t>(size));
        setLogicFlags(size, v);
        prefetch();
        faultPc_ = pc_ - 2;
        if (size == 4) {
            busWrite16(at + 2, static_cast<std::uint16_t>(v));
            busWrite16(at, static_cast<std::uint16_t>(v >> 16));
        } else {
            // A byte or word write faults with the register stepped and
            // the next opcode already in IR.
            a_[dstReg] = at;
            opcode_ = ird_;
            write(size, at, v);
        }
        a_[dstReg] = at;
        return;
    }
    default: {
        if (dstMode == 7 && dstReg == 1 && srcMemory) {
            // (xxx).L: the low address word is used from the queue and
            // fetched again after the write.
            std::uint32_t hi = fetchWord();
            std::uint32_t at = (hi << 16) | irc_;
            setLogicFlags(size == 4 ? 2 : size, v);
            faultPc_ = pc_ - 2;
            write(size, at, v);
            setLogicFlags(size, v);
            fetchWord();
            prefetch();
            return;
        }
        std::uint32_t at = address(dstMode, dstReg, size);
        if (size == 4 && dstMode != 7) {
            // A faulting long write shows N and Z of the value, V and C
            // as they were (all four of the value after a memory operand).
            std::uint16_t keep = sr_ & (detail::kV | detail::kC);
            if (srcMemory) {
                setLogicFlags(size, v);
            } else {
                setLogicFlags(size, v);
                sr_ |= keep;
            }
            faultPc_ = pc_ - 2;
            write(size, at, v);
            setLogicFlags(size, v);
        } else {
            setLogicFlags(size, v);
            faultPc_ = pc_ - 2;
            write(size, at, v);
        }
        prefetch();
        return;
    }
    }
}

QIRA_M68K_OP(opMovea) {
    const unsigned op = ird_;
    const int size = (op >> 12) == 3 ? 2 : 4;
    std::uint32_t v = detail::signExtend(size, readEa((op >> 3) & 7, op & 7, size));
    prefetch();
    a_[(op >> 9) & 7] = v;
}

QIRA_M68K_OP(opMoveq) {
    const unsigned op = ird_;
    std::uint32_t v = detail::signExtend(1, op & 0xFF);
    setLogicFlags(4, v);
    prefetch();
    d_[(op >> 9) & 7] = v;
}

// ---------------------------------------------------------------- arithmetic

QIRA_M68K_OP(opAluToReg) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int mode = (op >> 3) & 7, reg = op & 7, dn = (op >> 9) & 7;
    std::uint32_t s = readEa(mode, reg, size);
    std::uint32_t d = d_[dn];
    std::uint32_t r = 0;
    const unsigned line = op >> 12;
    switch (line) {
    case 0x8: r = s | d; setLogicFlags(size, r); break;
    case 0xC: r = s & d; setLogicFlags(size, r); break;
    case 0x9: r = sub(size, s, d, 0, false, true); break;
    case 0xD: r = add(size, s, d, 0, false); break;
    default: sub(size, s, d, 0, false, false); break;
    }
    prefetch();
    if (size == 4) {
        if (line == 0xB) idle(2);
        else idle((mode <= 1 || (mode == 7 && reg == 4)) ? 4 : 2);
    }
    if (line != 0xB) writeDataReg(size, dn, r);
}

QIRA_M68K_OP(opAluToMem) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    std::uint32_t at = address((op >> 3) & 7, op & 7, size);
    std::uint32_t d = read(size, at);
    std::uint32_t s = d_[(op >> 9) & 7];
    std::uint32_t r;
    switch (op >> 12) {
    case 0x8: r = s | d; setLogicFlags(size, r); break;
    case 0xC: r = s & d; setLogicFlags(size, r); break;
    case 0xB: r = s ^ d; setLogicFlags(size, r); break;
    case 0x9: r = sub(size, s, d, 0, false, true); break;
    default: r = add(size, s, d, 0, false); break;
    }
    prefetch();
    writeBack(size, at, r);
}

QIRA_M68K_OP(opEorReg) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    std::uint32_t r = d_[op & 7] ^ d_[(op >> 9) & 7];
    setLogicFlags(size, r);
    prefetch();
    if (size == 4) idle(4);
    writeDataReg(size, op & 7, r);
}

QIRA_M68K_OP(opAddaSubaCmpa) {
    const unsigned op = ird_;
    const int size = (op & 0x0100) ? 4 : 2;
    const int mode = (op >> 3) & 7, reg = op & 7, an = (op >> 9) & 7;
    std::uint32_t s = detail::signExtend(size, readEa(mode, reg, size));
    const unsigned line = op >> 12;
    prefetch();
    if (line == 0xB) {
        sub(4, s, a_[an], 0, false, false);
        idle(2);
        return;
    }
    if (size == 2) idle(4);
    else idle((mode <= 1 || (mode == 7 && reg == 4)) ? 4 : 2);
    a_[an] = line == 0xD ? a_[an] + s : a_[an] - s;
}

QIRA_M68K_OP(opImmediate) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int mode = (op >> 3) & 7, reg = op & 7;
    const unsigned kind = (op >> 9) & 7;
    std::uint32_t s = readImmediate(size);
    auto compute = [&](std::uint32_t d) -> std::uint32_t {
        std::uint32_t r = 0;
        switch (kind) {
        case 0: r = s | d; setLogicFlags(size, r); break;
        case 1: r = s & d; setLogicFlags(size, r); break;
        case 2: r = sub(size, s, d, 0, false, true); break;
        case 3: r = add(size, s, d, 0, false); break;
        case 5: r = s ^ d; setLogicFlags(size, r); break;
        default: sub(size, s, d, 0, false, false); r = d; break;
        }
        return r;
    };
    if (mode == 0) {
        std::uint32_t r = compute(d_[reg]);
        prefetch();
        if (size == 4) idle(kind == 6 ? 2 : 4);
        if (kind != 6) writeDataReg(size, reg, r);
        return;
    }
    std::uint32_t at = address(mode, reg, size);
    std::uint32_t r = compute(read(size, at));
    prefetch();
    if (kind != 6) writeBack(size, at, r);
}

QIRA_M68K_OP(opImmediateSr) {
    const unsigned op = ird_;
    const bool toSr = (op & 0x40) != 0;
    if (toSr && !(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    std::uint16_t imm = fetchWord();
    std::uint16_t cur = sr_;
    std::uint16_t v;
    switch ((op >> 9) & 7) {
    case 0: v = cur | imm; break;
    case 1: v = cur & imm; break;
    default: v = cur ^ imm; break;
    }
    idle(8);
    if (toSr) setSr(v);
    else setCcr(static_cast<std::uint8_t>(v));
    pc_ -= 2;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    prefetch();
}

QIRA_M68K_OP(opQuick) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int mode = (op >> 3) & 7, reg = op & 7;
    std::uint32_t q = (op >> 9) & 7;
    if (q == 0) q = 8;
    const bool isSub = (op & 0x0100) != 0;
    if (mode == 1) {
        prefetch();
        idle(4);
        a_[reg] = isSub ? a_[reg] - q : a_[reg] + q;
        return;
    }
    if (mode == 0) {
        std::uint32_t r = isSub ? sub(size, q, d_[reg], 0, false, true) : add(size, q, d_[reg], 0, false);
        prefetch();
        if (size == 4) idle(4);
        writeDataReg(size, reg, r);
        return;
    }
    std::uint32_t at = address(mode, reg, size);
    std::uint32_t d = read(size, at);
    std::uint32_t r = isSub ? sub(size, q, d, 0, false, true) : add(size, q, d, 0, false);
    prefetch();
    writeBack(size, at, r);
}

// ADDX, SUBX, ABCD, SBCD.
QIRA_M68K_OP(opExtended) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int rx = (op >> 9) & 7, ry = op & 7;
    const unsigned line = op >> 12;
    const std::uint32_t x = (sr_ >> 4) & 1;
    auto compute = [&](std::uint32_t s, std::uint32_t d) -> std::uint32_t {
        switch (line) {
        case 0xD: return add(size, s, d, x, true);
        case 0x9: return sub(size, s, d, x, true, true);
        case 0xC: return bcdAdd(s, d);
        default: return bcdSubtract(s, d);
        }
    };
    if (!(op & 8)) {
        std::uint32_t r = compute(d_[ry], d_[rx]);
        prefetch();
        if (size == 4) idle(4);
        else if (line == 0xC || line == 0x8) idle(2);
        writeDataReg(size, rx, r);
        return;
    }
    idle(2);
    faultPc_ = pc_;
    std::uint32_t s, d;
    const std::uint32_t step = (size == 1 && ry == 7) ? 2 : static_cast<std::uint32_t>(size);
    const std::uint32_t stepX = (size == 1 && rx == 7) ? 2 : static_cast<std::uint32_t>(size);
    if (size == 4) {
        // Low word first, then high word, for each operand; the registers
        // step once both words are read.
        std::uint32_t sAt = a_[ry] - 4;
        s = busRead16(sAt + 2, false);
        s |= static_cast<std::uint32_t>(busRead16(sAt, false)) << 16;
        a_[ry] = sAt;
        std::uint32_t dAt = a_[rx] - 4;
        d = busRead16(dAt + 2, false);
        d |= static_cast<std::uint32_t>(busRead16(dAt, false)) << 16;
        a_[rx] = dAt;
    } else {
        a_[ry] -= step;
        s = read(size, a_[ry]);
        a_[rx] -= stepX;
        d = read(size, a_[rx]);
    }
    std::uint32_t r = compute(s, d);
    if (size == 4) {
        busWrite16(a_[rx] + 2, static_cast<std::uint16_t>(r));
        prefetch();
        busWrite16(a_[rx], static_cast<std::uint16_t>(r >> 16));
    } else {
        prefetch();
        write(size, a_[rx], r);
    }
}

QIRA_M68K_OP(opCmpm) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    faultPc_ = pc_;
    const int ay = op & 7;
    if (size == 4 && (a_[ay] & 1)) {
        a_[ay] += 2;   // a faulting long read leaves the register half stepped
        addressError(a_[ay] - 2, true, false);
    }
    std::uint32_t s = read(size, address(3, ay, size));
    const int ax = (op >> 9) & 7;
    std::uint32_t d = read(size, a_[ax]);
    a_[ax] += (size == 1 && ax == 7) ? 2 : static_cast<std::uint32_t>(size);
    sub(size, s, d, 0, false, false);
    prefetch();
}

// NEGX, CLR, NEG, NOT.
QIRA_M68K_OP(opUnary) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int mode = (op >> 3) & 7, reg = op & 7;
    const unsigned kind = (op >> 9) & 7;
    auto compute = [&](std::uint32_t d) -> std::uint32_t {
        switch (kind) {
        case 0: return sub(size, d, 0, (sr_ >> 4) & 1, true, true);
        case 1: setLogicFlags(size, 0); return 0;
        case 2: return sub(size, d, 0, 0, false, true);
        default: {
            std::uint32_t r = ~d;
            setLogicFlags(size, r);
            return r;
        }
        }
    };
    if (mode == 0) {
        std::uint32_t r = compute(d_[reg]);
        prefetch();
        if (size == 4) idle(2);
        writeDataReg(size, reg, r);
        return;
    }
    std::uint32_t at = address(mode, reg, size);
    std::uint32_t r = compute(read(size, at));
    prefetch();
    writeBack(size, at, r);
}

QIRA_M68K_OP(opTst) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    setLogicFlags(size, readEa((op >> 3) & 7, op & 7, size));
    prefetch();
}

QIRA_M68K_OP(opNbcd) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    auto compute = [&](std::uint32_t d) -> std::uint32_t { return bcdSubtract(d, 0); };
    if (mode == 0) {
        std::uint32_t r = compute(d_[reg]);
        prefetch();
        idle(2);
        writeDataReg(1, reg, r);
        return;
    }
    std::uint32_t at = address(mode, reg, 1);
    std::uint32_t r = compute(busRead8(at));
    prefetch();
    busWrite8(at, static_cast<std::uint8_t>(r));
}

QIRA_M68K_OP(opTas) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    if (mode == 0) {
        setLogicFlags(1, d_[reg]);
        d_[reg] |= 0x80;
        prefetch();
        return;
    }
    std::uint32_t at = address(mode, reg, 1);
    std::uint8_t v = busRead8(at);
    setLogicFlags(1, v);
    idle(2);
    busWrite8(at, static_cast<std::uint8_t>(v | 0x80));
    prefetch();
}

QIRA_M68K_OP(opScc) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    const bool c = condition((op >> 8) & 0xF);
    if (mode == 0) {
        prefetch();
        if (c) idle(2);
        writeDataReg(1, reg, c ? 0xFF : 0);
        return;
    }
    std::uint32_t at = address(mode, reg, 1);
    busRead8(at);
    prefetch();
    busWrite8(at, c ? 0xFF : 0);
}

// d + s + X in decimal. C when the binary sum exceeds 99; V when the
// correction turns bit 7 on; Z only cleared.
template <class D>
std::uint32_t Core<D>::bcdAdd(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t x = (sr_ >> 4) & 1;
    const std::uint32_t binary = (s & 0xFF) + (d & 0xFF) + x;
    std::uint32_t r = binary;
    if ((s & 0xF) + (d & 0xF) + x > 9) r += 6;
    const bool carry = binary > 0x99;
    if (carry) r += 0x60;
    setBcdFlags(r, carry, (~binary & r & 0x80) != 0);
    return r & 0xFF;
}

// d - s - X in decimal. C on a borrow of the binary difference or of its
// correction; V when the correction turns bit 7 off; Z only cleared.
template <class D>
std::uint32_t Core<D>::bcdSubtract(std::uint32_t s, std::uint32_t d) {
    const int x = (sr_ >> 4) & 1;
    const int binary = static_cast<int>(d & 0xFF) - static_cast<int>(s & 0xFF) - x;
    int r = binary;
    if (static_cast<int>(d & 0xF) - static_cast<int>(s & 0xF) - x < 0) r -= 6;
    if (binary < 0) r -= 0x60;
    const bool carry = binary < 0 || r < 0;
    setBcdFlags(static_cast<std::uint32_t>(r), carry, (binary & ~r & 0x80) != 0);
    return static_cast<std::uint32_t>(r) & 0xFF;
}

template <class D>
void Core<D>::setBcdFlags(std::uint32_t r, bool carry, bool overflow) {
    std::uint16_t f = sr_ & (0xFFE0 | detail::kZ);
    if (carry) f |= detail::kC | detail::kX;
    if (r & 0x80) f |= detail::kN;
    if (overflow) f |= detail::kV;
    if (r & 0xFF) f &= ~detail::kZ;
    sr_ = f;
}

// ---------------------------------------------------------------- flow

QIRA_M68K_OP(opDbcc) {
    const unsigned op = ird_;
    const int reg = op & 7;
    if (condition((op >> 8) & 0xF)) {
        idle(4);
        fetchWord();
        prefetch();
        return;
    }
    std::uint16_t count = static_cast<std::uint16_t>(d_[reg] - 1);
    if (count != 0xFFFF) {
        idle(2);
        faultPc_ = pc_;
        std::uint32_t target = pc_ - 2 + detail::signExtend(2, irc_);
        if (target & 1) addressError(target, true, true);
        d_[reg] = (d_[reg] & 0xFFFF0000u) | count;
        jumpFill(target);
        return;
    }
    d_[reg] = (d_[reg] & 0xFFFF0000u) | count;
    idle(2);
    busRead16(pc_ - 2 + detail::signExtend(2, irc_), true);
    pc_ += 2;
    jumpFill(pc_ - 2);
}

QIRA_M68K_OP(opBcc) {
    const unsigned op = ird_;
    std::uint32_t disp = op & 0xFF;
    if (condition((op >> 8) & 0xF)) {
        idle(2);
        std::uint32_t offset = disp == 0 ? detail::signExtend(2, irc_) : detail::signExtend(1, disp);
        jumpFill(pc_ - 2 + offset);
        return;
    }
    idle(4);
    if (disp == 0) fetchWord();
    prefetch();
}

QIRA_M68K_OP(opBsr) {
    const unsigned op = ird_;
    std::uint32_t disp = op & 0xFF;
    std::uint32_t base = pc_ - 2;
    std::uint32_t offset = disp == 0 ? detail::signExtend(2, irc_) : detail::signExtend(1, disp);
    idle(2);
    push32(disp == 0 ? pc_ : pc_ - 2);
    faultPc_ = base + offset;
    jumpFill(base + offset);
}

// Target of JMP and JSR: the extension words are taken from the queue
// without refilling it (the queue is reloaded at the target).
#define QIRA_M68K_JUMP_TARGET()                                          \
    const unsigned op = ird_;                                            \
    const int mode = (op >> 3) & 7, reg = op & 7;                        \
    std::uint32_t target;                                                \
    std::uint32_t next = pc_ - 2;                                        \
    switch (mode) {                                                      \
    case 2: target = a_[reg]; break;                                     \
    case 5:                                                              \
        idle(2);                                                         \
        target = a_[reg] + detail::signExtend(2, irc_);                  \
        next += 2;                                                       \
        break;                                                           \
    case 6: {                                                            \
        idle(6);                                                         \
        std::uint16_t ext = irc_;                                        \
        std::uint32_t index = (ext & 0x8000) ? a_[(ext >> 12) & 7] : d_[(ext >> 12) & 7]; \
        if (!(ext & 0x0800)) index = detail::signExtend(2, index);      \
        target = a_[reg] + index + detail::signExtend(1, ext & 0xFF);    \
        next += 2;                                                       \
        break;                                                           \
    }                                                                    \
    default:                                                             \
        switch (reg) {                                                   \
        case 0:                                                          \
            idle(2);                                                     \
            target = detail::signExtend(2, irc_);                        \
            next += 2;                                                   \
            break;                                                       \
        case 1: {                                                        \
            std::uint32_t hi = fetchWord();                              \
            target = (hi << 16) | irc_;                                  \
            next += 4;                                                   \
            break;                                                       \
        }                                                                \
        case 2:                                                          \
            idle(2);                                                     \
            target = pc_ - 2 + detail::signExtend(2, irc_);              \
            next += 2;                                                   \
            break;                                                       \
        default: {                                                       \
            idle(6);                                                     \
            std::uint16_t ext = irc_;                                    \
            std::uint32_t index = (ext & 0x8000) ? a_[(ext >> 12) & 7] : d_[(ext >> 12) & 7]; \
            if (!(ext & 0x0800)) index = detail::signExtend(2, index);  \
            target = pc_ - 2 + index + detail::signExtend(1, ext & 0xFF); \
            next += 2;                                                   \
            break;                                                       \
        }                                                                \
        }                                                                \
    }

QIRA_M68K_OP(opJmp) {
    QIRA_M68K_JUMP_TARGET()
    (void)next;
    jumpFill(target);
}

QIRA_M68K_OP(opJsr) {
    QIRA_M68K_JUMP_TARGET()
    faultPc_ = next;
    pc_ = target;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    push32(next);
    prefetch();
}

#undef QIRA_M68K_JUMP_TARGET

QIRA_M68K_OP(opLea) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    std::uint32_t at = address(mode, reg, 4);
    if (mode == 6 || (mode == 7 && reg == 3)) idle(2);
    prefetch();
    a_[(op >> 9) & 7] = at;
}

QIRA_M68K_OP(opPea) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    std::uint32_t at = address(mode, reg, 4);
    if (mode == 7 && reg <= 1) {
        push32(at);
        prefetch();
        return;
    }
    if (mode == 6 || (mode == 7 && reg == 3)) idle(2);
    prefetch();
    push32(at);
}

QIRA_M68K_OP(opRts) {
    jumpFill(pop32());
}

QIRA_M68K_OP(opRte) {
    if (!(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    std::uint16_t sr = pop16();
    std::uint32_t pc = pop32();
    setSr(sr);
    jumpFill(pc);
}

QIRA_M68K_OP(opRtr) {
    std::uint16_t ccr = pop16();
    std::uint32_t pc = pop32();
    setCcr(static_cast<std::uint8_t>(ccr));
    jumpFill(pc);
}

QIRA_M68K_OP(opLink) {
    const int reg = ird_ & 7;
    std::uint32_t disp = detail::signExtend(2, fetchWord());
    std::uint32_t sp = a_[7] - 4;
    std::uint32_t value = a_[reg];
    a_[7] = sp;
    writeLong(sp, value);
    a_[reg] = sp;
    a_[7] += disp;
    prefetch();
}

QIRA_M68K_OP(opUnlk) {
    const int reg = ird_ & 7;
    faultPc_ = pc_;
    std::uint32_t v = readLong(a_[reg]);
    a_[7] = a_[reg] + 4;
    a_[reg] = v;
    prefetch();
}

QIRA_M68K_OP(opTrap) {
    exception(32 + (ird_ & 15), pc_ - 2, 4);
}

QIRA_M68K_OP(opTrapv) {
    if ((sr_ & detail::kV) == 0) {
        prefetch();
        return;
    }
    // The trap enters supervisor mode before its prefetch, so the word is
    // read as supervisor program.
    const std::uint16_t oldSr = sr_;
    setSr(static_cast<std::uint16_t>((sr_ | 0x2000) & 0x7FFF));
    prefetch();
    exceptionFrame(oldSr, 7, pc_ - 4, 0);
}

QIRA_M68K_OP(opChk) {
    const unsigned op = ird_;
    std::int16_t bound = static_cast<std::int16_t>(readEa((op >> 3) & 7, op & 7, 2));
    std::int16_t v = static_cast<std::int16_t>(d_[(op >> 9) & 7]);
    sr_ &= static_cast<std::uint16_t>(~(detail::kN | detail::kZ | detail::kV | detail::kC));
    if (v == 0) sr_ |= detail::kZ;
    if (v < 0 || v > bound) {
        if (v < 0) sr_ |= detail::kN;
        // The bound is compared first (as a 16-bit difference); a trap on
        // the sign alone takes one more idle step.
        const bool above = v >= 0 || static_cast<std::int16_t>(bound - v) < 0;
        exception(6, pc_ - 2, above ? 8 : 10);
        return;
    }
    idle(6);
    prefetch();
}

QIRA_M68K_OP(opSwap) {
    const int reg = ird_ & 7;
    std::uint32_t v = (d_[reg] << 16) | (d_[reg] >> 16);
    setLogicFlags(4, v);
    d_[reg] = v;
    prefetch();
}

QIRA_M68K_OP(opExt) {
    const int reg = ird_ & 7;
    if (ird_ & 0x40) {
        d_[reg] = detail::signExtend(2, d_[reg]);
        setLogicFlags(4, d_[reg]);
    } else {
        writeDataReg(2, reg, detail::signExtend(1, d_[reg]));
        setLogicFlags(2, d_[reg]);
    }
    prefetch();
}

QIRA_M68K_OP(opExg) {
    const unsigned op = ird_;
    const int rx = (op >> 9) & 7, ry = op & 7;
    switch ((op >> 3) & 0x1F) {
    case 0x08: std::swap(d_[rx], d_[ry]); break;
    case 0x09: std::swap(a_[rx], a_[ry]); break;
    default: std::swap(d_[rx], a_[ry]); break;
    }
    prefetch();
    idle(2);
}

QIRA_M68K_OP(opMoveFromSr) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    if (mode == 0) {
        prefetch();
        idle(2);
        writeDataReg(2, reg, sr_);
        return;
    }
    std::uint32_t at = address(mode, reg, 2);
    busRead16(at, false);
    prefetch();
    busWrite16(at, sr_);
}

QIRA_M68K_OP(opMoveToCcr) {
    const unsigned op = ird_;
    std::uint16_t v = static_cast<std::uint16_t>(readEa((op >> 3) & 7, op & 7, 2));
    setCcr(static_cast<std::uint8_t>(v));
    idle(4);
    pc_ -= 2;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    prefetch();
}

QIRA_M68K_OP(opMoveToSr) {
    const unsigned op = ird_;
    if (!(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    std::uint16_t v = static_cast<std::uint16_t>(readEa((op >> 3) & 7, op & 7, 2));
    setSr(v);
    idle(4);
    pc_ -= 2;
    irc_ = busRead16(pc_, true);
    pc_ += 2;
    prefetch();
}

QIRA_M68K_OP(opMoveUsp) {
    if (!(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    const int reg = ird_ & 7;
    if (ird_ & 8) a_[reg] = otherSp_;
    else otherSp_ = a_[reg];
    prefetch();
}

QIRA_M68K_OP(opNop) {
    prefetch();
}

QIRA_M68K_OP(opReset) {
    if (!(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    idle(128);
    prefetch();
}

QIRA_M68K_OP(opStop) {
    if (!(sr_ & 0x2000)) {
        privilegeViolation();
        return;
    }
    std::uint16_t v = irc_;
    idle(4);
    setSr(v);
    flags_ |= kFlagStopped;
}

// ---------------------------------------------------------------- MOVEM, MOVEP

QIRA_M68K_OP(opMovemToMem) {
    const unsigned op = ird_;
    const int size = (op & 0x40) ? 4 : 2;
    const int mode = (op >> 3) & 7, reg = op & 7;
    std::uint16_t mask = fetchWord();
    if (mode == 4) {
        faultPc_ = pc_;
        std::uint32_t at = a_[reg];
        for (int i = 0; i < 16; ++i) {
            if (!(mask & (1u << i))) continue;
            std::uint32_t v = i < 8 ? a_[7 - i] : d_[15 - i];
            if (size == 4) {
                at -= 2;
                busWrite16(at, static_cast<std::uint16_t>(v));
                at -= 2;
                busWrite16(at, static_cast<std::uint16_t>(v >> 16));
            } else {
                at -= 2;
                busWrite16(at, static_cast<std::uint16_t>(v));
            }
        }
        a_[reg] = at;
        prefetch();
        return;
    }
    std::uint32_t at = address(mode, reg, size);
    faultPc_ = pc_;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        std::uint32_t v = i < 8 ? d_[i] : a_[i - 8];
        write(size, at, v);
        at += static_cast<std::uint32_t>(size);
    }
    prefetch();
}

QIRA_M68K_OP(opMovemToReg) {
    const unsigned op = ird_;
    const int size = (op & 0x40) ? 4 : 2;
    const int mode = (op >> 3) & 7, reg = op & 7;
    std::uint16_t mask = fetchWord();
    std::uint32_t at;
    if (mode == 3) at = a_[reg];
    else at = address(mode, reg, size);
    faultPc_ = pc_;
    const bool program = mode == 7 && (reg == 2 || reg == 3);
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        std::uint32_t v;
        if (size == 4) {
            std::uint32_t hi = busRead16(at, program);
            v = (hi << 16) | busRead16(at + 2, program);
        } else {
            v = detail::signExtend(2, busRead16(at, program));
        }
        if (i < 8) d_[i] = v;
        else a_[i - 8] = v;
        at += static_cast<std::uint32_t>(size);
    }
    busRead16(at, program);
    if (mode == 3) a_[reg] = at;
    prefetch();
}

QIRA_M68K_OP(opMovep) {
    const unsigned op = ird_;
    const int dn = (op >> 9) & 7;
    std::uint32_t at = a_[op & 7] + detail::signExtend(2, fetchWord());
    switch ((op >> 6) & 3) {
    case 0: {
        std::uint32_t v = static_cast<std::uint32_t>(busRead8(at)) << 8;
        v |= busRead8(at + 2);
        writeDataReg(2, dn, v);
        break;
    }
    case 1: {
        std::uint32_t v = static_cast<std::uint32_t>(busRead8(at)) << 24;
        v |= static_cast<std::uint32_t>(busRead8(at + 2)) << 16;
        v |= static_cast<std::uint32_t>(busRead8(at + 4)) << 8;
        v |= busRead8(at + 6);
        d_[dn] = v;
        break;
    }
    case 2:
        busWrite8(at, static_cast<std::uint8_t>(d_[dn] >> 8));
        busWrite8(at + 2, static_cast<std::uint8_t>(d_[dn]));
        break;
    default:
        busWrite8(at, static_cast<std::uint8_t>(d_[dn] >> 24));
        busWrite8(at + 2, static_cast<std::uint8_t>(d_[dn] >> 16));
        busWrite8(at + 4, static_cast<std::uint8_t>(d_[dn] >> 8));
        busWrite8(at + 6, static_cast<std::uint8_t>(d_[dn]));
        break;
    }
    prefetch();
}

// ---------------------------------------------------------------- bits

QIRA_M68K_OP(opBitDynamic) {
    bitOperation(d_[(ird_ >> 9) & 7]);
}

QIRA_M68K_OP(opBitStatic) {
    bitOperation(fetchWord() & 0xFF);
}

// BTST, BCHG, BCLR, BSET on bit number `bit`: modulo 32 in a data register,
// modulo 8 in a memory byte.
template <class D>
void Core<D>::bitOperation(std::uint32_t bit) {
    const unsigned op = ird_;
    const int mode = (op >> 3) & 7, reg = op & 7;
    const unsigned type = (op >> 6) & 3;
    auto test = [&](std::uint32_t v) {
        sr_ = static_cast<std::uint16_t>((sr_ & ~detail::kZ) | (((v >> bit) & 1) ? 0 : detail::kZ));
    };
    if (mode == 0) {
        bit &= 31;
        std::uint32_t v = d_[reg];
        test(v);
        prefetch();
        switch (type) {
        case 0: idle(2); return;
        case 1: d_[reg] = v ^ (1u << bit); idle(bit < 16 ? 2 : 4); return;
        case 2: d_[reg] = v & ~(1u << bit); idle(bit < 16 ? 4 : 6); return;
        default: d_[reg] = v | (1u << bit); idle(bit < 16 ? 2 : 4); return;
        }
    }
    bit &= 7;
    if (mode == 7 && reg == 4) {   // BTST Dn,#imm
        test(readImmediate(1));
        prefetch();
        idle(2);
        return;
    }
    std::uint32_t at = address(mode, reg, 1);
    std::uint32_t v = busRead8(at, mode == 7 && (reg == 2 || reg == 3));  // BTST reads PC-relative as program
    test(v);
    prefetch();
    switch (type) {
    case 0: return;
    case 1: busWrite8(at, static_cast<std::uint8_t>(v ^ (1u << bit))); return;
    case 2: busWrite8(at, static_cast<std::uint8_t>(v & ~(1u << bit))); return;
    default: busWrite8(at, static_cast<std::uint8_t>(v | (1u << bit))); return;
    }
}

// ---------------------------------------------------------------- shifts

namespace detail {

// One shift or rotate of a size-bit value by count; sets the flags in sr.
// type: 0 arithmetic, 1 logical, 2 rotate through X, 3 rotate.
inline std::uint32_t shift(std::uint16_t& sr, int size, unsigned type, bool left, unsigned count, std::uint32_t v) {
    const std::uint32_t mask = sizeMask(size), msb = sizeMsb(size);
    const unsigned bits = static_cast<unsigned>(size) * 8;
    v &= mask;
    std::uint16_t f = sr & 0xFFF0;   // keeps X
    bool carry = false;
    bool overflow = false;
    if (count == 0) {
        if (type == 2 && (sr & kX)) carry = true;
    } else {
        switch (type) {
        case 0:
        case 1:
            if (left) {
                for (unsigned i = 0; i < count; ++i) {
                    carry = (v & msb) != 0;
                    std::uint32_t nv = (v << 1) & mask;
                    if (type == 0 && ((nv ^ v) & msb)) overflow = true;
                    v = nv;
                }
            } else {
                for (unsigned i = 0; i < count; ++i) {
                    carry = (v & 1) != 0;
                    std::uint32_t top = (type == 0) ? (v & msb) : 0;
                    v = (v >> 1) | top;
                }
            }
            f = static_cast<std::uint16_t>((f & ~kX) | (carry ? kX : 0));
            break;
        case 2: {
            bool x = (sr & kX) != 0;
            for (unsigned i = 0; i < count; ++i) {
                if (left) {
                    carry = (v & msb) != 0;
                    v = ((v << 1) | (x ? 1u : 0u)) & mask;
                } else {
                    carry = (v & 1) != 0;
                    v = (v >> 1) | (x ? msb : 0u);
                }
                x = carry;
            }
            carry = x;
            f = static_cast<std::uint16_t>((f & ~kX) | (x ? kX : 0));
            break;
        }
        default: {
            unsigned n = count % bits;
            if (n != 0) v = left ? (((v << n) | (v >> (bits - n))) & mask) : (((v >> n) | (v << (bits - n))) & mask);
            carry = left ? (v & 1) != 0 : (v & msb) != 0;
            break;
        }
        }
    }
    if (carry) f |= kC;
    if (overflow) f |= kV;
    if (v == 0) f |= kZ;
    if (v & msb) f |= kN;
    sr = f;
    return v;
}

}  // namespace detail

QIRA_M68K_OP(opShiftReg) {
    const unsigned op = ird_;
    const int size = detail::sizeOf((op >> 6) & 3);
    const int reg = op & 7;
    unsigned count = (op >> 9) & 7;
    if (op & 0x20) count = d_[count] & 63;
    else if (count == 0) count = 8;
    std::uint32_t r = detail::shift(sr_, size, (op >> 3) & 3, (op & 0x100) != 0, count, d_[reg]);
    prefetch();
    idle((size == 4 ? 4 : 2) + 2 * static_cast<int>(count));
    writeDataReg(size, reg, r);
}

QIRA_M68K_OP(opShiftMem) {
    const unsigned op = ird_;
    std::uint32_t at = address((op >> 3) & 7, op & 7, 2);
    std::uint32_t v = busRead16(at, false);
    std::uint32_t r = detail::shift(sr_, 2, (op >> 9) & 3, (op & 0x100) != 0, 1, v);
    prefetch();
    busWrite16(at, static_cast<std::uint16_t>(r));
}

// ---------------------------------------------------------------- multiply, divide

QIRA_M68K_OP(opMul) {
    const unsigned op = ird_;
    const int dn = (op >> 9) & 7;
    std::uint32_t s = readEa((op >> 3) & 7, op & 7, 2);
    std::uint32_t r;
    int cycles;
    if (op & 0x0100) {
        r = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(s)) *
                                       static_cast<std::int32_t>(static_cast<std::int16_t>(d_[dn])));
        cycles = 38 + 2 * detail::popcount16((s ^ (s << 1)) & 0xFFFF);
    } else {
        r = (s & 0xFFFF) * (d_[dn] & 0xFFFF);
        cycles = 38 + 2 * detail::popcount16(s);
    }
    setLogicFlags(4, r);
    prefetch();
    idle(cycles - 4);
    d_[dn] = r;
}

QIRA_M68K_OP(opDiv) {
    const unsigned op = ird_;
    const int dn = (op >> 9) & 7;
    std::uint32_t s = readEa((op >> 3) & 7, op & 7, 2) & 0xFFFF;
    std::uint32_t dividend = d_[dn];
    if (s == 0) {
        sr_ &= static_cast<std::uint16_t>(~(detail::kC | detail::kV));
        exception(5, pc_ - 2, 8);
        return;
    }
    int cycles;
    if (op & 0x0100) {
        std::int32_t sd = static_cast<std::int32_t>(dividend);
        std::int16_t sv = static_cast<std::int16_t>(s);
        cycles = detail::divsCycles(sd, sv);
        std::int64_t q = static_cast<std::int64_t>(sd) / sv;
        std::int64_t rem = static_cast<std::int64_t>(sd) % sv;
        std::uint16_t f = sr_ & 0xFFF0;
        if (q < -32768 || q > 32767) {
            f |= detail::kV | detail::kN;
        } else {
            std::uint32_t qq = static_cast<std::uint32_t>(q) & 0xFFFF;
            if (qq == 0) f |= detail::kZ;
            if (qq & 0x8000) f |= detail::kN;
            d_[dn] = (static_cast<std::uint32_t>(rem) << 16) | qq;
        }
        sr_ = f;
    } else {
        cycles = detail::divuCycles(dividend, static_cast<std::uint16_t>(s));
        std::uint32_t q = dividend / s;
        std::uint32_t rem = dividend % s;
        std::uint16_t f = sr_ & 0xFFF0;
        if (q > 0xFFFF) {
            f |= detail::kV | detail::kN;
        } else {
            if (q == 0) f |= detail::kZ;
            if (q & 0x8000) f |= detail::kN;
            d_[dn] = (rem << 16) | q;
        }
        sr_ = f;
    }
    idle(cycles - 4);
    prefetch();
}

#undef QIRA_M68K_OP

// ---------------------------------------------------------------- table

template <class D>
const typename Core<D>::Handler Core<D>::handlers_[] = {
    &Core::opIllegal,      &Core::opLineA,        &Core::opLineF,      &Core::opMove,
    &Core::opMovea,        &Core::opMoveq,        &Core::opAluToReg,   &Core::opAluToMem,
    &Core::opEorReg,       &Core::opAddaSubaCmpa, &Core::opImmediate,  &Core::opImmediateSr,
    &Core::opQuick,        &Core::opExtended,     &Core::opCmpm,       &Core::opUnary,
    &Core::opTst,          &Core::opNbcd,         &Core::opTas,        &Core::opScc,
    &Core::opDbcc,         &Core::opBcc,          &Core::opBsr,        &Core::opJmp,
    &Core::opJsr,          &Core::opLea,          &Core::opPea,        &Core::opRts,
    &Core::opRte,          &Core::opRtr,          &Core::opLink,       &Core::opUnlk,
    &Core::opTrap,         &Core::opTrapv,        &Core::opChk,        &Core::opSwap,
    &Core::opExt,          &Core::opExg,          &Core::opMoveFromSr, &Core::opMoveToCcr,
    &Core::opMoveToSr,     &Core::opMoveUsp,      &Core::opNop,        &Core::opReset,
    &Core::opStop,         &Core::opMovemToMem,   &Core::opMovemToReg, &Core::opMovep,
    &Core::opBitDynamic,   &Core::opBitStatic,    &Core::opShiftReg,   &Core::opShiftMem,
    &Core::opMul,          &Core::opDiv,
};

static_assert(kOperationCount == 54, "one handler per operation");

}  // namespace qira::m68k
