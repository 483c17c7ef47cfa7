// The presentation trace ring and its events table.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MemoryWriteHost.h"
#include "machine/MachineSession.h"
#include "tools/PresentationTrace.h"

namespace {

using namespace qira;
using namespace qira::tools;

// Appends the events table to an empty string so each check sees the header plus the rows.
std::string eventsCsv(const PresentationTrace& trace) {
    std::string out;
    appendEventsCsv(out, trace);
    return out;
}

// The events header line; a ring with no records produces exactly this.
const std::string kEventsHeader =
    "event_sequence,qpc,guest_frame,present_sequence,event,present_status,hresult,submitted_frames,"
    "presented_frames,audio_received_frames,audio_played_frames,audio_dropped_frames,audio_underruns,"
    "audio_ring_queued_frames,audio_device_queued_frames\r\n";

TEST(PresentationTrace, RecordsOnlyWhileActiveAndKeepsTheNewest65536) {
    PresentationTrace trace;
    // Recording before beginTrace is ignored; the count stays 0.
    recordTraceEvent(trace, kTraceEmulateBegin, 0, kNoPresentStatus, 0, {});
    EXPECT_EQ(trace.count, 0u);  // inactive, no ring

    ASSERT_TRUE(beginTrace(trace));
    // One event past capacity: the count stops at 65,536, the oldest record moves from slot 0 to
    // slot 1, and the sequence keeps counting to 65,537.
    for (std::uint64_t i = 0; i < kTraceCapacity + 1; ++i) {
        TraceSample sample;
        sample.qpc = 1000 + i;
        recordTraceEvent(trace, kTraceEmulateEnd, 0, kNoPresentStatus, 0, sample);
    }
    EXPECT_EQ(trace.count, kTraceCapacity);
    EXPECT_EQ(trace.start, 1);
    EXPECT_EQ(trace.nextSequence, kTraceCapacity + 1);
    // traceRecordAt indexes from the oldest kept record, not from ring slot 0: index 0 is sequence
    // 1 at qpc 1001.
    EXPECT_EQ(traceRecordAt(trace, 0).eventSequence, 1u);
    EXPECT_EQ(traceRecordAt(trace, 0).qpc, 1001u);
    EXPECT_EQ(traceRecordAt(trace, kTraceCapacity - 1).eventSequence, kTraceCapacity);
    const std::string csv = eventsCsv(trace);
    // The first data row starts with the oldest kept record.
    EXPECT_EQ(csv.substr(kEventsHeader.size(), 7), "1,1001,");

    // Stopped: nothing more is taken; a new start begins again at 0, empty.
    trace.active = false;
    recordTraceEvent(trace, kTraceShutdown, 0, kNoPresentStatus, 0, {});
    // The ignored event did not take a sequence number.
    EXPECT_EQ(trace.nextSequence, kTraceCapacity + 1);
    // Restarting empties the ring and numbers events from 0 again, with the oldest record back in
    // slot 0.
    ASSERT_TRUE(beginTrace(trace));
    EXPECT_EQ(trace.count, 0u);
    recordTraceEvent(trace, kTraceDiagnosticStart, 0, kNoPresentStatus, 0, {});
    EXPECT_EQ(traceRecordAt(trace, 0).eventSequence, 0u);
    EXPECT_EQ(trace.start, 0);
}

TEST(PresentationTrace, EventsTableWithItsNamesAndSignedHresult) {
    PresentationTrace trace;
    ASSERT_TRUE(beginTrace(trace));
    TraceSample sample;
    sample.qpc = 77;
    sample.guestFrame = 12;
    sample.submittedFrames = 3;
    sample.presentedFrames = 2;
    sample.audioReceivedFrames = 4800;
    sample.audioPlayedFrames = 4096;
    sample.audioDroppedFrames = 1;
    sample.audioUnderruns = 5;
    sample.audioRingQueuedFrames = 512;
    sample.audioDeviceQueuedFrames = 4608;
    // The present fields count only for the present events.
    recordTraceEvent(trace, kTraceEmulateEnd, 9, 0, -1, sample);
    recordTraceEvent(trace, kTracePresentSubmit, 4, 0, -1, sample);
    sample.guestFrame = kNoGuestFrame;
    recordTraceEvent(trace, kTracePresentNotDisplayed, 4, 6, static_cast<std::int32_t>(0x8000FFFFu), sample);
    // Code 42 has no name and prints "unknown", with its present fields blank like any non-present
    // event.
    recordTraceEvent(trace, 42, 0, kNoPresentStatus, 0, sample);
    EXPECT_EQ(eventsCsv(trace), kEventsHeader +
                                    "0,77,12,0,emulate_end,-,0,3,2,4800,4096,1,5,512,4608\r\n"
                                    "1,77,12,4,present_submit,-,0,3,2,4800,4096,1,5,512,4608\r\n"
                                    "2,77,-,4,present_not_displayed,6,-2147418113,3,2,4800,4096,1,5,512,4608\r\n"
                                    "3,77,-,0,unknown,-,0,3,2,4800,4096,1,5,512,4608\r\n");
    // With no session, the guest frame is kNoGuestFrame.
    EXPECT_EQ(traceGuestFrame(nullptr), kNoGuestFrame);
}

// The guest frame is the video frame counter once the session's video
// timing has started (also after it stopped on a fault); -1 before that.
TEST(PresentationTrace, TheGuestFrameCountsOnceTheVideoTimingHasStarted) {
    auto session = std::make_unique<session::MachineSession>();
    session->videoTiming.frameCount = 1234;
    const struct {
        std::uint8_t active;
        std::uint8_t state;
        std::int64_t guestFrame;
    } cases[] = {
        {1, hardware::kTimingRunning, 1234},
        {1, hardware::kTimingPastEvent, 1234},
        {1, hardware::kTimingNotStarted, kNoGuestFrame},
        {0, hardware::kTimingRunning, kNoGuestFrame},
    };
    // Both conditions are needed for a frame number: active set, and a state of running or
    // past-event.
    for (const auto& c : cases) {
        session->videoTiming.active = c.active;
        session->videoTiming.state = c.state;
        EXPECT_EQ(traceGuestFrame(session.get()), c.guestFrame) << int{c.active} << " " << int{c.state};
    }
}

TEST(PresentationTrace, FileWrittenOnlyWhileActive) {
    test::MemoryMediaHost files;
    test::MemoryWriteHost writer(files);
    PresentationTrace trace;
    // A never-begun trace still reports success but writes no file.
    EXPECT_TRUE(writePresentationTrace(writer, L"C:\\zorv\\save", trace).ok);
    EXPECT_TRUE(files.files.empty());

    ASSERT_TRUE(beginTrace(trace));
    const state::AtomicWriteResult written = writePresentationTrace(writer, L"C:\\zorv\\save", trace);
    ASSERT_TRUE(written.ok);
    const std::vector<std::uint8_t>& bytes = files.files.at(L"C:\\zorv\\save\\presentation-trace.csv");
    // A begun trace with no events writes the header line alone.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kEventsHeader);
}

}  // namespace
