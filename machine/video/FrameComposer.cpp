/*
 * Composes each UM6618 picture in pieces. beginFrame opens a frame at the top of its display
 * window. renderToLine renders the rows the beam has passed into the render target and copies them
 * into the composing frame. endFrame renders the remaining rows and copies the result to the last
 * completed frame. VideoOutput drives these calls from register writes and display starts, and
 * sets its invalid flag whenever a step fails or the frame's window or number no longer match. The
 * capture, check and restore functions move the composer state and the two pictures to and from a
 * saved state.
 */
#include "machine/video/FrameComposer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "machine/video/Um6618Registers.h"
#include "machine/video/Um6618Timing.h"

namespace qira::hardware {

namespace {

// An empty rectangle (x0 == x1 or y0 == y1) passes; only the order of the edges and the frame
// bounds are checked.
bool rectValid(const DisplayRect& r) {
    return r[kWindowX0] <= r[kWindowX1] && r[kWindowX1] <= kFrameWidth && r[kWindowY0] <= r[kWindowY1] &&
           r[kWindowY1] <= kFrameHeight;
}

ComposeResult failure(std::uint8_t code, std::uint64_t rendererResult = 0) {
    ComposeResult result;
    result.code = code;
    result.rendererResult = rendererResult;
    return result;
}

}  // namespace

// delete[] on a null pointer does nothing, so a set whose side-buffer allocation failed is freed
// the same way.
void FrameBufferSetDeleter::operator()(FrameBufferSet* set) const noexcept {
    delete[] set->sideBuffer;
    delete set;
}

FrameBufferSetPointer allocateFrameBufferSet() {
    FrameBufferSetPointer set(new (std::nothrow) FrameBufferSet);
    if (set == nullptr) {
        return set;
    }
    set->composingFrame.fill(kOpaqueBlack);
    set->lastCompletedFrame.fill(kOpaqueBlack);
    set->renderTarget.fill(kOpaqueBlack);
    // If this allocation fails, the set is still returned with a null side buffer; hasBuffers then
    // answers false and every compose step fails with kComposeNoBuffers.
    set->sideBuffer = new (std::nothrow) std::uint8_t[kSideBufferBytes]();
    return set;
}

void freeFrameBufferSet(FrameBufferSetPointer& owner) { owner.reset(); }

void FrameComposer::reset() {
    if (buffers != nullptr) {
        buffers->composingFrame.fill(kOpaqueBlack);
        buffers->lastCompletedFrame.fill(kOpaqueBlack);
        buffers->renderTarget.fill(kOpaqueBlack);
    }
    // Only the FrameComposerState base is reset, so the buffers pointer is untouched.
    static_cast<FrameComposerState&>(*this) = FrameComposerState{};
    linesComposed = lastFrameComposed = 0;
}

ComposeResult FrameComposer::beginFrame(std::uint64_t number, const PresentationDescriptor& descriptor) {
    if (!hasBuffers()) {
        return failure(kComposeNoBuffers);
    }
    if (!rectValid(descriptor.displayWindow)) {
        return failure(kComposeBadRect);
    }
    displayRect = descriptor.displayWindow;
    frameNumber = number;
    // Rows start at the window's top edge. The composing frame is cleared by the first
    // renderToLine, not here, so a frame that renders no rows leaves it as it was.
    lineReached = displayRect[kWindowY0];
    featureFlags = 0;
    frameOpen = 1;
    renderOk = 1;
    linesComposed = 0;
    return {};
}

ComposeResult FrameComposer::renderToLine(std::uint16_t n, const PresentationDescriptor& descriptor) {
    if (!hasBuffers()) {
        return failure(kComposeNoBuffers);
    }
    ComposeResult result;
    result.firstLine = result.endLine = lineReached;
    // Rows already composed are not redone: a line at or above lineReached succeeds with an empty
    // range and never calls the renderer.
    if (lineReached >= n) {
        return result;
    }
    // The window must be the one the frame opened with, because the rows above lineReached were
    // composed against it.
    if (n > displayRect[kWindowY1] || descriptor.displayWindow != displayRect) {
        return failure(kComposeBadRect);
    }
    FrameBufferSet& set = *buffers;
    if (linesComposed == 0) {
        // Clears the previous frame's pixels so that rows outside the display window stay black.
        set.composingFrame.fill(kOpaqueBlack);
    }
    // The whole descriptor is rendered, limited to the new lines.
    PresentationDescriptor lines = descriptor;
    // For example, with lineReached 50 and n 101, rows 50 to 100 are rendered, and the copy below
    // starts 50 * kFrameWidth pixels in and covers 51 * kFrameWidth pixels.
    lines.displayWindow[kWindowY0] = lineReached;
    lines.displayWindow[kWindowY1] = n;
    result.rendererResult = renderUm6618WindowRows(lines, set.renderTarget.data(), kFramePixels, set.sideBuffer);
    if (renderCode(result.rendererResult) != 0) {
        // With renderOk cleared, endFrame refuses this frame and beforeRegisterWrite marks the
        // output invalid.
        renderOk = 0;
        return failure(kComposeRenderFailed, result.rendererResult);
    }
    const std::size_t first = std::size_t{lineReached} * kFrameWidth;
    const std::size_t count = static_cast<std::size_t>(n - lineReached) * kFrameWidth;
    std::memcpy(set.composingFrame.data() + first, set.renderTarget.data() + first, count * sizeof(std::uint32_t));
    result.endLine = n;
    lineReached = n;
    featureFlags |= renderFeatures(result.rendererResult);
    linesComposed = 1;
    return result;
}

ComposeResult FrameComposer::endFrame(std::uint64_t number, const PresentationDescriptor& descriptor) {
    if (!hasBuffers()) {
        return failure(kComposeNoBuffers);
    }
    if (frameOpen == 0 || renderOk == 0 || number != frameNumber || descriptor.displayWindow != displayRect) {
        return failure(kComposeNotOpen);
    }
    ComposeResult result;
    // With no rows composed, the frame closes without a picture: lastCompletedFrame keeps the
    // previous one and lastFrameComposed becomes 0.
    if (linesComposed != 0) {
        // The result of renderToLine is kept, so firstLine and endLine report the final rows
        // rendered.
        result = renderToLine(displayRect[kWindowY1], descriptor);
        if (result.code != 0) {
            return result;
        }
        buffers->lastCompletedFrame = buffers->composingFrame;
    }
    previousRect = displayRect;
    previousFrameNumber = frameNumber;
    previousFeatureFlags = featureFlags;
    lastFrameComposed = linesComposed;
    frameCompleted = 1;
    frameOpen = 0;
    renderOk = 0;
    // A closed frame with lineReached 0 is what checkVideoOutputSnapshot requires.
    lineReached = 0;
    result.done = 1;
    return result;
}

bool captureVideoOutputSnapshot(const FrameComposer& c, VideoOutputSnapshot& s) {
    if (c.buffers == nullptr) {
        return false;
    }
    s.version = 1;
    s.composingFrame = c.buffers->composingFrame;
    s.lastCompletedFrame = c.buffers->lastCompletedFrame;
    static_cast<FrameComposerState&>(s) = c;
    return true;
}

bool checkVideoOutputSnapshot(const VideoOutputSnapshot& s) {
    if (s.version != 1 || s.featureFlags >= 256 || s.previousFeatureFlags >= 256) {
        return false;
    }
    // beginFrame and endFrame set and clear renderOk together with frameOpen, so renderOk can be
    // set only while a frame is open.
    if (s.renderOk != 0 && s.frameOpen == 0) {
        return false;
    }
    if (s.frameOpen != 0) {
        if (!rectValid(s.displayRect) || s.lineReached < s.displayRect[kWindowY0] ||
            s.lineReached > s.displayRect[kWindowY1]) {
            return false;
        }
    } else if (s.lineReached != 0) {
        return false;
    }
    return s.frameCompleted == 0 || rectValid(s.previousRect);
}

bool restoreVideoOutputSnapshot(FrameComposer& c, const VideoOutputSnapshot& s) {
    if (!c.hasBuffers() || !checkVideoOutputSnapshot(s)) {
        return false;
    }
    c.buffers->composingFrame = s.composingFrame;
    c.buffers->lastCompletedFrame = s.lastCompletedFrame;
    c.buffers->renderTarget.fill(kOpaqueBlack);
    static_cast<FrameComposerState&>(c) = s;
    // linesComposed is not saved, so it is rebuilt here. beginFrame sets lineReached to the
    // window's top and only a successful renderToLine moves it down, so a later line means rows
    // were composed. The render target is blacked out above because it is not saved either.
    c.linesComposed = s.frameOpen != 0 && s.lineReached > s.displayRect[kWindowY0] ? 1 : 0;
    c.lastFrameComposed = 0;
    return true;
}

void VideoOutput::reset() {
    composer.reset();
    latchedDescriptor = PresentationDescriptor{};
    latched = false;
    invalid = !composer.hasBuffers();
}

void VideoOutput::finishFrame(std::uint64_t frameNumber, const PresentationDescriptor& descriptor,
                              bool clearsInvalid) {
    const ComposeResult result = composer.endFrame(frameNumber, descriptor);
    if (result.code != 0) {
        invalid = true;
    } else if (result.done != 0) {
        // A frame ended by a register write leaves the flag as it was; only an end at a display
        // start or the deferred end clears it.
        invalid = invalid && !clearsInvalid;
        // endFrame sets done on every success, so the latched descriptor is the one the completed
        // frame was checked against.
        latchedDescriptor = descriptor;
        latched = true;
    }
}

void VideoOutput::beforeRegisterWrite(const Um6618Registers& chip, const Um6618Timing& timing) {
    if (composer.frameOpen == 0) {
        return;
    }
    if (!timing.isRunning()) {
        invalid = true;
        return;
    }
    const std::uint16_t line = timing.line;
    // Returns early while the beam is above the first display line or on a row already composed.
    // Once the beam reaches the display end line, the frame is ended below.
    if (line < timing.timing[kDisplayEndLine] &&
        (line < timing.timing[kFirstDisplayLine] || line < composer.lineReached)) {
        return;  // nothing new has been drawn by the beam
    }
    // Built before the write lands, so the rows up to the beam use the register values still in
    // force.
    const PresentationDescriptor descriptor = buildPresentationDescriptor(chip, timing);
    const DisplayRect& window = descriptor.displayWindow;
    if (line >= window[kWindowY1]) {
        finishFrame(timing.displayStartCount, descriptor, false);
        return;
    }
    if (!composer.hasBuffers() || composer.renderOk == 0 || composer.frameNumber != timing.displayStartCount ||
        composer.displayRect != window) {
        invalid = true;
        return;
    }
    const auto target = static_cast<std::uint16_t>(line < window[kWindowY0] ? window[kWindowY0] : line + 1);
    if (composer.renderToLine(target, descriptor).code != 0) {
        invalid = true;
    }
}

void VideoOutput::onDisplayStart(const Um6618Registers& chip, const Um6618Timing& timing) {
    const PresentationDescriptor descriptor = buildPresentationDescriptor(chip, timing);
    if (composer.frameOpen != 0) {
        // displayStartCount already counts the new frame, so the open frame carries the number one
        // below it. If the window changed since that frame opened, endFrame fails and the flag is
        // set.
        finishFrame(timing.displayStartCount - 1, descriptor, true);
    }
    if (composer.beginFrame(timing.displayStartCount, descriptor).code != 0) {
        invalid = true;
    }
}

void VideoOutput::endDeferredFrame(std::uint64_t frameNumber, const Um6618Registers& chip,
                                   const Um6618Timing& timing) {
    if (composer.frameOpen != 0) {
        finishFrame(frameNumber, buildPresentationDescriptor(chip, timing), true);
    }
}

}  // namespace qira::hardware
