#include "devtools/m68k_suite/SuiteRunner.h"

#include "machine/m68k/CoreImpl.h"
#include "media/Bytes.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qira::m68k::suite {
namespace {

constexpr std::uint32_t kFileMagic = 0x1A3F5D71;
constexpr std::uint32_t kTestMagic = 0xABC12367;
constexpr std::uint32_t kNameMagic = 0x89ABCDEF;
constexpr std::uint32_t kStateMagic = 0x01234567;
constexpr std::uint32_t kTransactionsMagic = 0x456789AB;

// One bus cycle as the suite records it.
struct Access {
    std::uint8_t kind;          // 1 write, 2 read, 4 read and 5 write stopped by an address error
    std::uint8_t functionCode;
    std::uint32_t address;      // A23-A1 (the strobes tell the byte)
    bool upperStrobe;           // UDS
    bool lowerStrobe;           // LDS
    std::uint16_t data;         // as on the 16-bit data bus (bytes on their lane); undefined for kind 4
    std::int64_t cycle;         // issue cycle within the instruction

    bool sameCycle(const Access& o) const {
        return kind == o.kind && functionCode == o.functionCode && address == o.address &&
               upperStrobe == o.upperStrobe && lowerStrobe == o.lowerStrobe && cycle == o.cycle &&
               (kind == 4 || data == o.data);
    }
};

constexpr std::uint8_t kWrite = 1;
constexpr std::uint8_t kRead = 2;
constexpr std::uint8_t kReadModifyWrite = 3;

std::string describe(const Access& a) {
    static constexpr const char* kNames[] = {"?", "w", "r", "rmw", "r-addr-error", "w-addr-error"};
    char text[96];
    std::snprintf(text, sizeof text, "%s fc%u %06X %s%s %04X @%lld", kNames[a.kind < 6 ? a.kind : 0],
                  a.functionCode, a.address, a.upperStrobe ? "U" : "-", a.lowerStrobe ? "L" : "-", a.data,
                  static_cast<long long>(a.cycle));
    return text;
}

// A bounds-checked little-endian cursor over one file's bytes.
struct Cursor {
    const std::uint8_t* p;
    const std::uint8_t* end;
    bool ok = true;
    std::uint32_t u32() {
        if (end - p < 4) {
            ok = false;
            return 0;
        }
        const std::uint32_t v = state::loadLe32(p);
        p += 4;
        return v;
    }
    std::uint16_t u16() {
        if (end - p < 2) {
            ok = false;
            return 0;
        }
        const std::uint16_t v = state::loadLe16(p);
        p += 2;
        return v;
    }
    std::uint8_t u8() {
        if (end - p < 1) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    void skip(std::size_t n) {
        if (static_cast<std::size_t>(end - p) < n) {
            ok = false;
            p = end;
            return;
        }
        p += n;
    }
};

struct RamEntry {
    std::uint32_t address;
    std::uint16_t value;
};

struct State {
    std::uint32_t regs[19];   // D0-D7, A0-A6, USP, SSP, SR, PC
    std::uint32_t prefetch[2];
    std::vector<RamEntry> ram;
};

bool readState(Cursor& c, State& s) {
    std::uint32_t size = c.u32();
    if (c.u32() != kStateMagic || size < 8) return false;
    for (auto& r : s.regs) r = c.u32();
    s.prefetch[0] = c.u32();
    s.prefetch[1] = c.u32();
    std::uint32_t n = c.u32();
    if (!c.ok || n > static_cast<std::uint32_t>(c.end - c.p) / 6) return false;
    s.ram.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        RamEntry e;
        e.address = c.u32();
        e.value = c.u16();
        s.ram.push_back(e);
    }
    return c.ok;
}

const char* const kRegNames[19] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "A0", "A1",
                                   "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

}  // namespace

// The core on a flat 16 MiB RAM that records every bus cycle: its kind,
// function code, strobes and time as the core issues it, its data as the
// hooks see it.
struct Runner::Machine : public Core<Machine> {
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(1u << 24);
    std::vector<Access> log;
    std::int64_t start = 0;

