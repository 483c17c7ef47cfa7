#include "MemoryMediaHost.h"

#include <algorithm>
#include <cstring>

namespace qira::test {

using qira::state::CpuTimeSample;
using qira::state::PathKind;
using qira::state::Sha256Digest;
using qira::state::Sha256Result;

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void compress(std::uint32_t (&h)[8], const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = (static_cast<std::uint32_t>(block[4 * i]) << 24) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 16) |
               (static_cast<std::uint32_t>(block[4 * i + 2]) << 8) | block[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                 kRoundConstants[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

}  // namespace

Sha256Digest referenceSha256(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::size_t at = 0;
    for (; size - at >= 64; at += 64) {
        compress(h, data + at);
    }
    std::uint8_t tail[128] = {};
    const std::size_t rest = size - at;
    if (rest > 0) {
        std::memcpy(tail, data + at, rest);
    }
    tail[rest] = 0x80;
    const std::size_t blocks = rest + 9 > 64 ? 2 : 1;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
    for (int i = 0; i < 8; ++i) {
        tail[blocks * 64 - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        compress(h, tail + 64 * b);
    }
    Sha256Digest digest{};
    for (int i = 0; i < 32; ++i) {
        digest[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

Sha256Digest referenceSha256(const std::vector<std::uint8_t>& data) {
    return referenceSha256(data.data(), data.size());
}

MemoryMediaHost::OpenResult MemoryMediaHost::openForReading(const std::wstring& path) {
    const auto found = files.find(path);
    if (found == files.end()) {
        return {};
    }
    ++openCount;
    const std::uintptr_t id = next_++;
    open_[id] = Open{&found->second, 0, 0};
    return {true, id};
}

MemoryMediaHost::SizeResult MemoryMediaHost::fileSize(std::uintptr_t file) {
    Open& handle = open_.at(file);
    if (sizeFails) {
        return {};
    }
    const std::int64_t size = static_cast<std::int64_t>(handle.bytes->size());
    if (handle.sizeQueries++ == 0) {
        return {true, reportedSize.value_or(size)};
    }
    return {true, reportedSize.value_or(size) + sizeDeltaAfterRead};
}

MemoryMediaHost::ReadResult MemoryMediaHost::readFile(std::uintptr_t file, std::uint8_t* buffer, std::uint32_t count) {
    readRequests.push_back(count);
    if (readFails) {
        return {};
    }
    Open& handle = open_.at(file);
    if (readAnswer) {
        return {true, *readAnswer};
    }
    const std::size_t left = handle.bytes->size() - handle.position;
    const std::uint32_t got = static_cast<std::uint32_t>(std::min<std::size_t>(left, count));
    std::memcpy(buffer, handle.bytes->data() + handle.position, got);
    handle.position += got;
    return {true, got};
}

void MemoryMediaHost::closeFile(std::uintptr_t file) {
    ++closeCount;
    open_.erase(file);
}

PathKind MemoryMediaHost::probePath(const std::wstring& path) {
    if (uninspectable.count(path) != 0) {
        return PathKind::Unreadable;
    }
    if (folders.count(path) != 0) {
        return PathKind::Directory;
    }
    return files.count(path) != 0 ? PathKind::File : PathKind::Absent;
}

Sha256Result MemoryMediaHost::sha256(const std::uint8_t* data, std::uint64_t size) {
    Sha256Result result;
    const int call = hashCalls++;
    if (hashFailFrom && call >= *hashFailFrom) {
        result.error = 3;
        result.message = L"Windows SHA-256 hashing failed.";
        return result;
    }
    result.digest = referenceSha256(data, static_cast<std::size_t>(size));
    result.ok = true;
    return result;
}

CpuTimeSample MemoryMediaHost::sampleThreadCpuTime() {
    if (clock) {
        return clock();
    }
    return {++ticks_, true};
}

}  // namespace qira::test
