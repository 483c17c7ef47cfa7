#pragma once
// A 65C02 core on 64 KiB of logged RAM, with helpers to place programs and
// vectors and to read the cycle log as text: "f0200" opcode fetch, "r0201"
// read, "w01FF=02" write.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "SingleStepSuite.h"

namespace qira::test {

struct W65C02Rig {
    w65c02suite::RamBus bus;
    std::unique_ptr<cpu::W65C02Core> core = cpu::createW65C02Core(bus);

    void poke(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) {
            bus.ram[address++] = b;
        }
    }
    void vectors(std::uint16_t nmi, std::uint16_t reset, std::uint16_t irq) {
        poke(0xFFFA, {std::uint8_t(nmi), std::uint8_t(nmi >> 8), std::uint8_t(reset), std::uint8_t(reset >> 8),
                      std::uint8_t(irq), std::uint8_t(irq >> 8)});
    }
    // Starts at pc with the given flags, S 0xFF and an empty log.
    void start(std::uint16_t pc, std::uint8_t flags) {
        core->loadRegistersAtBoundary(pc, 0, 0, 0, 0xFF, flags);
        bus.log.clear();
    }
    void run(int cycles) {
        for (int i = 0; i < cycles; ++i) {
            ASSERT_EQ(core->run(), 1);
        }
    }
    // The log as text; clears it.
    std::string take() {
        std::string text;
        for (const auto& op : bus.log) {
            char item[16];
            if (op.type == cpu::W65C02BusOperation::Write) {
                std::snprintf(item, sizeof item, "w%04X=%02X", op.address, op.value);
            } else {
                std::snprintf(item, sizeof item, "%c%04X", op.type == cpu::W65C02BusOperation::OpcodeFetch ? 'f' : 'r',
                              op.address);
            }
            text += text.empty() ? "" : " ";
            text += item;
        }
        bus.log.clear();
        return text;
    }
};

}  // namespace qira::test
