#pragma once
// The byte streams of the runtime-state payload: a capped, growing output
// buffer and a bounded input cursor. Integers are little-endian with exactly
// their width; a bool or presence byte is 0 or 1. Both sides offer the same
// field operations, so that one description of a record's layout serves the
// encoder and the decoder (see the transfer functions in SectionCodecs.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qira::state {

inline constexpr std::size_t kRuntimeStatePayloadCap = 16'777'216;

enum StateWriterError : std::uint8_t {
    kWriterOk = 0,
    kWriterCapExceeded = 2,
    kWriterNoMemory = 3,
};

enum StateReaderError : std::uint8_t {
    kReaderOk = 0,
    kReaderPastEnd = 4,
    kReaderBadBool = 5,
};

class StateWriter {
public:
    explicit StateWriter(std::size_t cap = kRuntimeStatePayloadCap) : cap_(cap) {}

    // Makes room for n more bytes; the growth is at least half the capacity
    // (256 bytes at first), bounded by the cap. Fails once an error is set.
    bool reserve(std::size_t n);
    // The low n bytes (1 to 8) of value, least significant first.
    bool writeUInt(std::uint64_t value, unsigned n);
    // n bytes; data may lie inside this writer's own buffer.
    bool writeBytes(const void* data, std::size_t n);
    // The presence byte as stored, then the value when that byte is 1.
    bool writeOptionalU64(std::uint64_t value, std::uint8_t present);

    // Field operations shared with StateReader.
    void u8(std::uint8_t v) { writeUInt(v, 1); }
    void u16(std::uint16_t v) { writeUInt(v, 2); }
    void u32(std::uint32_t v) { writeUInt(v, 4); }
    void u64(std::uint64_t v) { writeUInt(v, 8); }
    void i16(std::int16_t v) { writeUInt(static_cast<std::uint16_t>(v), 2); }
    void i64(std::int64_t v) { writeUInt(static_cast<std::uint64_t>(v), 8); }
    // A bool byte, written as stored; a stored value above 1 marks the
    // record as one the decoder would refuse.
    void flag(std::uint8_t v) {
        if (v > 1) badFlag_ = true;
        writeUInt(v, 1);
    }
    void flag(bool v) { writeUInt(v ? 1 : 0, 1); }
    void optionalU64(const std::optional<std::uint64_t>& v) { writeOptionalU64(v.has_value() ? *v : 0, v ? 1 : 0); }
    void raw(const std::uint8_t* data, std::size_t n) { writeBytes(data, n); }
    void words(const std::uint16_t* data, std::size_t n);
    void words(const std::uint32_t* data, std::size_t n);
    template <std::size_t N>
    void words(const std::array<std::uint16_t, N>& a) { words(a.data(), N); }
    template <std::size_t N>
    void words(const std::array<std::uint32_t, N>& a) { words(a.data(), N); }

    static constexpr bool kReading = false;

    std::uint8_t error() const { return error_; }
    bool ok() const { return error_ == kWriterOk; }
    bool badFlag() const { return badFlag_; }
    void clearBadFlag() { badFlag_ = false; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t capacity() const { return bytes_.capacity(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    // Appends n bytes and answers where they start, or null on failure.
    std::uint8_t* grow(std::size_t n);

    std::vector<std::uint8_t> bytes_;
    std::size_t cap_;
    std::uint8_t error_ = kWriterOk;
    bool badFlag_ = false;
};

class StateReader {
public:
    StateReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Field operations shared with StateWriter. After the first failure
    // every read fails and leaves its target as it was.
    void u8(std::uint8_t& v) { v = static_cast<std::uint8_t>(load(1, v)); }
    void u16(std::uint16_t& v) { v = static_cast<std::uint16_t>(load(2, v)); }
    void u32(std::uint32_t& v) { v = static_cast<std::uint32_t>(load(4, v)); }
    void u64(std::uint64_t& v) { v = load(8, v); }
    void i16(std::int16_t& v) {
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(load(2, static_cast<std::uint16_t>(v))));
    }
    void i64(std::int64_t& v) { v = static_cast<std::int64_t>(load(8, static_cast<std::uint64_t>(v))); }
    void flag(std::uint8_t& v);
    void flag(bool& v);
    void optionalU64(std::optional<std::uint64_t>& v);
    void raw(std::uint8_t* data, std::size_t n);
    void words(std::uint16_t* data, std::size_t n);
    void words(std::uint32_t* data, std::size_t n);
    template <std::size_t N>
    void words(std::array<std::uint16_t, N>& a) { words(a.data(), N); }
    template <std::size_t N>
    void words(std::array<std::uint32_t, N>& a) { words(a.data(), N); }

    // The documented reads.
    std::optional<bool> readBool();
    // The presence byte and, when it is 1, the value; empty on failure.
    std::optional<std::optional<std::uint64_t>> readOptionalU64();

    static constexpr bool kReading = true;

    std::uint8_t error() const { return error_; }
    bool ok() const { return error_ == kReaderOk; }
    std::size_t position() const { return position_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - position_; }

private:
    // Takes n bytes (little-endian) or fails with the old value kept.
    std::uint64_t load(unsigned n, std::uint64_t old);
    const std::uint8_t* take(std::size_t n);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::uint8_t error_ = kReaderOk;
};

}  // namespace qira::state
