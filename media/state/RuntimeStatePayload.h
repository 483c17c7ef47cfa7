#pragma once
// The runtime-state payload: "QIMS", the payload version, a reserved word,
// then the eleven sections of a machine snapshot in their fixed order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/state/MachineSnapshot.h"

namespace qira::state {

// Bytes or a failure with its code and English message. Also the form in
// which the file writer and reader pass file images and payloads.
struct RuntimeStateBytes {
    std::vector<std::uint8_t> bytes;
    bool hasBytes = false;
    std::uint8_t code = 0;
    std::wstring message;
};

struct DecodedRuntimeState {
    MachineSnapshotPointer snapshot;  // none on failure
    std::uint8_t code = 0;
};

// Payload codes. The encoder uses 0, 1, 2, 4 and 6; the decoder all of them.
enum PayloadCode : std::uint8_t {
    kPayloadOk = 0,
    kPayloadMalformed = 1,  // encoder: a write failed
    kPayloadNoMemory = 2,
    kPayloadBadMagic = 3,
    kPayloadBadVersion = 4,
    kPayloadBadReserved = 5,
    kPayloadInconsistent = 6,
};

inline constexpr std::uint16_t kRuntimeStatePayloadVersion = 1;
inline constexpr std::size_t kRuntimeStatePayloadFrameBytes = 8;

RuntimeStateBytes encodeRuntimeStatePayload(const MachineSnapshot& snapshot);
DecodedRuntimeState decodeRuntimeStatePayload(const std::uint8_t* bytes, std::size_t size);

// What a payload code means, in English.
std::wstring runtimeStatePayloadMessage(std::uint8_t code);

}  // namespace qira::state
