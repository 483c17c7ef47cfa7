#include "SingleStepSuite.h"

#include <cstdio>

namespace qira::w65c02suite {

namespace {

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool atEnd() const { return offset_ == bytes_.size(); }
    bool byte(std::uint8_t& out) {
        if (offset_ >= bytes_.size()) {
            return false;
        }
        out = bytes_[offset_++];
        return true;
    }
    bool word(std::uint16_t& out) {
        std::uint8_t high = 0, low = 0;
        if (!byte(high) || !byte(low)) {
            return false;
        }
        out = static_cast<std::uint16_t>((high << 8) | low);
        return true;
    }
    bool name(std::string& out) {
        if (bytes_.size() - offset_ < 10) {
            return false;
        }
        const char* text = reinterpret_cast<const char*>(&bytes_[offset_]);
        std::size_t length = 0;
        while (length < 10 && text[length] != '\0') {
            ++length;
        }
        out.assign(text, length);
        offset_ += 10;
        return true;
    }
    bool state(CpuState& out) {
        std::uint8_t count = 0;
        if (!word(out.pc) || !byte(out.s) || !byte(out.a) || !byte(out.x) || !byte(out.y) || !byte(out.p) ||
            !byte(count)) {
            return false;
        }
        out.ram.resize(count);
        for (RamEntry& entry : out.ram) {
            if (!word(entry.address) || !byte(entry.value)) {
                return false;
            }
        }
        return true;
    }
    std::size_t offset() const { return offset_; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t offset_ = 0;
};

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string describe(const cpu::W65C02BusOperation& op) {
    return hex(op.address, 4) + ":" + hex(op.value, 2) + (op.type == cpu::W65C02BusOperation::Write ? "w" : "r");
}

std::string describe(const Cycle& c) { return hex(c.address, 4) + ":" + hex(c.value, 2) + (c.write ? "w" : "r"); }

}  // namespace

bool parseRecords(const std::vector<std::uint8_t>& bytes, std::vector<Record>& records, std::string& error) {
    Reader in(bytes);
    while (!in.atEnd()) {
        Record r;
        const std::size_t start = in.offset();
        std::uint8_t count = 0;
        bool ok = in.name(r.name) && in.state(r.initial) && in.state(r.final) && in.byte(count);
        r.cycles.resize(count);
        for (std::size_t i = 0; ok && i < count; ++i) {
            std::uint8_t kind = 0;
            ok = in.word(r.cycles[i].address) && in.byte(r.cycles[i].value) && in.byte(kind) &&
                 (kind == 'r' || kind == 'w');
            r.cycles[i].write = kind == 'w';
        }
        if (!ok) {
            error = "record " + std::to_string(records.size()) + " at byte " + std::to_string(start) +
                    " is truncated or malformed";
            return false;
        }
        records.push_back(std::move(r));
    }
    return true;
}

Coverage coverageOf(int opcode) {
    if ((opcode & 0x07) == 0x07 || opcode == 0xCB || opcode == 0xDB) {
        return Coverage::NotThisVariant;
    }
    if (opcode == 0x5C || opcode == 0xDC || opcode == 0xFC) {
        return Coverage::OwnTiming;
    }
    return Coverage::Checked;
}

std::uint8_t RamBus::performBusOperation(const cpu::W65C02BusOperation& operation) {
    cpu::W65C02BusOperation done = operation;
    switch (operation.type) {
    case cpu::W65C02BusOperation::Read:
    case cpu::W65C02BusOperation::OpcodeFetch:
        done.value = ram[operation.address];
        break;
    case cpu::W65C02BusOperation::Write:
        ram[operation.address] = operation.value;
        break;
    default:
        break;
    }
    if (logging) {
        log.push_back(done);
    }
    return done.value;
}

Checker::Checker() : core_(cpu::createW65C02Core(bus_)) {}

std::string Checker::check(const Record& record) {
    for (const RamEntry& entry : record.initial.ram) {
        bus_.ram[entry.address] = entry.value;
    }
    const CpuState& in = record.initial;
    core_->loadRegistersAtBoundary(in.pc, in.a, in.x, in.y, in.s, in.p);
    bus_.log.clear();
    // Run through the next instruction's opcode fetch: that completes the
    // instruction, and the fetch's address is the final pc.
    constexpr int kCycleLimit = 32;
    for (int i = 0; i < kCycleLimit; ++i) {
        core_->run();
        if (i > 0 && bus_.log.back().type == cpu::W65C02BusOperation::OpcodeFetch) {
            break;
        }
    }
    std::string failure;
    const cpu::W65C02BusOperation next = bus_.log.back();
    if (next.type != cpu::W65C02BusOperation::OpcodeFetch) {
        failure = "no end within " + std::to_string(kCycleLimit) + " cycles";
    }
    bus_.log.pop_back();
    const CpuState& out = record.final;
    for (std::size_t i = 0; failure.empty() && i < std::max(bus_.log.size(), record.cycles.size()); ++i) {
        const std::string got = i < bus_.log.size() ? describe(bus_.log[i]) : "none";
        const std::string want = i < record.cycles.size() ? describe(record.cycles[i]) : "none";
        if (got != want) {
            failure = "cycle " + std::to_string(i) + ": " + got + ", expected " + want;
        }
    }
    if (failure.empty()) {
        const std::uint8_t p = core_->flags();
        const std::string got = "pc " + hex(next.address, 4) + " s " + hex(core_->s(), 2) + " a " + hex(core_->a(), 2) +
                                " x " + hex(core_->x(), 2) + " y " + hex(core_->y(), 2) + " p " + hex(p, 2);
        const std::string want = "pc " + hex(out.pc, 4) + " s " + hex(out.s, 2) + " a " + hex(out.a, 2) + " x " +
                                 hex(out.x, 2) + " y " + hex(out.y, 2) + " p " + hex(out.p | 0x30, 2);
        if (got != want) {
            failure = "registers " + got + ", expected " + want;
        }
    }
    for (const RamEntry& entry : out.ram) {
        if (failure.empty() && bus_.ram[entry.address] != entry.value) {
            failure = "RAM " + hex(entry.address, 4) + " = " + hex(bus_.ram[entry.address], 2) + ", expected " +
                      hex(entry.value, 2);
        }
    }
    // Leave the RAM all zero for the next record.
    for (const RamEntry& entry : in.ram) {
        bus_.ram[entry.address] = 0;
    }
    for (const cpu::W65C02BusOperation& op : bus_.log) {
        bus_.ram[op.address] = 0;
    }
    return failure.empty() ? failure : record.name + ": " + failure;
}

}  // namespace qira::w65c02suite
