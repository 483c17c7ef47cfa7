#pragma once
// Whole-machine tests: sessions booted from assembled images, run frame by
// frame through runFrame, with their pictures and sound kept as hashes and,
// when a hash changes, as files for a person to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../session/SessionHelpers.h"
#include "../sound/QueuedAudio.h"
#include "machine/video/Um6618Renderer.h"
#include "support/OutputFiles.h"

namespace qira::test {

using Picture = std::span<const std::uint32_t>;

// The picture the frame composer finished last; empty when the last frame
// was not composed line by line (no register write during its display).
inline Picture composedPicture(const session::MachineSession& machine) {
    const hardware::FrameComposer& composer = machine.video.composer;
    if (!composer.buffers || composer.lastFrameComposed == 0 || machine.video.invalid) return {};
    return Picture(composer.buffers->lastCompletedFrame);
}

inline std::uint64_t pictureHash(Picture picture) {
    RunHash hash;
    hash.add(picture);
    return hash.value();
}

// Writes the picture as a PPM file in the test output folder; answers the
// path for the failure message.
inline std::string keepPicture(const std::string& name, Picture picture) {
    const std::string path = testOutputPath(name + ".ppm");
    return writePpmFile(path, picture, hardware::kFrameWidth, hardware::kFrameHeight) ? path
                                                                                        : "(could not write " + path + ")";
}

// Runs one frame; a frame that does not complete fails the test.
inline void runCompletedFrame(session::MachineSession& machine) {
    session::FrameResult result;
    session::runFrame(result, machine);
    ASSERT_EQ(result.outcome, session::kFrameCompleted)
        << "session fault " << int{result.last.sessionFault} << " at pc 0x" << std::hex << result.last.pc;
}

// The big-endian long at a work RAM offset (the test programs' counters).
inline std::uint32_t workRamLong(const session::MachineSession& machine, std::size_t offset) {
    const auto& ram = machine.bus.workRam;
    return std::uint32_t{ram[offset]} << 24 | std::uint32_t{ram[offset + 1]} << 16 |
           std::uint32_t{ram[offset + 2]} << 8 | ram[offset + 3];
}

// Moves everything queued in the session's audio ring to the end of `audio`.
inline void drainAudio(session::MachineSession& machine, std::vector<std::int16_t>& audio) {
    appendQueuedAudio(machine.audio, audio);
}

}  // namespace qira::test
