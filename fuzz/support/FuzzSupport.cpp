#include "FuzzSupport.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/state/MachineSnapshot.h"
#include "media/state/RuntimeStateFile.h"
#include "media/state/RuntimeStatePayload.h"

namespace qira::fuzz {

void fuzzExpect(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz finding: %s\n", what);
        std::abort();
    }
}

void storeLittle(std::uint8_t* at, std::uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t loadLittle(const std::uint8_t* at, unsigned bytes) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    return value;
}

state::Sha256Digest fastDigest(const std::uint8_t* data, std::size_t size) {
    std::uint64_t lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                              0x082EFA98EC4E6C89ull};
    auto mix = [](std::uint64_t& lane, std::uint64_t value) {
        lane = (lane ^ value) * 0x9E3779B97F4A7C15ull;
        lane ^= lane >> 29;
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        mix(lanes[(at / 8) & 3], word);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; at + i < size; ++i) tail |= std::uint64_t{data[at + i]} << (8 * i);
    mix(lanes[0], tail);
    mix(lanes[1], size);
    state::Sha256Digest digest{};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) mix(lanes[i], lanes[(i + 1) & 3]);
    }
    for (int i = 0; i < 4; ++i) storeLittle(digest.data() + 8 * i, lanes[i], 8);
    return digest;
}

state::Sha256Result FuzzMediaHost::sha256(const std::uint8_t* data, std::uint64_t size) {
    ++hashCalls;
    state::Sha256Result result;
    result.digest = fastDigest(data, static_cast<std::size_t>(size));
    result.ok = true;
    return result;
}

namespace {

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint64_t kRepairOutputLimit = 8u << 20;

bool signatureAt(const Bytes& b, std::size_t at, std::uint32_t signature) {
    return at + 4 <= b.size() && loadLittle(b.data() + at, 4) == signature;
}

// What a member's data really produces: its CRC-32 and size, inflating at
// most kRepairOutputLimit bytes.
struct Produced {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

Produced produce(const std::uint8_t* data, std::size_t size, bool deflated) {
    Produced out;
    out.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    if (!deflated) {
        out.crc = static_cast<std::uint32_t>(crc32(out.crc, data, static_cast<uInt>(size)));
        out.size = size;
        return out;
    }
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return out;
    static std::uint8_t scratch[65536];
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    while (out.size < kRepairOutputLimit) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int status = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = sizeof scratch - z.avail_out;
        out.crc = static_cast<std::uint32_t>(crc32(out.crc, scratch, static_cast<uInt>(made)));
        out.size += made;
        if (status != Z_OK || made == 0) break;
    }
    inflateEnd(&z);
    return out;
}

}  // namespace

void repairZip(Bytes& b) {
    if (b.size() < kEndSize) return;
    const std::size_t lowest = b.size() - kEndSize > 0xFFFF ? b.size() - kEndSize - 0xFFFF : 0;
    std::size_t end = b.size() - kEndSize;
    while (!signatureAt(b, end, 0x06054B50)) {
        if (end == lowest) return;
        --end;
    }
    const std::size_t count = loadLittle(b.data() + end + 10, 2);
    std::size_t at = loadLittle(b.data() + end + 16, 4);
    for (std::size_t i = 0; i < count; ++i) {
        if (at > b.size() || b.size() - at < kCentralSize || !signatureAt(b, at, 0x02014B50)) return;
        std::uint8_t* central = b.data() + at;
        const std::size_t nameLength = loadLittle(central + 28, 2);
        const std::size_t next = at + kCentralSize + nameLength + loadLittle(central + 30, 2) + loadLittle(central + 32, 2);
        const std::size_t local = loadLittle(central + 42, 4);
        const std::uint16_t method = static_cast<std::uint16_t>(loadLittle(central + 10, 2));
        if (local <= b.size() && b.size() - local >= kLocalSize && signatureAt(b, local, 0x04034B50) &&
            (method == 0 || method == 8)) {
            std::uint8_t* header = b.data() + local;
            const std::size_t localName = loadLittle(header + 26, 2);
            const std::size_t dataStart = local + kLocalSize + localName + loadLittle(header + 28, 2);
            if (dataStart <= b.size()) {
                const std::size_t declared = loadLittle(central + 20, 4);
                const std::size_t available = std::min(declared, b.size() - dataStart);
                const Produced produced = produce(b.data() + dataStart, available, method == 8);
                storeLittle(central + 16, produced.crc, 4);
                if (method == 8) storeLittle(central + 24, std::min<std::uint64_t>(produced.size, 0xFFFFFFFF), 4);
                else storeLittle(central + 24, declared, 4);
            }
            // Version needed, flags, method, time, date, CRC-32 and sizes
            // are the central ones, and so is the name when it fits.
            std::memmove(header + 4, central + 6, 22);
            if (localName == nameLength && local + kLocalSize + nameLength <= b.size() &&
                at + kCentralSize + nameLength <= b.size()) {
                std::memmove(header + kLocalSize, central + kCentralSize, nameLength);
            }
        }
        at = next;
    }
}

bool runFrames(session::MachineSession& session, int frames) {
    for (int i = 0; i < frames; ++i) {
        session::FrameResult frame;
        session::runFrame(frame, session);
        // The shell drains the emulated audio after every frame.
        std::int16_t block[2 * 256];
        while (session.audio.take(block, 256) != 0) {
        }
        if (frame.outcome != session::kFrameCompleted) return false;
    }
    return true;
}

