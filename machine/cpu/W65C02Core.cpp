/*
 * Runs a 65C02 as programs of one-byte micro-operations, one bus access per call of cycle().
 * position_ points into the core's copy of the program table. cycle() consumes codes until one of
 * them calls access(), which builds lastOperation_, hands it to the bus function and counts the
 * cycle. At each End, nextProgram() uses the requests byte to pick reset, NMI, IRQ or the next
 * fetch. The line setters and access()'s one-access IRQ latch keep that byte up to date. Flags are
 * held split and packed only by flagsByte(). Boundary records and saved states share
 * storeCommon/loadCommon, and the import and restore paths check a record fully before writing any
 * field.
 */
#include "machine/cpu/W65C02Core.h"

#include "machine/sound/SoundCpuBus.h"

namespace qira::cpu {

namespace {

// Default bus function: goes through the bus's virtual performBusOperation until connectDirectBus
// replaces it.
std::uint8_t callVirtualBus(void* context, const W65C02BusOperation& operation) {
    return static_cast<W65C02Bus*>(context)->performBusOperation(operation);
}

// Stack accesses OR s_ into this page, so the stack stays within 0x0100..0x01FF and s_ wraps as a
// uint8_t.
constexpr std::uint16_t kStackPage = 0x0100;

// The address the decimal-mode extra cycle of ADC # and SBC # reads: the
// 65C02 leaves a fixed address on its bus there, not the operand's.
constexpr std::uint16_t kImmediateAdcDecimalAddress = 0x007F;
constexpr std::uint16_t kImmediateSbcDecimalAddress = 0x00B8;

// Index of the End that closes a program: steps after it are never entered.
int endStep(const W65C02MicroOpTable& table, std::uint16_t program) {
    // Returns the first End found. With no End in all kSteps slots, it returns the last index, so
    // every step counts as reachable.
    const auto& slots = table.programs[program];
    for (int step = 0; step < W65C02MicroOpTable::kSteps; ++step) {
        if (slots[static_cast<std::size_t>(step)] == uop::End) {
            return step;
        }
    }
    return W65C02MicroOpTable::kSteps - 1;
}

}  // namespace

// The constructor keeps the virtual bus path (directBus_ stays false) and puts every field at its
// power-on value through the build function.
W65C02Core::W65C02Core(W65C02Bus& bus) : busContext_(&bus), busFunction_(&callVirtualBus) {
    buildW65C02MicroOpTable(*this);
}

std::unique_ptr<W65C02Core> createW65C02Core(W65C02Bus& bus) {
    auto core = std::make_unique<W65C02Core>(bus);
    // The console's own sound bus is called directly: no virtual call per cycle.
    if (auto* soundBus = dynamic_cast<hardware::SoundCpuBus*>(&bus)) {
        core->connectDirectBus(*soundBus);
    }
    return core;
}

// Copies the shared program table into the core and sets the power-on state. The bus pointer, bus
// function and directBus_ are not touched. position_ is null and kRequestPowerOn is set, so the
// first cycle() enters the reset program.
void buildW65C02MicroOpTable(W65C02Core& core) {
    core.table_ = w65c02ProgramTable();
    core.position_ = nullptr;
    core.lastOperation_ = {};
    core.lastOperationValid_ = 0;
    core.cycleCount_ = 0;
    core.valid_ = 1;
    core.pc_ = 0;
    core.opcodeAddress_ = 0;
    core.a_ = 0x00;
    core.x_ = 0x80;
    core.y_ = 0;
    core.s_ = 0;
    core.negativeResult_ = core.zeroResult_ = core.carry_ = core.decimal_ = core.overflow_ = 0;
    core.inverseInterrupt_ = 0;
    core.operation_ = core.operand_ = 0;
    core.address_ = core.nextAddress_ = core.busAddress_ = 0;
    core.scratch_ = 0;
    core.requests_ = kRequestPowerOn;
    core.irqLevel_ = core.irqLatch_ = 0;
    core.nmiLine_ = 0;
    core.halt_ = 0;
    core.reserved_ = 0;
    // -1 matches neither 0 nor 1, so the first setResetLine and setIrqLine calls always reach the
    // change handlers.
    core.resetLineState_ = -1;
    core.irqLineState_ = -1;
}

void W65C02Core::reinitialize() { buildW65C02MicroOpTable(*this); }

std::uint8_t W65C02Core::access(std::uint8_t type, std::uint16_t address, std::uint8_t value) {
    // Interrupt input pipeline: the request seen at an instruction's end was
    // latched one access earlier.
    requests_ = static_cast<std::uint8_t>((requests_ & ~kRequestIrq) | irqLatch_);
    irqLatch_ = inverseInterrupt_ & irqLevel_;
    busAddress_ = address;
    // The operation is built in place as the latest one: the bus sees it
    // through a reference, and the byte read is filled in afterwards.
    lastOperation_.type = type;
    lastOperation_.address = address;
    lastOperation_.value = value;
    lastOperation_.cycle = cycleCount_;
    // lastOperation_.cycle is the count before the increment below. Because of that, cycleCount_
    // always ends one past it, which isBoundaryRecord and isRestorable both rely on.
    const std::uint8_t answer = busFunction_(busContext_, lastOperation_);
    if (type != W65C02BusOperation::Write) {
        lastOperation_.value = answer;
    }
    lastOperationValid_ = 1;
    ++cycleCount_;
    return answer;
}

// Writes, then decrements, so s_ always points at the next free slot. Example: s_ 0x00 writes
// 0x0100 and wraps to 0xFF.
void W65C02Core::pushByte(std::uint8_t value) {
    write(static_cast<std::uint16_t>(kStackPage | s_), value);
    --s_;
}

std::uint8_t W65C02Core::pullByte() {
    // Increments before the read, which mirrors pushByte: the byte pulled is the one most recently
    // pushed.
    ++s_;
    return read(static_cast<std::uint16_t>(kStackPage | s_));
}

// Priority is reset or power-on, then NMI, then IRQ, then fetch. Power-on and NMI are cleared once
// taken. The reset-line bit is not cleared, so reset repeats at every End while the line is held.
// The IRQ bit is rewritten by access() on each cycle instead.
const std::uint8_t* W65C02Core::nextProgram() {
    if (requests_ & (kRequestResetLine | kRequestPowerOn)) {
        requests_ &= static_cast<std::uint8_t>(~kRequestPowerOn);
        return positionOf(W65C02MicroOpTable::kReset, 0);
    }
    if (requests_ & kRequestNmi) {
        requests_ &= static_cast<std::uint8_t>(~kRequestNmi);
        return positionOf(W65C02MicroOpTable::kNmi, 0);
    }
    if (requests_ & kRequestIrq) {
        return positionOf(W65C02MicroOpTable::kIrq, 0);
    }
    return positionOf(W65C02MicroOpTable::kFetch, 0);
}

std::uint8_t W65C02Core::flagsByte(std::uint8_t breakBit) const {
    return static_cast<std::uint8_t>((negativeResult_ & 0x80) | overflow_ | 0x20 | breakBit | decimal_ |
                                     (inverseInterrupt_ ^ 0x04) | (zeroResult_ == 0 ? 0x02 : 0) | carry_);
}

std::uint8_t W65C02Core::flags() const { return flagsByte(0x10); }

// Bits 4 and 5 are ignored. Each flag is stored in its own bit position, so flagsByte can OR them
// back unchanged.
void W65C02Core::loadFlags(std::uint8_t value) {
    negativeResult_ = value & 0x80;
    overflow_ = value & 0x40;
    decimal_ = value & 0x08;
    inverseInterrupt_ = (value & 0x04) ^ 0x04;
    zeroResult_ = (value & 0x02) ^ 0x02;
    carry_ = value & 0x01;
}

// Binary mode: V is bit 7 of (m^sum)&(a^sum), shifted to 0x40. It is set when both inputs' signs
// differ from the result's. Example: 0x50+0x50=0xA0 sets V, and C comes from bit 8 of the sum.
void W65C02Core::addWithCarry() {
    const unsigned a = a_;
    const unsigned m = operand_;
    if (!decimal_) {
        const unsigned sum = a + m + carry_;
        overflow_ = static_cast<std::uint8_t>((((m ^ sum) & (a ^ sum)) >> 1) & 0x40);
        carry_ = static_cast<std::uint8_t>(sum >> 8);
        a_ = static_cast<std::uint8_t>(sum);
        setNZ(a_);
        return;
    }
    // Decimal mode starts from the binary sum. A half-carry (bit 4 of a^m^i) adds 6 to the low
    // digit only. A low digit of A..F adds 6 to the whole byte. Example: 0x15+0x27 gives i=0x3C,
    // which is corrected to 0x42.
    unsigned i = (a + m + carry_) & 0xFF;
    unsigned c7 = (((~i | (m & a)) & (m | a)) >> 7) & 1;  // the binary carry out
    if ((a ^ m ^ i) & 0x10) {
        i = ((i + 6) & 0x0F) | (i & 0xF0);
    } else if ((i & 0x0E) > 9) {
        c7 |= (i > 249) ? 1u : 0u;
        i = (i + 6) & 0xFF;
    }
    overflow_ = static_cast<std::uint8_t>((((m ^ i) & (a ^ i)) >> 1) & 0x40);
    // A high digit above 9, or a binary carry, sets C and adds 0x60. Example: 0x58+0x46 gives
    // 0x9E, then 0xA4 after the low correction, then 0x04 with C=1. V comes from the value before
    // the 0x60 step.
    carry_ = (i > 159 || c7) ? 1 : 0;
    a_ = static_cast<std::uint8_t>(carry_ ? i + 0x60 : i);
    setNZ(a_);
}

// Binary SBC is ADC of the inverted operand, so C set means no borrow.
void W65C02Core::subtractWithBorrow() {
    const unsigned a = a_;
    const unsigned m = operand_;
    if (!decimal_) {
        const unsigned inverted = m ^ 0xFF;
        const unsigned sum = a + inverted + carry_;
        overflow_ = static_cast<std::uint8_t>((((inverted ^ sum) & (a ^ sum)) >> 1) & 0x40);
        carry_ = static_cast<std::uint8_t>(sum >> 8);
        a_ = static_cast<std::uint8_t>(sum);
        setNZ(a_);
        return;
    }
    // Decimal mode computes C and V from the plain binary difference first, then corrects the
    // digits. Example: 0x42-0x15 with C=1 gives r=0x2D, a half-borrow, then 0x27. Example:
    // 0x10-0x20 gives 0xF0 with C=0, then 0x90.
    unsigned r = (a + carry_ - m - 1) & 0xFF;
    carry_ = static_cast<std::uint8_t>((((~r | (a & ~m)) & (a | ~m)) >> 7) & 1);
    overflow_ = static_cast<std::uint8_t>(((((~m ^ r) & (r ^ a)) >> 1) & 0x40));
    if ((r ^ a ^ m) & 0x10) {
        // The low digit's correction does not borrow from the high digit
        // (which only shows with digits above 9).
        r = ((r - 6) & 0x0F) | (r & 0xF0);
    }
    if (!carry_) {
        r = (r - 0x60) & 0xFF;
    }
    a_ = static_cast<std::uint8_t>(r);
    setNZ(a_);
}

// Ends the branch instruction, or continues with the taken-branch program.
bool W65C02Core::branch(bool taken) {
    ++pc_;
    if (taken) {
        position_ = positionOf(W65C02MicroOpTable::kTakenBranch, 0);
    }
    return taken;
}

// Interprets micro-operations until one of them performs a bus access.
void W65C02Core::cycle() {
    using namespace uop;
    if (position_ == nullptr) {
        position_ = nextProgram();
    }
    for (;;) {
        const std::uint8_t code = *position_++;
        switch (code) {
        case FetchOpcode:
            opcodeAddress_ = pc_;
            // atInstructionBoundary and the boundary records recognise the step after this one,
            // with lastOperation_ holding this fetch.
            operation_ = access(W65C02BusOperation::OpcodeFetch, pc_, 0);
            ++pc_;
            return;
        case FetchOperand:
            // x3 and xB (but CB and DB) take one cycle and read nothing more.
            if ((operation_ & 0x07) == 0x03 && operation_ != 0xCB && operation_ != 0xDB) {
                break;
            }
            operand_ = read(pc_);
            return;
        case Dispatch:
            // Opcodes 0..255 index their own programs. Programs 256 and above are the shared
            // fetch, interrupt and branch programs.
            position_ = positionOf(operation_, 0);
            break;
        case IncPushPcHigh:
            ++pc_;
            pushByte(static_cast<std::uint8_t>(pc_ >> 8));
            return;
        case PushPcLow:
            pushByte(static_cast<std::uint8_t>(pc_));
            return;
        case PushPcHigh:
            pushByte(static_cast<std::uint8_t>(pc_ >> 8));
            return;
        case PushA:
            pushByte(a_);
            return;
        case PushX:
            pushByte(x_);
            return;
        case PushY:
            pushByte(y_);
            return;
        case PushOperand:
            pushByte(operand_);
            return;
        case EnterInterrupt:
            inverseInterrupt_ = 0;
            decimal_ = 0;
            break;
        case VectorIrq:
            nextAddress_ = 0xFFFE;
            break;
        case VectorNmi:
            nextAddress_ = 0xFFFA;
            break;
        case VectorReset:
            nextAddress_ = 0xFFFC;
            break;
        case ReadVectorLow:
            // nextAddress_ holds the vector chosen by the preceding Vector step. The high byte
            // comes from the following address.
            pc_ = static_cast<std::uint16_t>((pc_ & 0xFF00) | read(nextAddress_));
            return;
        case ReadVectorHigh:
            pc_ = static_cast<std::uint16_t>((pc_ & 0x00FF) | (read(static_cast<std::uint16_t>(nextAddress_ + 1)) << 8));
            return;
        case DummyReadStack:
            scratch_ = read(static_cast<std::uint16_t>(kStackPage | s_));
            return;
        case DummyReadPc:
            scratch_ = read(pc_);
            return;
        case PullPcLow:
            pc_ = static_cast<std::uint16_t>((pc_ & 0xFF00) | pullByte());
            return;
        case PullPcHigh:
            pc_ = static_cast<std::uint16_t>((pc_ & 0x00FF) | (pullByte() << 8));
            return;
        case PullA:
            a_ = pullByte();
            return;
        case PullX:
            x_ = pullByte();
            return;
        case PullY:
            y_ = pullByte();
            return;
        case PullOperand:
            operand_ = pullByte();
            return;
        // Reads the stack slot instead of writing it but still moves s_, so the stack pointer ends
        // as if a push had happened.
        case SuppressedPush:
            scratch_ = read(static_cast<std::uint16_t>(kStackPage | s_));
            --s_;
            return;
        case DummyReadPcInc:
            scratch_ = read(pc_);
            ++pc_;
            return;
        case IncDummyReadStack:
            ++pc_;
            scratch_ = read(static_cast<std::uint16_t>(kStackPage | s_));
            return;
        case Jump:
            // operand_ already holds the target's low byte. The high byte is the byte after it.
            pc_ = static_cast<std::uint16_t>(operand_ | (read(static_cast<std::uint16_t>(pc_ + 1)) << 8));
            return;
        case Call:
            pc_ = static_cast<std::uint16_t>(operand_ | (read(pc_) << 8));
            return;
        case AbsoluteIndirect:
            ++pc_;
            address_ = static_cast<std::uint16_t>(operand_ | (read(pc_) << 8));
            return;
        case ReadTargetLow:
            pc_ = static_cast<std::uint16_t>((pc_ & 0xFF00) | read(address_));
            return;
        // Stays within the page. Example: address_ 0x12FF takes its high byte from 0x1200.
        case ReadTargetHighInPage:
            address_ = static_cast<std::uint16_t>((address_ & 0xFF00) | ((address_ + 1) & 0x00FF));
            pc_ = static_cast<std::uint16_t>((pc_ & 0x00FF) | (read(address_) << 8));
            return;
        case ReadTargetHighFixed:
            // A low byte of 0 moves on to the next page before the read. Example: 0x1200 reads
            // from 0x1300, and any other address reads as it stands.
            if ((address_ & 0x00FF) == 0) {
                address_ = static_cast<std::uint16_t>(address_ + 0x0100);
            }
            pc_ = static_cast<std::uint16_t>((pc_ & 0x00FF) | (read(address_) << 8));
            return;
        case ReadTargetHighNext:
            // Full 16-bit increment. Example: 0x12FF reads from 0x1300.
            ++address_;
            pc_ = static_cast<std::uint16_t>((pc_ & 0x00FF) | (read(address_) << 8));
            return;
        case Absolute:
            address_ = static_cast<std::uint16_t>(operand_ | (read(static_cast<std::uint16_t>(pc_ + 1)) << 8));
            // pc_ was at the address's low byte, so adding 2 skips both address bytes.
            pc_ = static_cast<std::uint16_t>(pc_ + 2);
            return;
        case ZeroPage:
            ++pc_;
            address_ = operand_;
            break;
        case ZeroPageX:
        case ZeroPageY:
            ++pc_;
            // The sum wraps inside the zero page. Example: operand 0xF0 with X 0x20 gives 0x10.
            // The cycle itself reads the unindexed address.
            address_ = static_cast<std::uint8_t>(operand_ + (code == ZeroPageX ? x_ : y_));
            scratch_ = read(operand_);
            return;
        case IndexXMaybe:
        case IndexYMaybe:
        case IndexXAlways:
        case IndexYAlways: {
            const std::uint8_t index = (code == IndexXMaybe || code == IndexXAlways) ? x_ : y_;
            // nextAddress_ keeps the full sum while address_ takes only its low byte. Example:
            // 0x12F0+0x20 gives 0x1310, address_ becomes 0x1210 and the page changed. TakeIndexed
            // then uses 0x1310. Without a page change the two are already equal.
            nextAddress_ = static_cast<std::uint16_t>(address_ + index);
            const bool pageChanged = ((nextAddress_ ^ address_) & 0xFF00) != 0;
            address_ = static_cast<std::uint16_t>((address_ & 0xFF00) | (nextAddress_ & 0x00FF));
            // The 65C02 re-reads the instruction's last byte while it fixes
            // the high byte, instead of touching the unfinished address.
            if (pageChanged || code == IndexXAlways || code == IndexYAlways) {
                scratch_ = read(static_cast<std::uint16_t>(pc_ - 1));
                return;
            }
            break;
        }
        case TakeIndexed:
            address_ = nextAddress_;
            break;
        case IncPc:
            ++pc_;
            break;
        case ReadAddress:
            operand_ = read(address_);
            return;
        case WriteAddress:
            write(address_, operand_);
            return;
        case IndirectLow:
            ++pc_;
            // operand_ is a uint8_t, so this read always falls in the zero page.
            address_ = static_cast<std::uint16_t>((address_ & 0xFF00) | read(operand_));
            return;
        case IndirectXLow:
            // operand_ keeps the indexed pointer, so the next IndirectHigh reads the byte after
            // it, wrapping in the zero page.
            operand_ = static_cast<std::uint8_t>(operand_ + x_);
            address_ = static_cast<std::uint16_t>((address_ & 0xFF00) | read(operand_));
            return;
        case IndirectHigh:
            // The wrap stays in the zero page. Example: a pointer at 0xFF takes its high byte from
            // 0x00.
            operand_ = static_cast<std::uint8_t>(operand_ + 1);
            address_ = static_cast<std::uint16_t>((address_ & 0x00FF) | (read(operand_) << 8));
            return;
        case ReadPcAlways:
            operand_ = read(pc_);
            return;
        case ImmediateAdc:
            ++pc_;
            // Sets address_ to the constant so that the Adc step's decimal extra read lands there.
            address_ = kImmediateAdcDecimalAddress;
            break;
        case ImmediateSbc:
            ++pc_;
            address_ = kImmediateSbcDecimalAddress;
            break;
        case IndirectZeroLow:
            address_ = static_cast<std::uint16_t>((address_ & 0xFF00) | read(operand_));
            return;
        case Ora:
            a_ |= operand_;
            setNZ(a_);
            break;
        case And:
            a_ &= operand_;
            setNZ(a_);
            break;
        case Eor:
            a_ ^= operand_;
            setNZ(a_);
            break;
        case Adc:
            // a_ is final before the extra decimal read, so that read costs one more cycle without
            // changing the result.
            addWithCarry();
            if (decimal_) {
                operand_ = read(address_);
                return;
            }
            break;
        case Sbc:
            subtractWithBorrow();
            if (decimal_) {
                scratch_ = read(address_);
                return;
            }
            break;
        case Cmp:
        case Cpx:
        case Cpy: {
            // C means no borrow and N/Z come from the difference. Example: A 0x10 against 0x20
            // gives C=0 and 0xF0, so N is set.
            const std::uint8_t reg = code == Cmp ? a_ : (code == Cpx ? x_ : y_);
            carry_ = reg >= operand_ ? 1 : 0;
            setNZ(static_cast<std::uint8_t>(reg - operand_));
            break;
        }
        case Bit:
            // Only bit 7 of negativeResult_ is read, so storing the whole operand gives N = bit 7.
            // Z tests A AND memory.
            negativeResult_ = operand_;
            overflow_ = operand_ & 0x40;
            zeroResult_ = a_ & operand_;
            break;
        case BitImmediate:
            zeroResult_ = a_ & operand_;
            break;
        case Lda:
            a_ = operand_;
            setNZ(a_);
            break;
        case Ldx:
            x_ = operand_;
            setNZ(x_);
            break;
        case Ldy:
            y_ = operand_;
            setNZ(y_);
            break;
        case OperandToA:
            a_ = operand_;
            break;
        // These copy a register into operand_ for a later WriteAddress step. No flags change.
        case StoreA:
            operand_ = a_;
            break;
        case StoreX:
            operand_ = x_;
            break;
        case StoreY:
            operand_ = y_;
            break;
        case StoreZero:
            operand_ = 0;
            break;
        case Asl:
            carry_ = operand_ >> 7;
            operand_ = static_cast<std::uint8_t>(operand_ << 1);
            setNZ(operand_);
            break;
        case Rol: {
            const std::uint8_t out = operand_ >> 7;
            operand_ = static_cast<std::uint8_t>((operand_ << 1) | carry_);
            carry_ = out;
            setNZ(operand_);
            break;
        }
        case Lsr:
            carry_ = operand_ & 1;
            operand_ = static_cast<std::uint8_t>(operand_ >> 1);
            setNZ(operand_);
            break;
        case Ror: {
            const std::uint8_t out = operand_ & 1;
            operand_ = static_cast<std::uint8_t>((operand_ >> 1) | (carry_ << 7));
            carry_ = out;
            setNZ(operand_);
            break;
        }
        case Clc:
            carry_ = 0;
            break;
        case Cli:
            inverseInterrupt_ = 0x04;
            break;
        case Clv:
            overflow_ = 0;
            break;
        case Cld:
            decimal_ = 0;
            break;
        case Sec:
            carry_ = 1;
            break;
        case Sei:
            inverseInterrupt_ = 0;
            break;
        case Sed:
            decimal_ = 0x08;
            break;
        case Trb:
            // Z is taken from A AND memory before the bits change.
            zeroResult_ = a_ & operand_;
            operand_ = static_cast<std::uint8_t>(operand_ & ~a_);
            break;
        case Tsb:
            zeroResult_ = a_ & operand_;
            operand_ = operand_ | a_;
            break;
        case IncOperand:
            setNZ(++operand_);
            break;
        case DecOperand:
            setNZ(--operand_);
            break;
        case Inx:
            setNZ(++x_);
            break;
        case Dex:
            setNZ(--x_);
            break;
        case Iny:
            setNZ(++y_);
            break;
        case Dey:
            setNZ(--y_);
            break;
        case IncA:
            setNZ(++a_);
            break;
        case DecA:
            setNZ(--a_);
            break;
        // Z is set when zeroResult_ is 0, so Bne tests for a nonzero value and Beq for zero. N is
        // bit 7 of negativeResult_.
        case Bpl:
            branch((negativeResult_ & 0x80) == 0);
            break;
        case Bmi:
            branch((negativeResult_ & 0x80) != 0);
            break;
        case Bvc:
            branch(overflow_ == 0);
            break;
        case Bvs:
            branch(overflow_ != 0);
            break;
        case Bcc:
            branch(carry_ == 0);
            break;
        case Bcs:
            branch(carry_ != 0);
            break;
        case Bne:
            branch(zeroResult_ != 0);
            break;
        case Beq:
            branch(zeroResult_ == 0);
            break;
        case Bra:
            branch(true);
            break;
        case Txa:
            a_ = x_;
            setNZ(a_);
            break;
        case Tya:
            a_ = y_;
            setNZ(a_);
            break;
        case Txs:
            // Unlike the other transfers, TXS leaves N and Z alone.
            s_ = x_;
            break;
        case Tay:
            y_ = a_;
            setNZ(y_);
            break;
        case Tax:
            x_ = a_;
            setNZ(x_);
            break;
        case Tsx:
            x_ = s_;
            setNZ(x_);
            break;
        case BranchTarget: {
            // Example: pc_ 0x10F0 with offset 0x20 gives 0x1110, a different page. pc_ is first
            // set to 0x1010 for the extra read and then to 0x1110. With 0x10F0 and offset 0xF0
            // (-16), the target 0x10E0 is in the same page, so no cycle is used.
            nextAddress_ = static_cast<std::uint16_t>(pc_ + static_cast<std::int8_t>(operand_));
            const bool samePage = ((nextAddress_ ^ pc_) & 0xFF00) == 0;
            pc_ = static_cast<std::uint16_t>((pc_ & 0xFF00) | (nextAddress_ & 0x00FF));
            if (samePage) {
                // A taken branch within its page goes straight to the next
                // fetch without polling the interrupts.
                position_ = positionOf(W65C02MicroOpTable::kFetch, 0);
                break;
            }
            scratch_ = read(pc_);
            pc_ = nextAddress_;
            return;
        }
        case FlagsFromOperand:
            // Takes N V D I Z C from operand_ and ignores bits 4 and 5.
            loadFlags(operand_);
            break;
        case FlagsToOperandBreak:
            // B set, as in flags(). The next case leaves B clear.
            operand_ = flagsByte(0x10);
            break;
        case FlagsToOperand:
            operand_ = flagsByte(0);
            break;
        case FlagsFromA:
            setNZ(a_);
            break;
        case FlagsFromX:
            setNZ(x_);
            break;
        case FlagsFromY:
            setNZ(y_);
            break;
        case End:
        // Any code not listed, including gaps in the enum, behaves as End.
        default:
            position_ = nextProgram();
            break;
        }
    }
}

void W65C02Core::resetNow() {
    // Jumps straight into the reset program. This drops the power-on, reset-line, NMI and IRQ
    // requests and any halt, but keeps irqLevel_ and nmiLine_. The -1 states make the next line
    // setters take effect.
    position_ = positionOf(W65C02MicroOpTable::kReset, 0);
    requests_ = 0;
    irqLatch_ = 0;
    halt_ = 0;
    resetLineState_ = -1;
    irqLineState_ = -1;
}

void W65C02Core::changeResetLine(std::int8_t state) {
    resetLineState_ = state;
    // While this bit is set, nextProgram restarts reset at every End. Only a low level clears it.
    if (state) {
        requests_ |= kRequestResetLine;
    } else {
        requests_ &= static_cast<std::uint8_t>(~kRequestResetLine);
    }
}

void W65C02Core::changeIrqLine(std::int8_t state) {
    irqLineState_ = state;
    const bool rise = state && irqLevel_ == 0;
    // irqLevel_ is 0x04 or 0. A low level drops any pending IRQ and the latch at once.
    irqLevel_ = static_cast<std::uint8_t>(state * 4);
    if (!state) {
        requests_ &= static_cast<std::uint8_t>(~kRequestIrq);
        irqLatch_ = 0;
        return;
    }
    if (rise && inverseInterrupt_) {
        requests_ |= kRequestIrq;
        irqLatch_ = kRequestIrq;
        // Just after an opcode fetch the interrupt takes over that cycle:
        // the fetched opcode is dropped and its address is pushed.
        if (position_ == positionOf(W65C02MicroOpTable::kFetch, 1)) {
            --pc_;
            position_ = positionOf(W65C02MicroOpTable::kIrq, 1);
        }
    }
}

void W65C02Core::raiseNmi() {
    // nextProgram clears the request when it takes it, so each call gives one NMI. nmiLine_ only
    // records the line.
    requests_ |= kRequestNmi;
    nmiLine_ = 1;
}

void W65C02Core::loadRegistersAtBoundary(std::uint16_t pc, std::uint8_t a, std::uint8_t x, std::uint8_t y,
                                         std::uint8_t s, std::uint8_t flags) {
    pc_ = pc;
    a_ = a;
    x_ = x;
    y_ = y;
    s_ = s;
    loadFlags(flags);
    // With no requests and position_ null, the next cycle() fetches at pc. cycleCount_ and
    // lastOperation_ keep their values.
    requests_ = 0;
    irqLatch_ = 0;
    position_ = nullptr;
}

bool W65C02Core::atInstructionBoundary() const {
    // Returns false while position_ is null, for example after power-on or
    // loadRegistersAtBoundary.
    return position_ == positionOf(W65C02MicroOpTable::kFetch, 1);
}

namespace {

// A record taken exactly one cycle after an opcode fetch.
bool isBoundaryRecord(const W65C02BoundaryRecord& r) {
    // Every field must agree with a fetch at opcodeAddress that returned operation, one cycle ago,
    // with pc already past it. A zero count is refused.
    const W65C02BusOperation& last = r.lastOperation;
    return last.type == W65C02BusOperation::OpcodeFetch && last.address == r.opcodeAddress &&
           last.value == r.operation && r.cycleCount == last.cycle + 1 && r.cycleCount != 0 &&
           r.busAddress == r.opcodeAddress && r.pc == static_cast<std::uint16_t>(r.opcodeAddress + 1);
}

// irqLevel_ and irqLatch_ only ever hold 0 or 0x04.
bool isIrqStep(std::uint8_t value) { return value == 0 || value == kRequestIrq; }

}  // namespace

// The fields that the boundary record and the saved state share.
template <class Record>
void W65C02Core::storeCommon(Record& r) const {
    // Flags are stored with B set. loadFlags drops it again on the way back.
    r.pc = pc_;
    r.opcodeAddress = opcodeAddress_;
    r.s = s_;
    r.flags = flagsByte(0x10);
    r.a = a_;
    r.x = x_;
    r.y = y_;
    r.cycleCount = cycleCount_;
    r.address = address_;
    r.nextAddress = nextAddress_;
    r.busAddress = busAddress_;
    r.operation = operation_;
    r.operand = operand_;
    r.requests = requests_;
    r.irqLevel = irqLevel_;
    r.irqLatch = irqLatch_;
    r.scratch = scratch_;
    r.nmiLine = nmiLine_;
}

// Loads the shared fields except the cycle count.
template <class Record>
void W65C02Core::loadCommon(const Record& r) {
    pc_ = r.pc;
    opcodeAddress_ = r.opcodeAddress;
    s_ = r.s;
    loadFlags(r.flags);
    a_ = r.a;
    x_ = r.x;
    y_ = r.y;
    address_ = r.address;
    nextAddress_ = r.nextAddress;
    busAddress_ = r.busAddress;
    operation_ = r.operation;
    operand_ = r.operand;
    requests_ = r.requests;
    irqLevel_ = r.irqLevel;
    irqLatch_ = r.irqLatch;
    scratch_ = r.scratch;
    nmiLine_ = r.nmiLine;
}

std::optional<W65C02BoundaryRecord> W65C02Core::exportBoundaryRecord() const {
    // Empty when the core is not at a valid boundary.
    std::optional<W65C02BoundaryRecord> record;
    exportBoundaryRecord(record);
    return record;
}

bool W65C02Core::exportBoundaryRecord(std::optional<W65C02BoundaryRecord>& out) const {
    // Fills a default record in place and empties the optional again on refusal.
    if (!exportBoundaryRecord(out.emplace())) {
        out.reset();
        return false;
    }
    return true;
}

bool W65C02Core::exportBoundaryRecord(W65C02BoundaryRecord& r) const {
    // Requires a running core with a recorded access at the boundary. The filled record must then
    // also pass isBoundaryRecord.
    if (valid_ != 1 || lastOperationValid_ != 1 || halt_ != 0 || !atInstructionBoundary()) {
        return false;
    }
    storeCommon(r);
    r.lastOperation = lastOperation_;
    r.reserved = reserved_;
    return isBoundaryRecord(r);
}

bool W65C02Core::applyBoundaryRecord(const W65C02BoundaryRecord& r) {
    // 0x4B covers the bits that no W65C02Request uses. Unlike the import path, this leaves the
    // cycle count and last operation as they are, and it does not check isBoundaryRecord.
    if ((r.requests & 0x4B) != 0 || !isIrqStep(r.irqLevel) || !isIrqStep(r.irqLatch)) {
        return false;
    }
    loadCommon(r);
    reserved_ = r.reserved;
    position_ = positionOf(W65C02MicroOpTable::kFetch, 1);
    return true;
}

bool W65C02Core::importBoundaryRecord(const W65C02BoundaryRecord& r) {
    // Validates completely before applying, so a refused record leaves the core as it was. It then
    // adopts the record's cycle count and last operation and makes the core runnable.
    if (!isBoundaryRecord(r) || !applyBoundaryRecord(r)) {
        return false;
    }
    lastOperation_ = r.lastOperation;
    lastOperationValid_ = 1;
    cycleCount_ = r.cycleCount;
    valid_ = 1;
    halt_ = 0;
    resetLineState_ = -1;
    irqLineState_ = -1;
    return true;
}

std::optional<W65C02State> W65C02Core::captureState() const {
    W65C02State st;
    // position_ becomes a program index and step. Example: offset 3077 = 256*12+5 is kFetch step
    // 5. A null position keeps kNoProgram, and a pointer outside the table refuses the capture.
    if (position_ != nullptr) {
        const std::uint8_t* first = &table_.programs[0][0];
        const std::ptrdiff_t offset = position_ - first;
        if (offset < 0 || offset >= W65C02MicroOpTable::kPrograms * W65C02MicroOpTable::kSteps) {
            return std::nullopt;
        }
        st.program = static_cast<std::uint16_t>(offset / W65C02MicroOpTable::kSteps);
        st.step = static_cast<std::uint8_t>(offset % W65C02MicroOpTable::kSteps);
    }
    storeCommon(st);
    st.lastOperationValid = lastOperationValid_;
    // Without a recorded access, lastOperation stays default.
    if (lastOperationValid_) {
        st.lastOperation = lastOperation_;
    }
    st.halt = halt_;
    st.reservedLast = reserved_;
    st.valid = valid_;
    return st;
}

bool W65C02Core::isRestorable(const W65C02State& st) {
    // The cycle count must be one past the recorded access, or 0 when there is none, matching what
    // access() maintains.
    if (st.valid != 1 || st.lastOperationValid > 1) {
        return false;
    }
    if (st.lastOperationValid) {
        if (st.lastOperation.type > W65C02BusOperation::InternalNoAccess ||
            st.cycleCount != st.lastOperation.cycle + 1 || st.cycleCount == 0) {
            return false;
        }
    } else if (st.cycleCount != 0) {
        return false;
    }
    if (st.program == W65C02State::kNoProgram) {
        if (st.step != 0) {
            return false;
        }
    } else {
        // Only positions some program can reach: never the bit-branch
        // programs, never past a program's End.
        if (st.program >= W65C02MicroOpTable::kTakenBranch + 1 ||
            st.step > endStep(w65c02ProgramTable(), st.program)) {
            return false;
        }
    }
    if ((st.requests & 0x4B) != 0 || !isIrqStep(st.irqLevel) || !isIrqStep(st.irqLatch)) {
        return false;
    }
    if (st.reserved[0] != 0 || st.reserved[1] != 0) {
        return false;
    }
    // This 65C02 has no WAI or STP: a state that waits or stops could only
    // stop the machine at its next cycle.
    return st.wait == 0 && st.stop == 0;
}

bool W65C02Core::restoreState(const W65C02State& st) {
    // Every check runs before any field changes, so a refused state leaves the core intact.
    if (!isRestorable(st)) {
        return false;
    }
    loadCommon(st);
    cycleCount_ = st.cycleCount;
    lastOperationValid_ = st.lastOperationValid;
    lastOperation_ = st.lastOperationValid ? st.lastOperation : W65C02BusOperation{};
    // Rebuilds the pointer into this core's own table from program and step.
    position_ = st.program == W65C02State::kNoProgram ? nullptr : positionOf(st.program, st.step);
    halt_ = st.halt;
    reserved_ = st.reservedLast;
    valid_ = st.valid;
    // These force the next setResetLine and setIrqLine to apply whatever level the scheduler
    // drives.
    resetLineState_ = -1;
    irqLineState_ = -1;
    return true;
}

}  // namespace qira::cpu
