#include "media/state/StateStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace qira::state {

bool StateWriter::reserve(std::size_t n) {
    if (error_ != kWriterOk) return false;
    const std::size_t size = bytes_.size();
    if (n > cap_ - size) {
        error_ = kWriterCapExceeded;
        return false;
    }
    const std::size_t capacity = bytes_.capacity();
    if (size + n <= capacity) return true;
    const std::size_t half = capacity / 2;
    const std::size_t step = half >= 257 ? half : 256;
    const std::size_t room = cap_ > capacity ? cap_ - capacity : 0;
    const std::size_t target = std::max(size + n, capacity + std::min(room, step));
    try {
        bytes_.reserve(target);
    } catch (const std::bad_alloc&) {
        error_ = kWriterNoMemory;
        return false;
    } catch (const std::length_error&) {
        error_ = kWriterNoMemory;
        return false;
    }
    return true;
}

std::uint8_t* StateWriter::grow(std::size_t n) {
    if (!reserve(n)) return nullptr;
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);  // within the reserved capacity: cannot throw
    return bytes_.data() + at;
}

bool StateWriter::writeUInt(std::uint64_t value, unsigned n) {
    if (n == 0 || n > 8) return false;
    std::uint8_t* out = grow(n);
    if (out == nullptr) return false;
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
}

bool StateWriter::writeBytes(const void* data, std::size_t n) {
    if (n == 0) return error_ == kWriterOk;
    // A source inside the buffer moves when the buffer grows: keep its offset.
    const auto* source = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* begin = bytes_.data();
    const bool inside = begin != nullptr && source >= begin && source < begin + bytes_.size();
    const std::size_t offset = inside ? static_cast<std::size_t>(source - begin) : 0;
    std::uint8_t* out = grow(n);
    if (out == nullptr) return false;
    std::memmove(out, inside ? bytes_.data() + offset : source, n);
    return true;
}

bool StateWriter::writeOptionalU64(std::uint64_t value, std::uint8_t present) {
    if (present > 1) badFlag_ = true;
    if (!writeUInt(present, 1)) return false;
    return present == 1 ? writeUInt(value, 8) : true;
}

void StateWriter::words(const std::uint16_t* data, std::size_t n) {
    if (n > cap_ / 2) {
        reserve(cap_ + 1 - bytes_.size());  // sets the cap error
        return;
    }
    std::uint8_t* out = grow(2 * n);
    if (out == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(data[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(data[i] >> 8);
    }
}

void StateWriter::words(const std::uint32_t* data, std::size_t n) {
    if (n > cap_ / 4) {
        reserve(cap_ + 1 - bytes_.size());
        return;
    }
    std::uint8_t* out = grow(4 * n);
    if (out == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = data[i];
        out[4 * i] = static_cast<std::uint8_t>(v);
        out[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        out[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        out[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
    }
}

const std::uint8_t* StateReader::take(std::size_t n) {
    if (error_ != kReaderOk) return nullptr;
    if (n > size_ - position_) {
        error_ = kReaderPastEnd;
        return nullptr;
    }
    const std::uint8_t* at = data_ + position_;
    position_ += n;
    return at;
}

std::uint64_t StateReader::load(unsigned n, std::uint64_t old) {
    const std::uint8_t* in = take(n);
    if (in == nullptr) return old;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < n; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return value;
}

std::optional<bool> StateReader::readBool() {
    const std::uint8_t* in = take(1);
    if (in == nullptr) return std::nullopt;
    if (*in > 1) {
        error_ = kReaderBadBool;
        return std::nullopt;
    }
    return *in == 1;
}

std::optional<std::optional<std::uint64_t>> StateReader::readOptionalU64() {
    const std::optional<bool> present = readBool();
    if (!present) return std::nullopt;
    if (!*present) return std::optional<std::uint64_t>{};
    const std::uint8_t* in = take(8);
    if (in == nullptr) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < 8; ++i) value |= std::uint64_t{in[i]} << (8 * i);
    return std::optional<std::uint64_t>{value};
}

void StateReader::flag(std::uint8_t& v) {
    if (const std::optional<bool> b = readBool()) v = *b ? 1 : 0;
}

void StateReader::flag(bool& v) {
    if (const std::optional<bool> b = readBool()) v = *b;
}

void StateReader::optionalU64(std::optional<std::uint64_t>& v) {
    if (auto o = readOptionalU64()) v = *o;
}

void StateReader::raw(std::uint8_t* data, std::size_t n) {
    if (const std::uint8_t* in = take(n)) std::memcpy(data, in, n);
}

void StateReader::words(std::uint16_t* data, std::size_t n) {
    if (n > size_ / 2) {
        take(size_ + 1 - position_);  // past the end
        return;
    }
    const std::uint8_t* in = take(2 * n);
    if (in == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
    }
}

void StateReader::words(std::uint32_t* data, std::size_t n) {
    if (n > size_ / 4) {
        take(size_ + 1 - position_);
        return;
    }
    const std::uint8_t* in = take(4 * n);
    if (in == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = std::uint32_t{in[4 * i]} | (std::uint32_t{in[4 * i + 1]} << 8) |
                  (std::uint32_t{in[4 * i + 2]} << 16) | (std::uint32_t{in[4 * i + 3]} << 24);
    }
}

}  // namespace qira::state
