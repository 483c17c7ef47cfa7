#pragma once
// The presentation trace: while it is active every interesting point of a
// frame appends one fixed-size record, with the presenter's and the audio
// output's counters, to a ring of 65,536 records (the oldest is overwritten
// when it is full). The ring is written as presentation-trace.csv or as part
// of the performance diagnostic report (PerformanceReport.h).

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "media/AtomicWriter.h"

namespace qira::session {
class MachineSession;
}

namespace qira::tools {

enum TraceEvent : std::uint8_t {
    kTraceDiagnosticStart = 0,
    kTraceEmulateBegin = 1,
    kTraceEmulateEnd = 2,
    kTraceRenderComplete = 3,
    kTraceClockReanchor = 4,
    kTracePresentSubmit = 5,
    kTracePresentSuccess = 6,
    kTracePresentNotDisplayed = 7,
    kTraceDiagnosticStop = 8,
    kTraceShutdown = 9,
};

// The CSV name of an event code; "unknown" for any other code.
std::string_view traceEventName(std::uint8_t event);

inline constexpr std::uint8_t kNoPresentStatus = 255;
inline constexpr std::int64_t kNoGuestFrame = -1;

struct TraceRecord {
    std::uint64_t eventSequence = 0;  // since the ring was last reset
    std::uint64_t qpc = 0;            // performance counter when recorded
    std::int64_t guestFrame = kNoGuestFrame;
    std::uint64_t presentSequence = 0;  // events 5-7 only
    std::uint64_t submittedFrames = 0;
    std::uint64_t presentedFrames = 0;
    std::uint64_t audioReceivedFrames = 0;
    std::uint64_t audioPlayedFrames = 0;
    std::uint64_t audioDroppedFrames = 0;
    std::uint64_t audioUnderruns = 0;
    std::uint32_t audioRingQueuedFrames = 0;
    std::uint32_t audioDeviceQueuedFrames = 0;
    std::int32_t hresult = 0;  // events 6 and 7 only
    std::uint8_t event = 0;
    std::uint8_t presentStatus = kNoPresentStatus;  // events 6 and 7 only
};
static_assert(sizeof(TraceRecord) == 96, "a trace record is 96 bytes");

inline constexpr std::uint32_t kTraceCapacity = 65'536;

struct PresentationTrace {
    std::unique_ptr<TraceRecord[]> ring;  // kTraceCapacity records, or null
    std::uint16_t start = 0;              // the oldest record
    std::uint32_t count = 0;              // 0 to kTraceCapacity
    std::uint64_t nextSequence = 0;
    bool active = false;
};

// What an event samples at the moment it is recorded: the performance
// counter (0 when it cannot be read), the guest frame and the presenter's and
// audio output's counters. The other fields are the trace's own.
using TraceSample = TraceRecord;

// The session's video frame counter once its video timing has started;
// kNoGuestFrame without a session or before that.
std::int64_t traceGuestFrame(const session::MachineSession* session);

// Allocates the ring when there is none (without throwing), empties it and
// makes the trace active. False, with the trace left inactive, when the ring
// cannot be allocated.
bool beginTrace(PresentationTrace& trace) noexcept;

// Appends one record when the trace is active. The present sequence counts
// only for events 5-7, the status and HRESULT only for events 6 and 7 (the
// others store 0, 255 and 0).
void recordTraceEvent(PresentationTrace& trace, std::uint8_t event, std::uint64_t presentSequence,
                      std::uint8_t presentStatus, std::int32_t hresult, const TraceSample& sample) noexcept;

// The i-th record from the oldest (i < count).
const TraceRecord& traceRecordAt(const PresentationTrace& trace, std::uint32_t i);

// The events table: its header line and one line per record from the oldest,
// each ended by CR LF.
void appendEventsCsv(std::string& out, const PresentationTrace& trace);

inline constexpr std::wstring_view kPresentationTraceFileName = L"presentation-trace.csv";

// Writes presentation-trace.csv into the save folder when the trace is
// active; ok with nothing written when it is not.
state::AtomicWriteResult writePresentationTrace(state::AtomicWriteHost& host, const std::wstring& saveFolder,
                                                const PresentationTrace& trace);

// Shared by both files' writers.
void appendUnsigned(std::string& out, std::uint64_t value);
void appendSigned(std::string& out, std::int64_t value);

// Texts of a writer whose text could not be built.
struct TextBuildFailures {
    const wchar_t* noMemory;
    const wchar_t* tooLong;
    const wchar_t* other;
};
// Builds a text with `build` and writes it atomically to `path`; a failure
// to build (out of memory, a length error, anything else) gives its text.
template <class Build>
state::AtomicWriteResult writeBuiltText(state::AtomicWriteHost& host, const std::wstring& path, Build&& build,
                                        const TextBuildFailures& failures) {
    std::string text;
    try {
        build(text);
    } catch (const std::bad_alloc&) {
        return {false, failures.noMemory};
    } catch (const std::length_error&) {
        return {false, failures.tooLong};
    } catch (...) {
        return {false, failures.other};
    }
    return state::writeFileAtomically(host, path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace qira::tools
