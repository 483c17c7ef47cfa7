/*
 * Stands in for the sound host port and records what the bus asks of it. Reads answer values built
 * from the address: read8 gives the low address byte, and read16 gives 0xA5 above that byte.
 * Writes are logged, interrupts and resets are counted, run-line bits are kept, and ready answers
 * both isReady and reset.
 */
#pragma once
// A sound host port that records what the system bus asks of it.

#include <cstdint>
#include <vector>

#include "machine/Interfaces.h"

namespace qira::test {

class FakeSoundPort final : public hardware::SoundHostPort {
public:
    std::uint16_t read8(std::uint32_t address) override { return static_cast<std::uint16_t>(address & 0xFF); }
    std::uint32_t read16(std::uint32_t address) override { return 0xA500u | (address & 0xFF); }
    std::uint8_t write8(std::uint32_t address, std::uint8_t value) override {
        // Each log entry is the address shifted up eight bits with the value's low byte below it,
        // so the address's top byte is lost; write16 keeps only the low byte of its value.
        writes.push_back(address << 8 | value);
        return 0;
    }
    std::uint8_t write16(std::uint32_t address, std::uint16_t value) override {
        writes.push_back(address << 8 | (value & 0xFF));
        return 0;
    }
    std::uint8_t raiseHostInterrupt() override { return static_cast<std::uint8_t>(++hostInterrupts); }
    bool isReady() override { return ready; }
    void setRunLine(std::uint8_t bit) override { runLineCalls.push_back(bit); }
    bool reset() override {
        ++resets;
        return ready;
    }

    bool ready = true;
    int hostInterrupts = 0;
    int resets = 0;
    std::vector<std::uint8_t> runLineCalls;
    std::vector<std::uint32_t> writes;
};

}  // namespace qira::test
