#include "output/AudioRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qira::output {

// The ring holds host-order samples and the device blocks are little-endian:
// one copy serves both on the hosts that play sound.
static_assert(std::endian::native == std::endian::little);

std::uint32_t storeAudioFrames(std::int16_t* ring, std::uint32_t& ringWrite, std::uint32_t& ringQueued,
                               const std::int16_t* samples, std::uint32_t frames) {
    const std::uint32_t stored = std::min(frames, kAudioRingFrames - ringQueued);
    const std::uint32_t first = std::min(stored, kAudioRingFrames - ringWrite);
    std::memcpy(ring + ringWrite * kAudioChannels, samples, first * kAudioFrameBytes);
    std::memcpy(ring, samples + first * kAudioChannels, (stored - first) * kAudioFrameBytes);
    ringWrite = (ringWrite + stored) % kAudioRingFrames;
    ringQueued += stored;
    return stored;
}

void takeAudioBlock(const std::int16_t* ring, std::uint32_t& ringRead, std::uint32_t& ringQueued,
                    std::uint8_t* block) {
    const std::uint32_t first = std::min(kAudioBlockFrames, kAudioRingFrames - ringRead);
    std::memcpy(block, ring + ringRead * kAudioChannels, first * kAudioFrameBytes);
    std::memcpy(block + first * kAudioFrameBytes, ring, (kAudioBlockFrames - first) * kAudioFrameBytes);
    ringRead = (ringRead + kAudioBlockFrames) % kAudioRingFrames;
    ringQueued -= kAudioBlockFrames;
}

std::uint32_t findFreeAudioBuffer(const bool* inFlight, std::uint64_t& nextBuffer) {
    for (std::uint32_t k = 0; k < kAudioBufferCount; ++k) {
        const auto i = static_cast<std::uint32_t>((nextBuffer + k) % kAudioBufferCount);
        if (!inFlight[i]) {
            nextBuffer = (i + 1) % kAudioBufferCount;
            return i;
        }
    }
    return kNoAudioBuffer;
}

}  // namespace qira::output
