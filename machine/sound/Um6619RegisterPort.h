#pragma once
// The UM6619's registers as the sound-processor bus reaches them through the
// index and data ports of the sound I/O page.

#include <cstdint>

namespace qira::hardware {

class Um6619RegisterPort {
public:
    virtual ~Um6619RegisterPort() = default;
    virtual void reset() = 0;
    // The index port's value with the valid bit 0x100.
    virtual std::uint16_t readIndexPort() = 0;
    // The register byte with the valid bit 0x100; reading may clear flags.
    virtual std::uint16_t readRegister(std::uint8_t index) = 0;
    virtual bool isWritable(std::uint8_t index) = 0;
    // Whether writeRegister would accept the value, without side effects.
    virtual bool canWrite(std::uint8_t index, std::uint8_t value) = 0;
    // Performs the write; false is a refusal that changed nothing.
    virtual bool writeRegister(std::uint8_t index, std::uint8_t value, bool from68000) = 0;
};

}  // namespace qira::hardware
