// Minimal register-file operations for the bus tests until the UM6618
// register file lands: plain storage, no timing, no sprite DMA.
#include "machine/video/Um6618Registers.h"

namespace qira::hardware {

// Offsets 0-0x1FF cover 256 big-endian registers: even offsets read the high byte and odd ones the
// low. Past the end, fault code 2 comes back above the byte.
std::uint16_t readUm6618Byte(Um6618Registers& chip, std::uint32_t offset) {
    if (offset > 0x1FF) return 2u << 8;
    const std::uint16_t word = chip.registers[offset >> 1];
    return (offset & 1) ? (word & 0xFF) : (word >> 8);
}
std::uint32_t readUm6618Word(Um6618Registers& chip, std::uint32_t offset) {
    // The odd check comes first, so an odd offset past the end yields fault 7 rather than 2.
    if (offset & 1) return 7u << 16;
    if (offset > 0x1FE) return 2u << 16;
    return chip.registers[offset >> 1];
}
std::uint8_t writeUm6618Word(Um6618Registers& chip, std::uint32_t offset, std::uint16_t value) {
    if (offset & 1) return 7;
    if (offset > 0x1FE) return 2;
    chip.registers[offset >> 1] = value;
    return 0;
}
// A byte write replaces only its half of the register and keeps the other half.
std::uint8_t writeUm6618Register(Um6618Registers& chip, std::uint32_t offset, std::uint8_t value) {
    if (offset > 0x1FF) return 2;
    std::uint16_t& word = chip.registers[offset >> 1];
    word = (offset & 1) ? static_cast<std::uint16_t>((word & 0xFF00) | value)
                        : static_cast<std::uint16_t>((word & 0xFF) | (value << 8));
    return 0;
}
void decodeUm6618Register(Um6618Registers&, std::uint32_t, std::uint16_t) {}
void clearUm6618Registers(Um6618Registers& chip) {
    chip.registers = {};
    chip.decoded = {};
    chip.palette = {};
    chip.videoRam = {};
}
// Only version 1 is accepted.
bool checkUm6618Registers(std::uint16_t version, const Um6618Registers&) { return version == 1; }

}  // namespace qira::hardware
