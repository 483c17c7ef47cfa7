#pragma once
// Drains an emulated audio stream in one take: the stream's ring never
// holds more than what it says is queued, so a single call empties it, and
// a stream that kept answering frames cannot hold a test in a loop.

#include <cstdint>
#include <vector>

#include "machine/sound/AudioSampleStream.h"

namespace qira::test {

// Appends every queued stereo frame to `audio` (interleaved, oldest first);
// answers the frames taken.
inline std::uint64_t appendQueuedAudio(hardware::AudioSampleStream& stream, std::vector<std::int16_t>& audio) {
    const std::size_t at = audio.size();
    const std::uint64_t queued = stream.queued();
    audio.resize(at + 2 * queued);
    const std::uint64_t frames = stream.take(audio.data() + at, queued);
    audio.resize(at + 2 * frames);
    return frames;
}

}  // namespace qira::test
