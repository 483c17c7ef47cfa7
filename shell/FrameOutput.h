#pragma once
// What the frame driver makes of one emulated frame: the picture (copied
// from the frame composer or rendered from the video state, with motion
// smoothing), the sound handed on in blocks, and, when the machine stops,
// the automatic fault report and the diagnostic line.

#include <cstdint>
#include <string>

#include "machine/MachineSession.h"
#include "media/AtomicWriter.h"
#include "output/DisplayFrame.h"
#include "shell/FrameClock.h"
#include "shell/VideoSnapshot.h"

namespace qira::shell {

// The frame length in master ticks (dots per line x lines x ticks per dot);
// 0 when the timing generator is not active and running.
std::uint64_t frameLengthTicks(const hardware::Um6618Timing& timing);

// The automatic fault report: CR LF lines, as written to
// save\<game id>.fault.txt.
std::string formatFaultReport(const std::wstring& gameId, const session::StepResult& fault);

// "\nDiagnostic: PC=... (session=... cpu=... bus=... sound=...)"; empty when
// it cannot be formatted.
std::u16string formatFaultDiagnostic(const session::StepResult& fault);

// A frame that did not complete: the machine faulted (the game stops) or
// the instruction limit passed without a display start (the game pauses;
// the session itself is not stopped). The fault report is written into the
// save folder, named by the game, only when the game identity and the save
// folder are both known.
struct IncompleteFrameNotice {
    // Why, as a (Traditional Chinese, English) pair.
    const wchar_t* traditionalChinese = nullptr;
    const wchar_t* english = nullptr;
    // The diagnostic line and, after a fault, "\nReport: " and the report's
    // path when it was written.
    std::wstring details;
    std::wstring reportPath;  // empty when no report was written
};
IncompleteFrameNotice reportIncompleteFrame(state::AtomicWriteHost& files, const session::FrameResult& frame,
                                            const std::wstring& gameId, const std::wstring& saveFolder);

// A 9-bit position moved by exactly 2 (across the wrap too) is put halfway;
// the bits above the position are the new ones.
std::uint16_t blendNineBitPosition(std::uint16_t previous, std::uint16_t current);

// The descriptor to render with motion smoothing: positions that moved by
// exactly two pixels since the previous call (and rotation starts by half a
// step) are shown halfway, in the descriptor or in a smoothed copy of the
// video RAM that the answer points at. Without the copies (or for a video
// RAM of another size) the descriptor comes back unchanged and the history
// is forgotten.
hardware::PresentationDescriptor smoothPresentation(OutputDescriptor& descriptor,
                                                    const hardware::PresentationDescriptor& fresh);

struct SnapshotOutcome {
    bool ok = false;
    std::uint32_t featureFlags = 0;
    output::CaptureAperture aperture{};
    bool copied = false;  // the composer's finished picture was used as it is
};

// Turns the session's picture into the display frame. Without a usable
// composed frame the current video state is rendered (smoothed when
// motionSmoothing is on). Fails only when the renderer refuses the
// descriptor (or without a scratch buffer).
SnapshotOutcome snapshotVideoFrame(const session::MachineSession& session, bool motionSmoothing,
                                   OutputDescriptor& descriptor, output::DisplayFrame& frame,
                                   std::uint8_t* renderScratch);

// Where the frame's sound goes.
class FrameAudioSink {
public:
    virtual ~FrameAudioSink() = default;
    virtual bool recordingActive() = 0;
    // False when the recording failed (the sink stops it and reports).
    virtual bool writeRecordingBlock(const std::int16_t* samples, std::uint32_t frames) = 0;
    virtual void playBlock(const std::int16_t* samples, std::uint32_t frames) = 0;
};

// Drains the session's audio ring in blocks of up to 256 frames: each block
// to an active recording, then to the output (normal speed) or the
// full-speed collection (unless muted).
void handOffFrameAudio(session::MachineSession& session, bool fullSpeed, bool fullSpeedMute,
                       FullSpeedAudioBuffer& collection, FrameAudioSink& sink);

}  // namespace qira::shell
