// The performance diagnostic report: tick formatting, the 95th percentile,
// audio totals across a reopened output, the per-second table, and whole
// reports for an empty ring, a full ring and a small golden trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "MemoryWriteHost.h"
#include "tools/PerformanceReport.h"

namespace {

using namespace qira;
using namespace qira::tools;

// The largest 64-bit count, used to push the tick formatter into overflow and to make the
// played-frame total saturate.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Collects one formatter call into a fresh string, so each case compares the whole text and not an
// append onto earlier output.
std::string ticks(std::uint64_t value, std::uint64_t frequency) {
    std::string out;
    appendTicksAsMilliseconds(out, value, frequency);
    return out;
}

TEST(PerformanceReport, TicksAsMilliseconds) {
    struct Case {
        std::uint64_t ticks;
        std::uint64_t frequency;
        const char* expected;
    };
    // Milliseconds are printed with three decimals, truncated rather than rounded. For example,
    // 12,345 ticks at 10,000,000 per second is 1.2345 ms, printed 1.234, and 1 tick at 3 per
    // second is 333.333. A zero frequency and every overflowing step print "-" instead of a
    // number.
    const Case cases[] = {
        {12'345, 10'000'000, "1.234"},
        {12'345, 0, "-"},
        {0, 1000, "0.000"},
        {2, 1000, "2.000"},
        {1, 3, "333.333"},
        {10'000'000 * 3 + 7, 10'000'000, "3000.000"},  // below a microsecond is dropped
        {kMax, 1, "-"},                               // whole seconds overflow
        {kMax - 1, kMax, "-"},                        // the remainder overflows
        {kMax, 1'000'000, "18446744073709551.615"},
        {18'446'744'073'709ull * 999'999 + 999'998, 999'999, "-"},  // the sum of both parts overflows
    };
    for (const Case& c : cases) {
        // The ticks and frequency are streamed on failure so a failing row can be told apart from
        // the others.
        EXPECT_EQ(ticks(c.ticks, c.frequency), c.expected) << c.ticks << " at " << c.frequency;
    }
}

// Nearest rank picks the value at rank ceil(0.95 × n). With samples 1..n the value equals the
// rank: n=20 gives 19, n=100 gives 95, and n=101 gives ceil(95.95)=96.
TEST(PerformanceReport, NearestRank95thPercentile) {
    // A fixed seed keeps the shuffled order the same on every run; the shuffle shows that unsorted
    // input is accepted.
    std::mt19937 shuffle(5);
    for (const auto& [n, expected] : {std::pair{1, 1}, std::pair{20, 19}, std::pair{100, 95}, std::pair{101, 96}}) {
        std::vector<std::uint64_t> samples(static_cast<std::size_t>(n));
        std::iota(samples.begin(), samples.end(), 1);
        std::shuffle(samples.begin(), samples.end(), shuffle);
        EXPECT_EQ(nearestRankP95(samples), static_cast<std::uint64_t>(expected)) << n << " samples";
    }
    // With no samples, both the p95 and the max columns print "-".
    std::vector<std::uint64_t> none;
    std::string out;
    appendP95AndMax(out, none, 1000);
    EXPECT_EQ(out, "-,-");
    // A single sample of 7 ticks at 1000 per second is both its own p95 and its own max: 7.000 ms.
    std::vector<std::uint64_t> one{7};
    out.clear();
    appendP95AndMax(out, one, 1000);
    EXPECT_EQ(out, "7.000,7.000");
}

// Records a trace from a list of (qpc, event, field changes).
struct Recorder {
    // Started in the constructor, so every event below is recorded into an active ring.
    PresentationTrace trace;
    // Kept between events: each record copies whatever fields were last set, and only qpc is
    // replaced per call.
    TraceSample sample;
    Recorder() { EXPECT_TRUE(beginTrace(trace)); }
    // The defaults describe a non-present event: sequence 0, no present status and hresult 0.
    void event(std::uint64_t qpc, std::uint8_t code, std::uint64_t presentSequence = 0,
               std::uint8_t status = kNoPresentStatus, std::int32_t hresult = 0) {
        sample.qpc = qpc;
        recordTraceEvent(trace, code, presentSequence, status, hresult, sample);
    }
};

// Five records with received counts 100, 200, 50, 80, 80. A rise adds the difference and a drop
// counts as a reopened output whose new value is taken whole, so the total is 100+100+50+30+0 =
// 280. Underruns 0, 1, 0, 2, 2 give 0+1+0+2+0 = 3 the same way.
TEST(PerformanceReport, AudioTotalsStayMonotoneWhenTheOutputIsReopened) {
    Recorder r;
    for (const auto& [received, underruns] :
         {std::pair{100, 0}, std::pair{200, 1}, std::pair{50, 0}, std::pair{80, 2}, std::pair{80, 2}}) {
        r.sample.audioReceivedFrames = static_cast<std::uint64_t>(received);
        r.sample.audioPlayedFrames = kMax - 10;  // saturates rather than wraps
        r.sample.audioUnderruns = static_cast<std::uint64_t>(underruns);
        r.event(1000, kTraceEmulateEnd);
    }
    // The ring has not wrapped, so index 3 is the fourth record. Its played frames drop from
    // kMax-10 to 5, which is counted whole; the following rise back to kMax-10 then overflows the
    // sum, which stops at kMax.
    r.trace.ring[3].audioPlayedFrames = 5;  // reopened: counted whole
    const AudioTotals totals = accumulateAudioTotals(r.trace, {});
    EXPECT_EQ(totals.receivedFrames, 100u + 100u + 50u + 30u);
    EXPECT_EQ(totals.underruns, 0u + 1u + 0u + 2u);
    EXPECT_EQ(totals.playedFrames, kMax);
    // The per-second table counts underruns the same way.
    const std::vector<SecondStats> rows = buildSecondStats(r.trace, 1000);
    // All five records share qpc 1000, so they fall in a single row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].audioUnderruns, 3u);

    // An empty ring takes the live statistics.
    PresentationTrace empty;
    DiagnosticAudioStatistics live;
    live.receivedFrames = 9;
    live.underruns = 4;
    // With no records to sum, the totals are the live counts passed in.
    EXPECT_EQ(accumulateAudioTotals(empty, live).receivedFrames, 9u);
    EXPECT_EQ(accumulateAudioTotals(empty, live).underruns, 4u);
}

// At 1000 ticks per second the rows are seconds 0 to 3. An emulation begun at 990 and ended at
// 1010 is 20 ticks, counted in second 1 where it ends. The render is measured from that end to
// 2002 (992 ticks), and the present from its submit at 1995 to its success at 2004 (9 ticks).
TEST(PerformanceReport, StartsRememberedInOneSecondEndInTheNext) {
    Recorder r;
    r.event(0, kTraceDiagnosticStart);
    r.event(990, kTraceEmulateBegin);
    r.event(1010, kTraceEmulateEnd);  // second 1: 20 ticks of emulation; the render starts
    r.event(1995, kTracePresentSubmit, 1);
    r.event(2002, kTraceRenderComplete);           // second 2: 992 ticks of render
    r.event(2004, kTracePresentSuccess, 1, 0, 0);  // 9 ticks of present
    r.event(2500, kTracePresentSubmit, 2);
    r.event(2600, kTracePresentNotDisplayed, 2, 6, 0);  // forgets the start
    r.event(3001, kTracePresentSuccess, 3, 0, 0);      // second 3: no start to measure from
    const std::vector<SecondStats> rows = buildSecondStats(r.trace, 1000);
    ASSERT_EQ(rows.size(), 4u);
    using Ticks = std::vector<std::uint64_t>;
    // Second 0 holds only the start and the begin at 990; the emulation it starts is credited to
    // second 1.
    EXPECT_EQ(rows[0].emulateTicks, Ticks{});
    EXPECT_EQ(rows[1].guestFps, 1u);
    EXPECT_EQ(rows[1].emulateTicks, Ticks{20});
    // The submit at 1995 lies in second 1, but its present finishes in second 2 and is measured
    // there.
    EXPECT_EQ(rows[1].presentTicks, Ticks{});
    EXPECT_EQ(rows[2].renderTicks, Ticks{992});
    EXPECT_EQ(rows[2].presentTicks, Ticks{9});
    EXPECT_EQ(rows[3].presentedFps, 1u);
    // The success at 3001 still counts as a presented frame, but the not-displayed event at 2600
    // cleared the submit it would be timed from.
    EXPECT_EQ(rows[3].presentTicks, Ticks{});
}

// The golden report shows how these values are printed. The 0xB000 feature level prints as 45056.
// The dedicated 3 MiB + 5 bytes prints 3 and 1,048,575 shared bytes prints 0, so partial mebibytes
// are dropped. The hresult prints as a signed value. Each non-ASCII character and the colon of the
// game id become "_".
DiagnosticReportInputs smallInputs() {
    DiagnosticReportInputs inputs;
    inputs.system.qpcFrequency = 1000;
    inputs.system.logicalProcessors = 8;
    inputs.system.processorArchitecture = 9;
    inputs.fullscreen = true;
    inputs.videoFilterName = "crt_lite";
    inputs.gameId = L"ab12\u00e9:x";
    inputs.video.active = true;
    inputs.video.adapterVendorId = 4318;
    inputs.video.adapterDeviceId = 7;
    inputs.video.featureLevel = 0xB000;
    inputs.video.dedicatedVideoMemory = 3 * 1'048'576 + 5;
    inputs.video.sharedSystemMemory = 1'048'575;
    inputs.video.clientWidth = 640;
    inputs.video.clientHeight = 480;
    inputs.video.submittedFrames = 2;
    inputs.video.presentedFrames = 1;
    inputs.video.lastHresult = static_cast<std::int32_t>(0x887A0005u);
    inputs.audio.active = true;
    inputs.audio.started = true;
    inputs.audio.lastError = 0;
    // This appears in the report only when the ring is empty; otherwise the ring's totals are
    // printed.
    inputs.audio.receivedFrames = 999'999;  // the ring's totals replace these
    return inputs;
}

TEST(PerformanceReport, GoldenReportOfASmallTrace) {
    Recorder r;
    // Seconds count from this record's qpc. Records 1000 to 1010 form row 0 and records from 2100
    // form row 1.
    r.event(1000, kTraceDiagnosticStart);
    r.sample.guestFrame = 10;
    r.sample.audioReceivedFrames = 4800;
    r.sample.audioRingQueuedFrames = 1000;
    r.sample.audioDeviceQueuedFrames = 2000;
    r.event(1001, kTraceEmulateBegin);
    r.sample.guestFrame = 11;
    r.sample.audioReceivedFrames = 5600;
    r.sample.audioRingQueuedFrames = 1200;
    r.sample.audioDeviceQueuedFrames = 1536;
    r.event(1005, kTraceEmulateEnd);
    r.event(1007, kTraceRenderComplete);
    r.sample.submittedFrames = 1;
    r.event(1008, kTracePresentSubmit, 1);
    r.sample.presentedFrames = 1;
    r.event(1010, kTracePresentSuccess, 1, 0, 0);
    r.sample.audioUnderruns = 1;
    r.sample.audioRingQueuedFrames = 0;
    r.sample.audioDeviceQueuedFrames = 0;
    // Row 0: emulate 1005-1001 = 4 ticks, render 1007-1005 = 2, present 1010-1008 = 2, at 1000 per
    // second. Its queue is ring plus device frames, 1200+1536 = 2736; the zero queue of the start
    // record is not the row's minimum.
    r.event(2100, kTraceClockReanchor);  // second 1
    r.event(2101, kTraceEmulateBegin);
    r.sample.guestFrame = 12;
    r.event(2110, kTraceEmulateEnd);
    r.sample.submittedFrames = 2;
    r.event(2111, kTracePresentSubmit, 2);
    // Not displayed: row 1 gets no present time. Status 6 is printed, and 0x8000FFFF prints as the
    // signed -2147418113.
    r.event(2112, kTracePresentNotDisplayed, 2, 6, static_cast<std::int32_t>(0x8000FFFFu));
    // It is still listed as event 11, with the fields carried over from the sample, but it adds no
    // row to the per-second table.
    r.event(500, kTraceDiagnosticStop);  // a counter earlier than the first record changes nothing

    DiagnosticReportInputs inputs = smallInputs();
    // These optional system fields are set only here; the empty-ring report leaves them out.
    inputs.system.totalPhysicalMemoryBytes = 16ull << 30;
    inputs.system.windowsVersion = DiagnosticSystemInfo::Version{10, 0, 22631};
    inputs.system.display = DiagnosticSystemInfo::DisplayMode{1920, 1080, 60};
    const std::string expected =
        "zorv_performance_diagnostic=1\r\n"
        "zorv_version=0.0.8b\r\n"
        "qpc_frequency=1000\r\n"
        "logical_processors=8\r\n"
        "processor_architecture=9\r\n"
        "physical_memory_mb=16384\r\n"
        "windows_version=10.0.22631\r\n"
        "fullscreen=1\r\n"
        "video_filter=crt_lite\r\n"
        "game_identifier=ab12__x\r\n"
        "trace_records=12\r\n"
        "trace_capacity=65536\r\n"
        "trace_buffer_full=0\r\n"
        "video_active=1\r\n"
        "video_using_warp=0\r\n"
        "video_adapter_vendor_id=4318\r\n"
        "video_adapter_device_id=7\r\n"
        "video_feature_level=45056\r\n"
        "video_dedicated_memory_mb=3\r\n"
        "video_shared_memory_mb=0\r\n"
        "video_client_width=640\r\n"
        "video_client_height=480\r\n"
        "video_submitted_frames=2\r\n"
        "video_presented_frames=1\r\n"
        "video_device_recoveries=0\r\n"
        "video_last_hresult=-2005270523\r\n"
        "display_width=1920\r\n"
        "display_height=1080\r\n"
        "display_frequency_hz=60\r\n"
        "audio_active=1\r\n"
        "audio_failed=0\r\n"
        "audio_started=1\r\n"
        "audio_last_error=0\r\n"
        "audio_received_frames=5600\r\n"
        "audio_played_frames=0\r\n"
        "audio_dropped_frames=0\r\n"
        "audio_underruns=1\r\n"
        "\r\n"
        "PER_SECOND_CSV\r\n"
        "second,guest_frame,guest_fps,presented_fps,deadline_misses,audio_underruns,audio_queue_min_frames,"
        "audio_queue_end_frames,emulate_p95_ms,emulate_max_ms,render_p95_ms,render_max_ms,present_p95_ms,"
        "present_max_ms\r\n"
        "0,11,1,1,0,0,2736,2736,4.000,4.000,2.000,2.000,2.000,2.000\r\n"
        "1,12,1,0,1,1,0,0,9.000,9.000,-,-,-,-\r\n"
        "\r\n"
        "EVENTS_CSV\r\n"
        "event_sequence,qpc,guest_frame,present_sequence,event,present_status,hresult,submitted_frames,"
        "presented_frames,audio_received_frames,audio_played_frames,audio_dropped_frames,audio_underruns,"
        "audio_ring_queued_frames,audio_device_queued_frames\r\n"
        "0,1000,-,0,diagnostic_start,-,0,0,0,0,0,0,0,0,0\r\n"
        "1,1001,10,0,emulate_begin,-,0,0,0,4800,0,0,0,1000,2000\r\n"
        "2,1005,11,0,emulate_end,-,0,0,0,5600,0,0,0,1200,1536\r\n"
        "3,1007,11,0,render_complete,-,0,0,0,5600,0,0,0,1200,1536\r\n"
        "4,1008,11,1,present_submit,-,0,1,0,5600,0,0,0,1200,1536\r\n"
        "5,1010,11,1,present_success,0,0,1,1,5600,0,0,0,1200,1536\r\n"
        "6,2100,11,0,presentation_clock_reanchor,-,0,1,1,5600,0,0,1,0,0\r\n"
        "7,2101,11,0,emulate_begin,-,0,1,1,5600,0,0,1,0,0\r\n"
        "8,2110,12,0,emulate_end,-,0,1,1,5600,0,0,1,0,0\r\n"
        "9,2111,12,2,present_submit,-,0,2,1,5600,0,0,1,0,0\r\n"
        "10,2112,12,2,present_not_displayed,6,-2147418113,2,1,5600,0,0,1,0,0\r\n"
        "11,500,12,0,diagnostic_stop,-,0,2,1,5600,0,0,1,0,0\r\n";
    // Compares the complete text, so any change of key order, line ending or number format fails
    // here.
    EXPECT_EQ(performanceReportText(r.trace, inputs), expected);
}

// With empty names, the filter prints "nearest" and the game id prints "none". Memory, Windows
// version and display mode are never set, so their keys are omitted. The tail shows the live
// received count of 999999 and both CSV headers with no rows.
TEST(PerformanceReport, EmptyRingGivesOnlyTheHeadersAndTheLiveTotals) {
    PresentationTrace trace;
    ASSERT_TRUE(beginTrace(trace));
    DiagnosticReportInputs inputs = smallInputs();
    inputs.videoFilterName.clear();
    inputs.gameId.clear();
    const std::string text = performanceReportText(trace, inputs);
    EXPECT_NE(text.find("\r\nvideo_filter=nearest\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ngame_identifier=none\r\n"), std::string::npos);
    EXPECT_EQ(text.find("physical_memory_mb"), std::string::npos);
    EXPECT_EQ(text.find("windows_version"), std::string::npos);
    EXPECT_EQ(text.find("display_width"), std::string::npos);
    const std::string tail =
        "\r\naudio_received_frames=999999\r\n"
        "audio_played_frames=0\r\n"
        "audio_dropped_frames=0\r\n"
        "audio_underruns=0\r\n"
        "\r\n"
        "PER_SECOND_CSV\r\n"
        "second,guest_frame,guest_fps,presented_fps,deadline_misses,audio_underruns,audio_queue_min_frames,"
        "audio_queue_end_frames,emulate_p95_ms,emulate_max_ms,render_p95_ms,render_max_ms,present_p95_ms,"
        "present_max_ms\r\n"
        "\r\n"
        "EVENTS_CSV\r\n"
        "event_sequence,qpc,guest_frame,present_sequence,event,present_status,hresult,submitted_frames,"
        "presented_frames,audio_received_frames,audio_played_frames,audio_dropped_frames,audio_underruns,"
        "audio_ring_queued_frames,audio_device_queued_frames\r\n";
    // Guards the substr below against a report shorter than the expected tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(PerformanceReport, FullRingAndTheWrittenFile) {
    Recorder r;
    // 65,537 alternating begin/end events at qpc 0, 1, 2 and so on. The ring keeps the newest
    // 65,536, so the begin at qpc 0 is dropped and the report marks the buffer full.
    for (std::uint64_t i = 0; i < kTraceCapacity + 1; ++i) {
        r.event(i, i % 2 == 0 ? kTraceEmulateBegin : kTraceEmulateEnd);
    }
    test::MemoryMediaHost files;
    test::MemoryWriteHost writer(files);
    ASSERT_TRUE(writePerformanceDiagnostic(writer, L"C:\\zorv\\save", r.trace, smallInputs()).ok);
    const std::vector<std::uint8_t>& bytes = files.files.at(L"C:\\zorv\\save\\Zorv-performance-diagnostic.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\r\ntrace_records=65536\r\ntrace_capacity=65536\r\ntrace_buffer_full=1\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("audio_queue_end_frames,emulate_p95_ms"), std::string::npos);
    EXPECT_NE(text.find("EVENTS_CSV\r\nevent_sequence"), std::string::npos);
    // The "_frames" prefix ends the events header, so the match is the first data row: sequence 1,
    // qpc 1, an emulate_end.
    EXPECT_NE(text.find("_frames\r\n1,1,-,0,emulate_end,"), std::string::npos);  // the oldest kept record

    // Inactive: nothing is written.
    r.trace.active = false;
    files.files.clear();
    EXPECT_TRUE(writePerformanceDiagnostic(writer, L"C:\\zorv\\save", r.trace, smallInputs()).ok);
    EXPECT_TRUE(files.files.empty());
}

}  // namespace
