// Speed of the 68000 core alone: flat RAM, empty sync, a loop that mixes
// moves, arithmetic, shifts, a multiply, branches and a subroutine call.
// Reports instructions per second (items_per_second).
#include "machine/m68k/CoreImpl.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

class BenchCpu : public qira::m68k::Core<BenchCpu> {
public:
    std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(0x10000);

    void sync(int cycles) { Core::sync(cycles); }
    std::uint8_t read8(std::uint32_t a) { return ram[a & 0xFFFF]; }
    std::uint16_t read16(std::uint32_t a) {
        a &= 0xFFFF;
        return static_cast<std::uint16_t>((ram[a] << 8) | ram[a + 1]);
    }
    void write8(std::uint32_t a, std::uint8_t v) { ram[a & 0xFFFF] = v; }
    void write16(std::uint32_t a, std::uint16_t v) {
        a &= 0xFFFF;
        ram[a] = static_cast<std::uint8_t>(v >> 8);
        ram[a + 1] = static_cast<std::uint8_t>(v);
    }
    int interruptAckWait(std::int64_t) { return 0; }
    void onInterruptAcknowledge(int) {}

    void load(std::uint32_t at, std::initializer_list<std::uint16_t> words) {
        for (std::uint16_t w : words) {
            write16(at, w);
            at += 2;
        }
    }
};

void BM_CoreInstructionMix(benchmark::State& state) {
    BenchCpu cpu;
    cpu.load(0, {0x0000, 0xF000, 0x0000, 0x1000});   // SSP, PC
    cpu.load(0x1000, {
        0x41F9, 0x0000, 0x8000,   // LEA $8000,A0
        0x43F9, 0x0000, 0x9000,   // LEA $9000,A1
        0x3E3C, 0x003F,           // MOVE.W #63,D7
        0x2018,                   // loop: MOVE.L (A0)+,D0
        0xD280,                   // ADD.L D0,D1
        0x22C1,                   // MOVE.L D1,(A1)+
        0xE548,                   // LSL.W #2,D0
        0x0240, 0x00FF,           // ANDI.W #$FF,D0
        0xB042,                   // CMP.W D2,D0
        0x6702,                   // BEQ.S skip
        0x5243,                   // ADDQ.W #1,D3
        0xC8C0,                   // skip: MULU D0,D4
        0x3A28, 0x0004,           // MOVE.W 4(A0),D5
        0x4A05,                   // TST.B D5
        0x6100, 0x0008,           // BSR sub
        0x51CF, 0xFFE0,           // DBF D7,loop
        0x60CC,                   // BRA start
        0x4846,                   // sub: SWAP D6
        0x48C6,                   // EXT.L D6
        0x4E75,                   // RTS
    });
    for (std::uint32_t a = 0x8000; a < 0x8200; a += 2) cpu.write16(a, static_cast<std::uint16_t>(a * 7919));
    cpu.reset();
    constexpr int kBatch = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) cpu.execute();
        benchmark::DoNotOptimize(cpu.clock());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["cycles_per_instruction"] =
        benchmark::Counter(static_cast<double>(cpu.clock()) / static_cast<double>(state.iterations() * kBatch));
}
BENCHMARK(BM_CoreInstructionMix);

}  // namespace

BENCHMARK_MAIN();
