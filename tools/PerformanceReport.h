#pragma once
// The performance diagnostic report (Zorv-performance-diagnostic.txt in the
// save folder): system and device information as key=value lines, a table
// per second of the trace (frame rates, deadline misses, underruns, audio
// queue levels, 95th-percentile and maximum timings) and the trace's events
// table. Everything here is formatting over plain records that the Windows
// side fills from the system, the presenter and the audio output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/AtomicWriter.h"
#include "output/AudioRing.h"
#include "output/PresenterLayout.h"
#include "tools/PresentationTrace.h"

namespace qira::tools {

struct DiagnosticSystemInfo {
    std::uint64_t qpcFrequency = 0;           // QueryPerformanceFrequency
    std::uint32_t logicalProcessors = 0;      // active processors of all groups
    std::uint32_t processorArchitecture = 0;  // native system information's code
    std::optional<std::uint64_t> totalPhysicalMemoryBytes;  // when the memory status call succeeded
    struct Version {
        std::uint32_t major = 0;
        std::uint32_t minor = 0;
        std::uint32_t build = 0;
    };
    std::optional<Version> windowsVersion;  // when RtlGetVersion exists and succeeded
    struct DisplayMode {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t frequencyHz = 0;
    };
    std::optional<DisplayMode> display;  // the primary display's current mode, when readable
};

// The presenter's statistics at the moment of the report.
// The presenter's and the audio output's statistics at the moment of the
// report.
using DiagnosticVideoStatistics = output::VideoPresenterStatistics;
using DiagnosticAudioStatistics = output::AudioOutputStatistics;

struct DiagnosticReportInputs {
    DiagnosticSystemInfo system;
    bool fullscreen = false;
    // The video filter's configuration name; empty prints "nearest" (so does
    // a filter number outside 1-10).
    std::string videoFilterName;
    std::wstring gameId;  // empty when no game is loaded
    DiagnosticVideoStatistics video;
    DiagnosticAudioStatistics audio;
};

inline constexpr std::string_view kZorvVersion = "0.0.8b";
inline constexpr std::wstring_view kPerformanceReportFileName = L"Zorv-performance-diagnostic.txt";

// "-" when the frequency is 0 or the microseconds would overflow; otherwise
// whole milliseconds, ".", and three digits of microseconds (12,345 ticks at
// 10 MHz: "1.234").
void appendTicksAsMilliseconds(std::string& out, std::uint64_t ticks, std::uint64_t frequency);
// The nearest-rank 95th percentile: the k-th smallest, k = ceil(0.95 n).
// Reorders the samples; the list must not be empty.
std::uint64_t nearestRankP95(std::vector<std::uint64_t>& samples);
// "-,-" for no samples; otherwise the 95th percentile and the maximum.
void appendP95AndMax(std::string& out, std::vector<std::uint64_t>& samples, std::uint64_t frequency);

// The game identity with every character but A-Z, a-z, 0-9 and "-" made
// "_"; "none" when empty.
std::string gameIdentifierText(std::wstring_view gameId);

// The four audio frame totals of the report: accumulated over the ring
// (increases added, a counter that went down because the output was
// reopened added whole; saturating), or the live values for an empty ring.
struct AudioTotals {
    std::uint64_t receivedFrames = 0;
    std::uint64_t playedFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t underruns = 0;
};
AudioTotals accumulateAudioTotals(const PresentationTrace& trace, const DiagnosticAudioStatistics& live);

inline constexpr std::uint32_t kNoQueueLevel = 0xFFFFFFFF;

// One row of the per-second table.
struct SecondStats {
    std::uint64_t second = 0;
    std::int64_t guestFrame = kNoGuestFrame;
    std::uint64_t guestFps = 0;
    std::uint64_t presentedFps = 0;
    std::uint64_t deadlineMisses = 0;
    std::uint64_t audioUnderruns = 0;
    std::uint32_t audioQueueMin = kNoQueueLevel;
    std::uint32_t audioQueueEnd = 0;
    std::vector<std::uint64_t> emulateTicks;
    std::vector<std::uint64_t> renderTicks;
    std::vector<std::uint64_t> presentTicks;
};
// The rows for the seconds that hold records (none for an empty ring or a
// frequency of 0).
std::vector<SecondStats> buildSecondStats(const PresentationTrace& trace, std::uint64_t frequency);

// The whole report. May throw std::bad_alloc or std::length_error.
std::string performanceReportText(const PresentationTrace& trace, const DiagnosticReportInputs& inputs);

// Writes the report into the save folder when the trace is active; ok with
// nothing written when it is not.
state::AtomicWriteResult writePerformanceDiagnostic(state::AtomicWriteHost& host, const std::wstring& saveFolder,
                                                    const PresentationTrace& trace,
                                                    const DiagnosticReportInputs& inputs);

}  // namespace qira::tools
