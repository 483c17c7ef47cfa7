#pragma once
// The frame composer builds each picture line by line: before every UM6618
// register write the lines the beam has passed are rendered with the
// register values still in force, so a change takes effect from the line the
// beam has reached. FrameBufferSet holds the pictures and the renderer's
// side buffer; VideoOutput is the session's side of it (the latched
// descriptor and the video-output-invalid flag).

#include <array>
#include <cstdint>
#include <memory>

#include "machine/video/PresentationDescriptor.h"
#include "machine/video/Um6618Renderer.h"

namespace qira::hardware {

struct Um6618Registers;
struct Um6618Timing;

using FramePixels = std::array<std::uint32_t, kFramePixels>;
using DisplayRect = std::array<std::uint16_t, 4>;  // x0, x1, y0, y1
inline constexpr DisplayRect kWholePicture{0, 320, 0, 240};

struct FrameBufferSet {
    FramePixels composingFrame;
    FramePixels lastCompletedFrame;  // the last picture finished by endFrame
    FramePixels renderTarget;        // where the renderer draws before lines are copied
    std::uint8_t* sideBuffer = nullptr;  // kSideBufferBytes
};

struct FrameBufferSetDeleter {
    void operator()(FrameBufferSet* set) const noexcept;  // frees the side buffer, then the block
};
using FrameBufferSetPointer = std::unique_ptr<FrameBufferSet, FrameBufferSetDeleter>;

// Three opaque black pictures and a zeroed side buffer. The pointer is empty
// when the block cannot be allocated; its side buffer is null when that
// allocation fails.
FrameBufferSetPointer allocateFrameBufferSet();
void freeFrameBufferSet(FrameBufferSetPointer& owner);

inline constexpr std::uint8_t kComposeOk = 0;
inline constexpr std::uint8_t kComposeNoBuffers = 1;
inline constexpr std::uint8_t kComposeBadRect = 2;
inline constexpr std::uint8_t kComposeNotOpen = 3;
inline constexpr std::uint8_t kComposeRenderFailed = 4;

struct ComposeResult {
    std::uint8_t code = 0;
    std::uint64_t rendererResult = 0;
    std::uint16_t firstLine = 0;
    std::uint16_t endLine = 0;
    std::uint8_t done = 0;
};

// The composer's frame state as a saved machine state carries it.
struct FrameComposerState {
    DisplayRect displayRect = kWholePicture;
    DisplayRect previousRect = kWholePicture;
    std::uint64_t frameNumber = 0;
    std::uint64_t previousFrameNumber = 0;
    std::uint16_t lineReached = 0;
    std::uint32_t featureFlags = 0;
    std::uint32_t previousFeatureFlags = 0;
    std::uint8_t frameOpen = 0;
    std::uint8_t renderOk = 0;
    std::uint8_t frameCompleted = 0;
};

class FrameComposer : public FrameComposerState {
public:
    FrameBufferSetPointer buffers;
    std::uint8_t linesComposed = 0;
    std::uint8_t lastFrameComposed = 0;

    bool hasBuffers() const { return buffers != nullptr && buffers->sideBuffer != nullptr; }

    // The session's reset: the pictures opaque black, both rectangles the
    // whole picture, every other field 0. Keeps the buffers.
    void reset();

    ComposeResult beginFrame(std::uint64_t number, const PresentationDescriptor& descriptor);
    // Brings the composing frame up to line n (exclusive). Sets linesComposed
    // when lines were added.
    ComposeResult renderToLine(std::uint16_t n, const PresentationDescriptor& descriptor);
    ComposeResult endFrame(std::uint64_t number, const PresentationDescriptor& descriptor);
};

// The video section of a saved machine state.
// (The render target, linesComposed and lastFrameComposed are not saved.)
struct VideoOutputSnapshot : FrameComposerState {
    std::uint16_t version = 1;
    FramePixels composingFrame;
    FramePixels lastCompletedFrame;
};

// Fills the snapshot from the composer; false without frame buffers.
bool captureVideoOutputSnapshot(const FrameComposer& composer, VideoOutputSnapshot& snapshot);
bool checkVideoOutputSnapshot(const VideoOutputSnapshot& snapshot);
// Fails without frame buffers or when the check fails; nothing changes then.
bool restoreVideoOutputSnapshot(FrameComposer& composer, const VideoOutputSnapshot& snapshot);

// The session's picture state: the composer, the descriptor latched when the
// last frame completed, and the flag that tells the shell the composed
// picture cannot be trusted (it then renders the latched state itself).
struct VideoOutput {
    FrameComposer composer;
    PresentationDescriptor latchedDescriptor{};
    bool latched = false;
    bool invalid = false;

    // The session's reset; the flag is set when the buffers are missing.
    void reset();
    // Before a register write: composes the lines the beam has passed, or
    // ends the frame once the beam is past the display window.
    void beforeRegisterWrite(const Um6618Registers& chip, const Um6618Timing& timing);
    // At a display start: ends the open frame and opens the next one.
    void onDisplayStart(const Um6618Registers& chip, const Um6618Timing& timing);
    // The frame end deferred from the display end line to the instruction boundary.
    void endDeferredFrame(std::uint64_t frameNumber, const Um6618Registers& chip, const Um6618Timing& timing);

private:
    void finishFrame(std::uint64_t frameNumber, const PresentationDescriptor& descriptor, bool clearsInvalid);
};

}  // namespace qira::hardware
