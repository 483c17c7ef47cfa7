#include "tools/PresentationTrace.h"

#include "machine/MachineSession.h"
#include "media/BinaryFile.h"

#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <stdexcept>

namespace qira::tools {

namespace {

constexpr std::string_view kEventsHeader =
    "event_sequence,qpc,guest_frame,present_sequence,event,present_status,hresult,submitted_frames,"
    "presented_frames,audio_received_frames,audio_played_frames,audio_dropped_frames,audio_underruns,"
    "audio_ring_queued_frames,audio_device_queued_frames\r\n";

}  // namespace

std::string_view traceEventName(std::uint8_t event) {
    static constexpr std::array<std::string_view, 10> kNames{
        "diagnostic_start", "emulate_begin",       "emulate_end",     "render_complete",
        "presentation_clock_reanchor", "present_submit", "present_success", "present_not_displayed",
        "diagnostic_stop",  "shutdown"};
    return event < kNames.size() ? kNames[event] : "unknown";
}

void appendUnsigned(std::string& out, std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

void appendSigned(std::string& out, std::int64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

std::int64_t traceGuestFrame(const session::MachineSession* session) {
    if (session == nullptr) {
        return kNoGuestFrame;
    }
    const hardware::Um6618Timing& timing = session->videoTiming;
    if (timing.active == 0 || timing.state == hardware::kTimingNotStarted) {
        return kNoGuestFrame;
    }
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(timing.frameCount < kLargest ? timing.frameCount : kLargest);
}

bool beginTrace(PresentationTrace& trace) noexcept {
    if (!trace.ring) {
        trace.ring.reset(new (std::nothrow) TraceRecord[kTraceCapacity]());
        if (!trace.ring) {
            return false;
        }
    }
    trace.start = 0;
    trace.count = 0;
    trace.nextSequence = 0;
    trace.active = true;
    return true;
}

void recordTraceEvent(PresentationTrace& trace, std::uint8_t event, std::uint64_t presentSequence,
                      std::uint8_t presentStatus, std::int32_t hresult, const TraceSample& sample) noexcept {
    if (!trace.active || !trace.ring) {
        return;
    }
    const bool presentEvent = event >= kTracePresentSubmit && event <= kTracePresentNotDisplayed;
    const bool outcomeEvent = event == kTracePresentSuccess || event == kTracePresentNotDisplayed;
    TraceRecord& record = trace.ring[(trace.start + trace.count) % kTraceCapacity];
    record = sample;
    record.eventSequence = trace.nextSequence++;
    record.presentSequence = presentEvent ? presentSequence : 0;
    record.hresult = outcomeEvent ? hresult : 0;
    record.event = event;
    record.presentStatus = outcomeEvent ? presentStatus : kNoPresentStatus;
    if (trace.count == kTraceCapacity) {
        trace.start = static_cast<std::uint16_t>(trace.start + 1);  // wraps at the capacity
    } else {
        ++trace.count;
    }
}

const TraceRecord& traceRecordAt(const PresentationTrace& trace, std::uint32_t i) {
    return trace.ring[(trace.start + i) % kTraceCapacity];
}

void appendEventsCsv(std::string& out, const PresentationTrace& trace) {
    out.append(kEventsHeader);
    for (std::uint32_t i = 0; i < trace.count; ++i) {
        const TraceRecord& record = traceRecordAt(trace, i);
        appendUnsigned(out, record.eventSequence);
        out.push_back(',');
        appendUnsigned(out, record.qpc);
        out.push_back(',');
        if (record.guestFrame == kNoGuestFrame) {
            out.push_back('-');
        } else {
            appendSigned(out, record.guestFrame);
        }
        out.push_back(',');
        appendUnsigned(out, record.presentSequence);
        out.push_back(',');
        out.append(traceEventName(record.event));
        out.push_back(',');
        if (record.presentStatus == kNoPresentStatus) {
            out.push_back('-');
        } else {
            appendUnsigned(out, record.presentStatus);
        }
        out.push_back(',');
        appendSigned(out, record.hresult);
        for (const std::uint64_t value :
             {record.submittedFrames, record.presentedFrames, record.audioReceivedFrames, record.audioPlayedFrames,
              record.audioDroppedFrames, record.audioUnderruns, std::uint64_t{record.audioRingQueuedFrames},
              std::uint64_t{record.audioDeviceQueuedFrames}}) {
            out.push_back(',');
            appendUnsigned(out, value);
        }
        out.append("\r\n");
    }
}

state::AtomicWriteResult writePresentationTrace(state::AtomicWriteHost& host, const std::wstring& saveFolder,
                                                const PresentationTrace& trace) {
    if (!trace.active) {
        return {true, {}};
    }
    return writeBuiltText(
        host, state::joinPath(saveFolder, std::wstring(kPresentationTraceFileName)),
        [&](std::string& text) {
            text.reserve(std::size_t{trace.count} * 180 + 256);
            appendEventsCsv(text, trace);
        },
        {L"Presentation trace could not allocate its output buffer.", L"Presentation trace output exceeded its safe size.",
         L"Presentation trace could not be serialized."});
}

}  // namespace qira::tools
