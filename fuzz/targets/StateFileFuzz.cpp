// The runtime-state file as load state reads it: the bounded read, the
// header checks and the digest, then the payload through decode, validation
// and restore into a cold-booted machine, a few frames and a new capture.
// The digest is repaired first (no mutation could match it); the game the
// file must name is the reference capture's.

#include <cstdint>

#include "FuzzSupport.h"
#include "media/state/RuntimeStateFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qira::fuzz::stateReference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qira;
    const fuzz::StateReference& reference = fuzz::stateReference();
    fuzz::Bytes file(data, data + size);
    fuzz::repairStateFileDigest(file);

    fuzz::FuzzMediaHost host;
    const std::wstring path = L"C:\\zorv\\save\\state.0.rts";
    host.files[path] = file;
    const state::RuntimeStateBytes checked = state::readRuntimeStateFile(host, path, reference.game);
    fuzz::fuzzExpect(host.openCount == host.closeCount, "a file stayed open");
    if (!checked.hasBytes) {
        fuzz::fuzzExpect(checked.code >= state::kStateFilePayloadSize && checked.code <= state::kStateFileReadFailed &&
                             !checked.message.empty() && checked.bytes.empty(),
                         "a refused state file is not a clean failure");
        return 0;
    }
    fuzz::fuzzExpect(checked.code == 0 && checked.bytes.size() + state::kRuntimeStateHeaderBytes == size,
                     "an accepted state file has a payload of another size");
    fuzz::exercisePayload(checked.bytes.data(), checked.bytes.size());
    return 0;
}