namespace {

Bytes captureAndEncode(const session::MachineSession& session, std::uint8_t* captureCode) {
    state::MachineSnapshot snapshot;
    state::initMachineSnapshot(snapshot);
    const std::uint8_t code = state::captureSnapshot(session, snapshot);
    if (captureCode != nullptr) *captureCode = code;
    if (code != state::kCaptured) return {};
    state::RuntimeStateBytes encoded = state::encodeRuntimeStatePayload(snapshot);
    fuzzExpect(encoded.code == 0, "a captured snapshot failed to encode");
    return std::move(encoded.bytes);
}

// Where the large unchecked blocks stand in every payload: after the frame
// and the memory section's version, the sound, work and cartridge RAM; the
// VRAM at the end of the UM6618 block; the two pictures after the video
// section's version.
struct Block {
    std::size_t offset;
    std::size_t size;
};
constexpr Block kBlocks[] = {{10, 163'840}, {165'086, 131'072}, {296'205, 614'400}};

}  // namespace

const StateReference& stateReference() {
    static const StateReference reference = [] {
        StateReference made;
        std::unique_ptr<session::MachineSession> machine = bootBusySession();
        fuzzExpect(machine != nullptr, "the busy machine does not boot");
        fuzzExpect(runFrames(*machine, 30), "the busy machine faults");
        made.payload = captureAndEncode(*machine, nullptr);
        fuzzExpect(!made.payload.empty(), "the busy machine cannot be captured");
        fuzzExpect(made.payload.size() > kBlocks[2].offset + kBlocks[2].size, "the payload layout changed");
        FuzzMediaHost host;
        made.game = fastDigest(busyImages().cartridge.data(), busyImages().cartridge.size());
        state::RuntimeStateBytes file = state::buildRuntimeStateFile(host, made.game, made.payload);
        fuzzExpect(file.hasBytes, "the reference file cannot be built");
        made.file = std::move(file.bytes);
        return made;
    }();
    return reference;
}

Bytes compactPayload(const Bytes& payload) {
    Bytes compact;
    std::size_t from = 0;
    for (const Block& block : kBlocks) {
        if (payload.size() < block.offset + block.size) break;
        compact.insert(compact.end(), payload.begin() + static_cast<std::ptrdiff_t>(from),
                       payload.begin() + static_cast<std::ptrdiff_t>(block.offset));
        from = block.offset + block.size;
    }
    compact.insert(compact.end(), payload.begin() + static_cast<std::ptrdiff_t>(from), payload.end());
    return compact;
}

Bytes expandCompactPayload(const std::uint8_t* data, std::size_t size, const Bytes& reference) {
    Bytes full;
    full.reserve(size + 909'312);
    std::size_t taken = 0;  // compact bytes used
    std::size_t fullAt = 0;
    for (const Block& block : kBlocks) {
        const std::size_t want = block.offset - fullAt;
        const std::size_t have = std::min(want, size - taken);
        full.insert(full.end(), data + taken, data + taken + have);
        taken += have;
        if (have < want) return full;
        full.insert(full.end(), reference.begin() + static_cast<std::ptrdiff_t>(block.offset),
                    reference.begin() + static_cast<std::ptrdiff_t>(block.offset + block.size));
        fullAt = block.offset + block.size;
    }
    full.insert(full.end(), data + taken, data + size);
    return full;
}

void repairStateFileDigest(Bytes& file) {
    if (file.size() < state::kRuntimeStateHeaderBytes) return;
    std::fill_n(file.begin() + state::kHeaderDigestOffset, 32, 0);
    const state::Sha256Digest digest = fastDigest(file.data(), file.size());
    std::copy(digest.begin(), digest.end(), file.begin() + state::kHeaderDigestOffset);
}

void exercisePayload(const std::uint8_t* data, std::size_t size) {
    state::DecodedRuntimeState decoded = state::decodeRuntimeStatePayload(data, size);
    if (decoded.code != state::kPayloadOk) {
        fuzzExpect(decoded.snapshot == nullptr, "a refused payload left a snapshot");
        return;
    }
    fuzzExpect(decoded.snapshot != nullptr, "a decoded payload has no snapshot");
    const state::MachineSnapshot& snapshot = *decoded.snapshot;

    // What the decoder accepts the encoder writes, and that decodes again.
    state::RuntimeStateBytes again = state::encodeRuntimeStatePayload(snapshot);
    fuzzExpect(again.code == 0, "a decoded snapshot does not encode");
    fuzzExpect(state::decodeRuntimeStatePayload(again.bytes.data(), again.bytes.size()).code == 0,
               "a re-encoded snapshot does not decode");

    std::unique_ptr<session::MachineSession> machine = bootBusySession();
    fuzzExpect(machine != nullptr, "the busy machine does not boot");
    const bool valid = state::validateSnapshot(*machine, snapshot);
    const std::uint8_t restored = state::restoreSnapshot(*machine, snapshot);
    if (!valid) {
        fuzzExpect(restored == state::kRestoreInvalid, "an invalid snapshot was not refused by the restore");
        return;
    }
    fuzzExpect(restored == state::kRestored, "a valid snapshot failed to restore");
    runFrames(*machine, 1);
    if (machine->stopped) return;
    std::uint8_t captured = 0;
    captureAndEncode(*machine, &captured);
    fuzzExpect(captured != state::kCaptureInvalid, "a restored machine's capture failed its own validation");
}

}  // namespace qira::fuzz