    static constexpr bool kObservesBusCycles = true;
    void observeBusCycle(const BusCycle& c) {
        static constexpr std::uint8_t kKinds[] = {kRead, kWrite, 4, 5};
        log.push_back({kKinds[c.kind], c.functionCode, c.address & 0xFFFFFE, c.upperStrobe, c.lowerStrobe, c.data,
                       c.clock - start});
    }
    // The data of the cycle just observed.
    void data(std::uint16_t value) {
        if (!log.empty()) log.back().data = value;
    }

    void sync(int cycles) { Core::sync(cycles); }
    std::uint8_t read8(std::uint32_t a) {
        std::uint8_t v = ram[a];
        data(static_cast<std::uint16_t>((a & 1) ? v : v << 8));
        return v;
    }
    std::uint16_t read16(std::uint32_t a) {
        std::uint16_t v = static_cast<std::uint16_t>((ram[a] << 8) | ram[a + 1]);
        data(v);
        return v;
    }
    void write8(std::uint32_t a, std::uint8_t v) {
        ram[a] = v;
        data(static_cast<std::uint16_t>((a & 1) ? v : v << 8));
    }
    void write16(std::uint32_t a, std::uint16_t v) {
        ram[a] = static_cast<std::uint8_t>(v >> 8);
        ram[a + 1] = static_cast<std::uint8_t>(v);
        data(v);
    }
    int interruptAckWait(std::int64_t) { return 0; }
    void onInterruptAcknowledge(int) {}
};

Runner::Runner() : machine_(new Machine) {
    machine_->log.reserve(256);
}

Runner::~Runner() {
    delete machine_;
}

