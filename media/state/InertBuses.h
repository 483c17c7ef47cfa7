#pragma once
// Buses for scratch processors that check saved records: reads answer 0
// without a fault, writes are dropped without a fault. A dry run on them can
// never reach the live machine.

#include "machine/Interfaces.h"

namespace qira::state::detail {

class ValidationAddressBus final : public core::AddressBus {
public:
    std::uint16_t read8(std::uint32_t) override { return 0; }
    std::uint32_t read16(std::uint32_t) override { return 0; }
    std::uint8_t write8(std::uint32_t, std::uint8_t) override { return 0; }
    std::uint8_t write16(std::uint32_t, std::uint16_t) override { return 0; }
};

class ValidationW65C02Bus final : public cpu::W65C02Bus {
public:
    std::uint8_t performBusOperation(const cpu::W65C02BusOperation&) override { return 0; }
};

}  // namespace qira::state::detail
