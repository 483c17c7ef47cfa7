#pragma once
// What the fuzz targets share: an in-memory media host with a fast digest,
// the repair of what a random mutation never gets right (a ZIP member's
// CRC-32 and its local header, a runtime-state file's digest), the busy
// test machine, the reference capture behind the compact state form, and
// the checks a decoded state goes through (validate, restore into a
// cold-booted machine, run frames, capture again).
//
// A finding is a sanitizer report, a crash or hang, or a broken promise of
// the code under test; the last ones stop the program through
// fuzzExpect().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BusyMachine.h"
#include "MemoryMediaHost.h"
#include "machine/MachineSession.h"
#include "media/BinaryFile.h"

namespace qira::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Stops the program with the condition's text when it does not hold.
void fuzzExpect(bool condition, const char* what);

// A media host over files in memory whose digest is a fast 256-bit mixing
// hash instead of SHA-256: the code under test only compares digests, and a
// full SHA-256 of every mutated megabyte would slow the search a hundredfold.
class FuzzMediaHost : public test::MemoryMediaHost {
public:
    state::Sha256Result sha256(const std::uint8_t* data, std::uint64_t size) override;
};

state::Sha256Digest fastDigest(const std::uint8_t* data, std::size_t size);

// Rewrites every central entry's CRC-32 and uncompressed size to what its
// member data really produces (when it can be inflated at all), and its
// local header's method, flags, CRC-32 and sizes to the central ones. Bytes
// it cannot make sense of are left as they are.
void repairZip(Bytes& archive);

// Little-endian stores and loads in a byte vector (the caller checks the range).
void storeLittle(std::uint8_t* at, std::uint64_t value, unsigned bytes);
std::uint64_t loadLittle(const std::uint8_t* at, unsigned bytes);

// The busy test machine of the state tests.
using test::BusyImages;
using test::bootBusySession;
using test::busyImages;

// Runs up to `frames` frames; false at the first fault or a frame that
// does not end.
bool runFrames(session::MachineSession& session, int frames);

// A capture of the busy machine after some frames: the payload, the game
// identity the state file names, and the file image.
struct StateReference {
    Bytes payload;
    state::GameId game{};
    Bytes file;
};
const StateReference& stateReference();

// The compact form of a payload leaves out its large unchecked blocks (the
// sound, work and cartridge RAM, the VRAM and the two pictures), 909,312
// of its bytes; expanding takes them from the reference capture.
Bytes compactPayload(const Bytes& payload);
Bytes expandCompactPayload(const std::uint8_t* data, std::size_t size, const Bytes& reference);

// Sets the digest field of a runtime-state file image to the one the
// reader computes (with the fast digest of FuzzMediaHost).
void repairStateFileDigest(Bytes& file);

// Decodes a payload; when it decodes, validates it against a cold-booted
// busy machine and restores it there, runs a few frames, and captures and
// encodes the machine again. Checks what each step promises.
void exercisePayload(const std::uint8_t* data, std::size_t size);

}  // namespace qira::fuzz
