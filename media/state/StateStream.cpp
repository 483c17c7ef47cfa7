#include "media/state/StateStream.h"

#include "media/Bytes.h"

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
    storeLittleEndian(out, value, n);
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
    for (std::size_t i = 0; i < n; ++i) storeLittleEndian(out + 2 * i, data[i], 2);
}

void StateWriter::words(const std::uint32_t* data, std::size_t n) {
    if (n > cap_ / 4) {
        reserve(cap_ + 1 - bytes_.size());
        return;
    }
    std::uint8_t* out = grow(4 * n);
    if (out == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) storeLittleEndian(out + 4 * i, data[i], 4);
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
    return loadLittleEndian(in, n);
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
    return std::optional<std::uint64_t>{loadLe64(in)};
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
    for (std::size_t i = 0; i < n; ++i) data[i] = loadLe16(in + 2 * i);
}

void StateReader::words(std::uint32_t* data, std::size_t n) {
    if (n > size_ / 4) {
        take(size_ + 1 - position_);
        return;
    }
    const std::uint8_t* in = take(4 * n);
    if (in == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) data[i] = loadLe32(in + 4 * i);
}

}  // namespace qira::state
