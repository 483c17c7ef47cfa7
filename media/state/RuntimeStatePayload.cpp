/*
 * Turns a machine snapshot into the runtime-state payload and back. Both directions run the same
 * transferSections template, with StateWriter or StateReader as the Io type, so the sections are
 * read in exactly the order they are written. Encoding checks the snapshot's consistency first,
 * then writes the eight-byte frame (magic, version, zero word) and the sections. Decoding checks
 * the frame, fills a fresh snapshot, requires every byte to be consumed and then checks
 * consistency. Failures come back as payload codes, which runtimeStatePayloadMessage turns into
 * English.
 */
#include "media/state/RuntimeStatePayload.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "media/state/SectionCodecs.h"

namespace qira::state {

namespace {

// Compared with memcmp against the first four bytes before anything else is parsed, so a wrong tag
// gives kPayloadBadMagic rather than a version or size error.
constexpr std::uint8_t kMagic[4] = {'Q', 'I', 'M', 'S'};
// A payload without options, samples or events.
constexpr std::size_t kFixedPayloadBytes = 912'543;

// Only the branch for the Io's direction is instantiated, so encoding a const snapshot never
// instantiates a decoder, which needs a writable record.
template <class Io, class Record, class Encode, class Decode>
SectionStatus section(Io& io, Record& record, Encode encode, Decode decode) {
    if constexpr (Io::kReading) {
        return decode(io, record);
    } else {
        return encode(io, record);
    }
}

// The eleven sections in wire order, for either direction.
template <class Io, class Snapshot>
SectionStatus transferSections(Io& io, Snapshot& s) {
    // Each step runs only while the earlier ones returned Ok, so the first failing section's
    // status becomes the result and later sections are not touched. The bus and video records are
    // reached through pointers that must already be set; the decoder allocates them before calling
    // this.
    SectionStatus status = section(io, *s.bus, encodeBusSection, decodeBusSection);
    if (status == SectionStatus::Ok) status = section(io, *s.video, encodeVideoSection, decodeVideoSection);
    if (status == SectionStatus::Ok) status = section(io, s.soundBus, encodeSoundBusSection, decodeSoundBusSection);
    if (status == SectionStatus::Ok) status = section(io, s.um6619, encodeUm6619Section, decodeUm6619Section);
    if (status == SectionStatus::Ok) status = section(io, s.audio, encodeAudioSection, decodeAudioSection);
    if (status == SectionStatus::Ok) status = section(io, s.soundCpu, encode65C02Section, decode65C02Section);
    if (status == SectionStatus::Ok) status = section(io, s.events, encodePendingEventList, decodePendingEventList);
    if (status == SectionStatus::Ok) {
        status = section(io, s.videoTiming, encodeVideoTimingSection, decodeVideoTimingSection);
    }
    if (status == SectionStatus::Ok) status = section(io, s.cpu, encode68000Section, decode68000Section);
    if (status == SectionStatus::Ok) {
        status = section(io, s.interruptMask, encodeInterruptMaskSection, decodeInterruptMaskSection);
    }
    if (status == SectionStatus::Ok) {
        status = section(io, s.scheduler, encodeSchedulerSection, decodeSchedulerSection);
    }
    return status;
}

RuntimeStateBytes failure(std::uint8_t code) {
    RuntimeStateBytes result;
    result.code = code;
    return result;
}

}  // namespace

RuntimeStateBytes encodeRuntimeStatePayload(const MachineSnapshot& snapshot) {
    // Checked before any byte is written, so an inconsistent snapshot yields kPayloadInconsistent
    // and no partial payload.
    if (!checkSnapshotConsistency(snapshot)) return failure(kPayloadInconsistent);
    try {
        // The reserve below counts two bytes per audio sample and 28 per pending event (8 + 8 + 4
        // + 8). With 100 samples and 2 events it asks for 912,543 + 64 + 200 + 56 = 912,863 bytes,
        // or the cap if that is smaller.
        StateWriter writer(kRuntimeStatePayloadCap);
        // Room for the whole payload at once: its fixed part, the samples
        // and the events, and the few optional values.
        writer.reserve(std::min<std::size_t>(kRuntimeStatePayloadCap, kFixedPayloadBytes + 64 +
                                                                          2 * snapshot.audio.samples.size() +
                                                                          28 * snapshot.events.entries.size()));
        // The eight-byte frame: magic, payload version and a reserved word that the decoder
        // requires to be zero.
        writer.writeBytes(kMagic, sizeof kMagic);
        writer.u16(snapshot.version);
        writer.u16(0);
        if (!writer.ok()) return failure(kPayloadMalformed);
        const SectionStatus status = transferSections(writer, snapshot);
        if (status != SectionStatus::Ok) return failure(payloadCodeOf(status));
        // A writer failure that no section reported through its status is still caught here and
        // becomes kPayloadMalformed.
        if (!writer.ok()) return failure(kPayloadMalformed);
        RuntimeStateBytes result;
        result.bytes = std::move(writer.bytes());
        result.hasBytes = true;
        return result;
    } catch (const std::bad_alloc&) {
        return failure(kPayloadNoMemory);
    }
}

DecodedRuntimeState decodeRuntimeStatePayload(const std::uint8_t* bytes, std::size_t size) {
    DecodedRuntimeState result;
    // A null buffer, fewer than four bytes or more than the cap is malformed before the magic is
    // examined.
    if (bytes == nullptr || size < 4 || size > kRuntimeStatePayloadCap) {
        result.code = kPayloadMalformed;
        return result;
    }
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        result.code = kPayloadBadMagic;
        return result;
    }
    // Checked after the magic, so a 4 to 7 byte buffer with the right tag is kPayloadMalformed,
    // while one with a wrong tag is kPayloadBadMagic.
    if (size < kRuntimeStatePayloadFrameBytes) {
        result.code = kPayloadMalformed;
        return result;
    }
    StateReader reader(bytes, size);
    std::uint8_t magic[4];
    std::uint16_t version = 0;
    std::uint16_t reserved = 0;
    // The size check above guarantees these eight bytes, so the reader's status is not consulted
    // before version and reserved are used.
    reader.raw(magic, sizeof magic);
    reader.u16(version);
    reader.u16(reserved);
    if (version != kRuntimeStatePayloadVersion) {
        result.code = kPayloadBadVersion;
        return result;
    }
    if (reserved != 0) {
        result.code = kPayloadBadReserved;
        return result;
    }
    try {
        auto snapshot = std::make_unique<MachineSnapshot>();
        // The bus and video records live behind pointers, and transferSections dereferences them,
        // so they are allocated first.
        initMachineSnapshot(*snapshot);
        if (!newSystemBusSnapshot(snapshot->bus) || !newVideoOutputSnapshot(snapshot->video)) {
            result.code = kPayloadNoMemory;
            return result;
        }
        const SectionStatus status = transferSections(reader, *snapshot);
        if (status != SectionStatus::Ok) {
            result.code = payloadCodeOf(status);
            return result;
        }
        // Bytes left over after the scheduler section fail the decode, just as a short buffer
        // does.
        if (!reader.ok() || reader.position() != size) {
            result.code = kPayloadMalformed;
            return result;
        }
        // Consistency across the whole snapshot is checked last, after every section has been
        // read.
        if (!checkSnapshotConsistency(*snapshot)) {
            result.code = kPayloadInconsistent;
            return result;
        }
        result.snapshot = std::move(snapshot);
        return result;
    } catch (const std::bad_alloc&) {
        // No partly filled snapshot is returned on failure.
        result.snapshot.reset();
        result.code = kPayloadNoMemory;
        return result;
    }
}

std::wstring runtimeStatePayloadMessage(std::uint8_t code) {
    switch (code) {
        case kPayloadOk: return L"";
        case kPayloadMalformed: return L"The runtime-state payload is malformed or cut short.";
        case kPayloadNoMemory: return L"Memory ran out while coding the runtime state.";
        case kPayloadBadMagic: return L"The runtime-state payload is not recognized.";
        case kPayloadBadVersion: return L"The runtime-state payload or one of its sections has an unsupported version.";
        case kPayloadBadReserved: return L"The runtime-state payload uses a reserved field.";
        // kPayloadInconsistent and any unknown code share this text.
        default: return L"The runtime-state payload is inconsistent.";
    }
}

}  // namespace qira::state
