// The runtime-state payload in its compact form: the large blocks that no
// check reads (the RAMs, the VRAM and the two pictures) are taken from a
// reference capture, so that every mutation lands on a field that is
// checked. The expanded payload goes through decode, validation and restore
// into a cold-booted machine, a few frames and a new capture.

#include <cstdint>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qira::fuzz::stateReference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    const fuzz::Bytes payload = fuzz::expandCompactPayload(data, size, fuzz::stateReference().payload);
    fuzz::exercisePayload(payload.data(), payload.size());
    return 0;
}