FileResult Runner::runFile(const std::string& path, int maxReports) {
    FileResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + path;
        return result;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Cursor file{bytes.data(), bytes.data() + bytes.size()};
    if (file.u32() != kFileMagic) {
        result.error = "not a suite file: " + path;
        return result;
    }
    const std::uint32_t count = file.u32();
    Machine& m = *machine_;
    State initial, final;
    std::vector<Access> expected;
    expected.reserve(256);
    std::vector<std::uint32_t> touched;
    touched.reserve(512);
    std::string name;

    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint8_t* recordStart = file.p;
        std::uint32_t recordSize = file.u32();
        if (file.u32() != kTestMagic || !file.ok || recordSize < 8 ||
            recordSize > static_cast<std::size_t>(file.end - recordStart)) {
            result.error = "malformed record " + std::to_string(t);
            return result;
        }
        Cursor c{file.p, recordStart + recordSize};
        file.p = recordStart + recordSize;
        c.u32();
        if (c.u32() != kNameMagic) {
            result.error = "malformed name in record " + std::to_string(t);
            return result;
        }
        std::uint32_t nameLength = c.u32();
        if (nameLength > static_cast<std::uint32_t>(c.end - c.p)) {
            result.error = "malformed name in record " + std::to_string(t);
            return result;
        }
        name.assign(reinterpret_cast<const char*>(c.p), nameLength);
        c.skip(nameLength);
        if (!readState(c, initial) || !readState(c, final)) {
            result.error = "malformed state in record " + std::to_string(t);
            return result;
        }
        c.u32();
        if (c.u32() != kTransactionsMagic) {
            result.error = "malformed transactions in record " + std::to_string(t);
            return result;
        }
        const std::uint32_t totalCycles = c.u32();
        const std::uint32_t transactions = c.u32();
        expected.clear();
        std::int64_t at = 0;
        for (std::uint32_t i = 0; i < transactions && c.ok; ++i) {
            const std::uint8_t kind = c.u8();
            const std::uint32_t cycles = c.u32();
            if (kind != 0) {
                const std::uint32_t functionCode = c.u32();
                const std::uint32_t address = c.u32();
                const std::uint32_t data = c.u32();
                const std::uint32_t upper = c.u32();
                const std::uint32_t lower = c.u32();
                expected.push_back({kind == kReadModifyWrite ? kRead : kind, static_cast<std::uint8_t>(functionCode),
                                    address & 0xFFFFFE, upper != 0, lower != 0, static_cast<std::uint16_t>(data),
                                    at + 2});
            }
            at += cycles;
        }
        if (!c.ok) {
            result.error = "malformed transactions in record " + std::to_string(t);
            return result;
        }

        // Lay out memory and registers.
        for (std::uint32_t a : touched) m.ram[a] = 0;
        touched.clear();
        for (const RamEntry& e : initial.ram) {
            std::uint32_t a = e.address & 0xFFFFFE;
            m.ram[a] = static_cast<std::uint8_t>(e.value >> 8);
            m.ram[a + 1] = static_cast<std::uint8_t>(e.value);
            touched.push_back(a);
            touched.push_back(a + 1);
        }
        CoreRegisters r;
        for (int i = 0; i < 8; ++i) r.d[i] = initial.regs[i];
        for (int i = 0; i < 7; ++i) r.a[i] = initial.regs[8 + i];
        r.usp = initial.regs[15];
        r.ssp = initial.regs[16];
        r.sr = static_cast<std::uint16_t>(initial.regs[17]);
        r.a[7] = (r.sr & 0x2000) ? r.ssp : r.usp;
        r.pc = initial.regs[18];
        r.instructionPc = r.pc - 4;
        r.ird = static_cast<std::uint16_t>(initial.prefetch[0]);
        r.irc = static_cast<std::uint16_t>(initial.prefetch[1]);
        r.clock = 0;
        m.setRegisters(r);
        m.log.clear();
        m.start = 0;
        m.execute();
        for (const Access& a : m.log) {
            if (a.kind == kWrite) {
                touched.push_back(a.address);
                touched.push_back(a.address + 1);
            }
        }

        // Compare.
        std::string why;
        char buf[160];
        CoreRegisters out = m.registers();
        std::uint32_t got[19];
        for (int i = 0; i < 8; ++i) got[i] = out.d[i];
        for (int i = 0; i < 7; ++i) got[8 + i] = out.a[i];
        got[15] = out.usp;
        got[16] = out.ssp;
        got[17] = out.sr;
        got[18] = out.pc;
        for (int i = 0; i < 19; ++i) {
            if (got[i] != final.regs[i]) {
                std::snprintf(buf, sizeof buf, " %s=%X want %X", kRegNames[i], got[i], final.regs[i]);
                why += buf;
            }
        }
        if (out.ird != final.prefetch[0] || out.irc != final.prefetch[1]) {
            std::snprintf(buf, sizeof buf, " prefetch=%X,%X want %X,%X", out.ird, out.irc, final.prefetch[0],
                          final.prefetch[1]);
            why += buf;
        }
        if (m.clock() != totalCycles) {
            std::snprintf(buf, sizeof buf, " cycles=%lld want %u", static_cast<long long>(m.clock()), totalCycles);
            why += buf;
        }
        for (const RamEntry& e : final.ram) {
            std::uint32_t a = e.address & 0xFFFFFE;
            std::uint16_t v = static_cast<std::uint16_t>((m.ram[a] << 8) | m.ram[a + 1]);
            if (v != e.value) {
                std::snprintf(buf, sizeof buf, " ram[%X]=%X want %X", a, v, e.value);
                why += buf;
                break;
            }
        }
        std::size_t n = std::min(expected.size(), m.log.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (!m.log[i].sameCycle(expected[i])) {
                why += " access " + std::to_string(i) + ": " + describe(m.log[i]) + " want " + describe(expected[i]);
                break;
            }
        }
        if (expected.size() != m.log.size()) {
            std::snprintf(buf, sizeof buf, " accesses=%zu want %zu", m.log.size(), expected.size());
            why += buf;
        }
        if (why.empty()) {
            ++result.passed;
        } else {
            ++result.failed;
            if (static_cast<int>(result.failures.size()) < maxReports) result.failures.push_back(name + ":" + why);
        }
    }
    result.readable = true;
    return result;
}

}  // namespace qira::m68k::suite
