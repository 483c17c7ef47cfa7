#pragma once
// Single-step records of the 65C02 (initial state, final state and every bus
// cycle of one instruction) and a checker that runs one record on our core.
//
// A file holds records back to back: a 10-byte NUL-terminated name, the
// initial and the final state (u16 pc, s, a, x, y, p, RAM entry count n, n x
// {u16 address, value}) and the cycles (count m, m x {u16 address, value,
// 'r' or 'w'}). Every u16 is stored high byte first.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/cpu/W65C02Core.h"

namespace qira::w65c02suite {

struct RamEntry {
    std::uint16_t address = 0;
    std::uint8_t value = 0;
};

struct CpuState {
    std::uint16_t pc = 0;
    std::uint8_t s = 0, a = 0, x = 0, y = 0, p = 0;
    std::vector<RamEntry> ram;
};

struct Cycle {
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    bool write = false;
};

struct Record {
    std::string name;
    CpuState initial;
    CpuState final;
    std::vector<Cycle> cycles;
};

// Parses a whole file; false with a message on truncated or malformed data.
bool parseRecords(const std::vector<std::uint8_t>& bytes, std::vector<Record>& records, std::string& error);

// What this core does not take from the data, by opcode file:
//   x7, xF, CB, DB: the data shows WDC's RMB/SMB/BBR/BBS/WAI/STP, which this
//   variant runs as no-ops;
//   5C, DC, FC: undefined no-ops that read an absolute,X operand the way the
//   console's processor does (4 or 5 cycles ending with a read of the
//   indexed address), where the data shows 4 cycles ending with a re-read of
//   the last instruction byte.
enum class Coverage { Checked, NotThisVariant, OwnTiming };
Coverage coverageOf(int opcode);

// 64 KiB of RAM that logs every cycle with the byte read or written.
class RamBus final : public cpu::W65C02Bus {
public:
    std::uint8_t performBusOperation(const cpu::W65C02BusOperation& operation) override;
    std::array<std::uint8_t, 0x10000> ram{};
    std::vector<cpu::W65C02BusOperation> log;
    bool logging = true;
};

// Runs records on one core over a RamBus.
class Checker {
public:
    Checker();
    // Empty when the record passes, else what differed first.
    std::string check(const Record& record);

private:
    RamBus bus_;
    std::unique_ptr<cpu::W65C02Core> core_;
};

}  // namespace qira::w65c02suite
