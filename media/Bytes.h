#pragma once
// Little-endian integers in byte buffers and lower-case hexadecimal text:
// the one reader, writer and encoder of every file format the project reads
// or writes (state payloads and files, ZIP records, WAV files, test suites)
// and of every digest or random name it spells out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qira::state {

// The `width` bytes (1 to 8) at `in`, least significant first.
inline std::uint64_t loadLittleEndian(const std::uint8_t* in, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}
inline std::uint16_t loadLe16(const std::uint8_t* in) { return static_cast<std::uint16_t>(loadLittleEndian(in, 2)); }
inline std::uint32_t loadLe32(const std::uint8_t* in) { return static_cast<std::uint32_t>(loadLittleEndian(in, 4)); }
inline std::uint64_t loadLe64(const std::uint8_t* in) { return loadLittleEndian(in, 8); }

// The low `width` bytes (1 to 8) of value at `out`, least significant first.
inline void storeLittleEndian(std::uint8_t* out, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The same bytes appended to a byte or char vector.
template <class Byte>
void appendLittleEndian(std::vector<Byte>& out, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<Byte>(static_cast<std::uint8_t>(value >> (8 * i))));
}

// Two lower-case hexadecimal digits a byte, high digit first, appended to
// a narrow or wide text.
template <class Char>
void appendHex(std::basic_string<Char>& text, const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text.reserve(text.size() + 2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(static_cast<Char>(kDigits[bytes[i] >> 4]));
        text.push_back(static_cast<Char>(kDigits[bytes[i] & 0x0F]));
    }
}

// A number in hexadecimal, most significant digit first, with zeros in
// front up to `minDigits` digits; lower-case unless `upper`.
template <class Char>
void appendHexNumber(std::basic_string<Char>& text, std::uint64_t value, unsigned minDigits, bool upper = false) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    unsigned count = 1;
    while (count < 16 && (value >> (4 * count)) != 0) ++count;
    if (count < minDigits) count = minDigits;
    for (unsigned i = count; i-- > 0;) {
        text.push_back(static_cast<Char>(i < 16 ? digits[(value >> (4 * i)) & 0xF] : '0'));
    }
}

// A 64-bit number as 16 lower-case hexadecimal digits.
inline std::string hex64(std::uint64_t value) {
    std::string text;
    appendHexNumber(text, value, 16);
    return text;
}

}  // namespace qira::state
