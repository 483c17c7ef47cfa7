#include "tools/PerformanceReport.h"

#include "media/BinaryFile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace qira::tools {

namespace {

constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kReservedSecondRows = 180;

constexpr std::string_view kPerSecondHeader =
    "second,guest_frame,guest_fps,presented_fps,deadline_misses,audio_underruns,audio_queue_min_frames,"
    "audio_queue_end_frames,emulate_p95_ms,emulate_max_ms,render_p95_ms,render_max_ms,present_p95_ms,"
    "present_max_ms\r\n";

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kLargest - b ? kLargest : a + b;
}

// Adds the counter's growth from `previous` to `value`; a counter that went
// down restarted, so all of it is new.
std::uint64_t accumulate(std::uint64_t total, std::uint64_t previous, std::uint64_t value) {
    return saturatingAdd(total, value >= previous ? value - previous : value);
}

// A remembered start time of a stage (emulation, render, present).
struct StartMark {
    std::uint64_t at = 0;
    bool isSet = false;
    void set(std::uint64_t qpc) {
        at = qpc;
        isSet = true;
    }
    void clear() { isSet = false; }
};

// Each key=value line of the report after the first key is preceded by CR LF.
class KeyLines {
public:
    explicit KeyLines(std::string& out) : out_(out) {}
    void add(std::string_view key, std::string_view value) {
        begin(key);
        out_.append(value);
    }
    void add(std::string_view key, std::uint64_t value) {
        begin(key);
        appendUnsigned(out_, value);
    }
    void addSigned(std::string_view key, std::int64_t value) {
        begin(key);
        appendSigned(out_, value);
    }
    void addFlag(std::string_view key, bool value) { add(key, value ? "1" : "0"); }

private:
    void begin(std::string_view key) {
        if (!first_) {
            out_.append("\r\n");
        }
        first_ = false;
        out_.append(key).push_back('=');
    }
    std::string& out_;
    bool first_ = true;
};

}  // namespace

void appendTicksAsMilliseconds(std::string& out, std::uint64_t ticks, std::uint64_t frequency) {
    if (frequency == 0) {
        out.push_back('-');
        return;
    }
    const std::uint64_t whole = ticks / frequency;
    const std::uint64_t remainder = ticks % frequency;
    if (whole > kLargest / kMicrosPerSecond || remainder > kLargest / kMicrosPerSecond) {
        out.push_back('-');
        return;
    }
    const std::uint64_t fraction = remainder * kMicrosPerSecond / frequency;
    if (whole * kMicrosPerSecond > kLargest - fraction) {
        out.push_back('-');
        return;
    }
    const std::uint64_t micros = whole * kMicrosPerSecond + fraction;
    appendUnsigned(out, micros / 1000);
    const std::uint64_t rest = micros % 1000;
    out.push_back('.');
    out.push_back(static_cast<char>('0' + rest / 100));
    out.push_back(static_cast<char>('0' + rest / 10 % 10));
    out.push_back(static_cast<char>('0' + rest % 10));
}

std::uint64_t nearestRankP95(std::vector<std::uint64_t>& samples) {
    const std::size_t k = (samples.size() * 95 + 99) / 100;  // ceil(0.95 n), at least 1
    const auto kth = samples.begin() + static_cast<std::ptrdiff_t>(k - 1);
    std::nth_element(samples.begin(), kth, samples.end());
    return *kth;
}

void appendP95AndMax(std::string& out, std::vector<std::uint64_t>& samples, std::uint64_t frequency) {
    if (samples.empty()) {
        out.append("-,-");
        return;
    }
    const std::uint64_t p95 = nearestRankP95(samples);
    const std::uint64_t maximum = *std::max_element(samples.begin(), samples.end());
    appendTicksAsMilliseconds(out, p95, frequency);
    out.push_back(',');
    appendTicksAsMilliseconds(out, maximum, frequency);
}

std::string gameIdentifierText(std::wstring_view gameId) {
    if (gameId.empty()) {
        return "none";
    }
    std::string text;
    text.reserve(gameId.size());
    for (const wchar_t c : gameId) {
        const bool kept = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-';
        text.push_back(kept ? static_cast<char>(c) : '_');
    }
    return text;
}

AudioTotals accumulateAudioTotals(const PresentationTrace& trace, const DiagnosticAudioStatistics& live) {
    if (trace.count == 0 || !trace.ring) {
        return {live.receivedFrames, live.playedFrames, live.droppedFrames, live.underruns};
    }
    const TraceRecord& first = traceRecordAt(trace, 0);
    AudioTotals totals{first.audioReceivedFrames, first.audioPlayedFrames, first.audioDroppedFrames,
                       first.audioUnderruns};
    const TraceRecord* previous = &first;
    for (std::uint32_t i = 1; i < trace.count; ++i) {
        const TraceRecord& record = traceRecordAt(trace, i);
        totals.receivedFrames =
            accumulate(totals.receivedFrames, previous->audioReceivedFrames, record.audioReceivedFrames);
        totals.playedFrames = accumulate(totals.playedFrames, previous->audioPlayedFrames, record.audioPlayedFrames);
        totals.droppedFrames =
            accumulate(totals.droppedFrames, previous->audioDroppedFrames, record.audioDroppedFrames);
        totals.underruns = accumulate(totals.underruns, previous->audioUnderruns, record.audioUnderruns);
        previous = &record;
    }
    return totals;
}

std::vector<SecondStats> buildSecondStats(const PresentationTrace& trace, std::uint64_t frequency) {
    std::vector<SecondStats> rows;
    if (trace.count == 0 || !trace.ring || frequency == 0) {
        return rows;
    }
    rows.reserve(kReservedSecondRows);
    const std::uint64_t t0 = traceRecordAt(trace, 0).qpc;
    std::uint64_t previousUnderruns = traceRecordAt(trace, 0).audioUnderruns;
    StartMark emulateStart;
    StartMark renderStart;
    StartMark presentStart;
    for (std::uint32_t i = 0; i < trace.count; ++i) {
        const TraceRecord& record = traceRecordAt(trace, i);
        if (record.qpc < t0) {
            previousUnderruns = record.audioUnderruns;
            continue;
        }
        const std::uint64_t second = (record.qpc - t0) / frequency;
        if (rows.empty() || rows.back().second != second) {
            rows.emplace_back();
            rows.back().second = second;
        }
        SecondStats& row = rows.back();
        if (record.guestFrame != kNoGuestFrame) {
            row.guestFrame = record.guestFrame;
        }
        if (record.audioReceivedFrames != 0) {
            const std::uint64_t queued =
                std::uint64_t{record.audioRingQueuedFrames} + record.audioDeviceQueuedFrames;
            if (queued > std::numeric_limits<std::uint32_t>::max()) {
                row.audioQueueEnd = kNoQueueLevel;
            } else {
                row.audioQueueMin = std::min(row.audioQueueMin, static_cast<std::uint32_t>(queued));
                row.audioQueueEnd = static_cast<std::uint32_t>(queued);
            }
        }
        if (record.audioUnderruns > previousUnderruns) {
            row.audioUnderruns = saturatingAdd(row.audioUnderruns, record.audioUnderruns - previousUnderruns);
        }
        previousUnderruns = record.audioUnderruns;
        switch (record.event) {
        case kTraceEmulateBegin:
            emulateStart.set(record.qpc);
            break;
        case kTraceEmulateEnd:
            ++row.guestFps;
            if (emulateStart.isSet && record.qpc >= emulateStart.at) {
                row.emulateTicks.push_back(record.qpc - emulateStart.at);
            }
            emulateStart.clear();
            renderStart.set(record.qpc);
            break;
        case kTraceRenderComplete:
            if (renderStart.isSet && record.qpc >= renderStart.at) {
                row.renderTicks.push_back(record.qpc - renderStart.at);
            }
            renderStart.clear();
            break;
        case kTraceClockReanchor:
            ++row.deadlineMisses;
            break;
        case kTracePresentSubmit:
            presentStart.set(record.qpc);
            break;
        case kTracePresentSuccess:
            ++row.presentedFps;
            if (presentStart.isSet && record.qpc >= presentStart.at) {
                row.presentTicks.push_back(record.qpc - presentStart.at);
            }
            presentStart.clear();
            break;
        case kTracePresentNotDisplayed:
            presentStart.clear();
            break;
        default:
            break;
        }
    }
    return rows;
}

std::string performanceReportText(const PresentationTrace& trace, const DiagnosticReportInputs& inputs) {
    const DiagnosticSystemInfo& system = inputs.system;
    const DiagnosticVideoStatistics& video = inputs.video;
    const DiagnosticAudioStatistics& audio = inputs.audio;
    constexpr std::uint64_t kMiB = 1'048'576;

    std::string out;
    out.reserve(std::size_t{trace.count} * 180 + 16'384);
    out.append("zorv_performance_diagnostic=1\r\nzorv_version=").append(kZorvVersion).append("\r\n");
    KeyLines keys(out);
    keys.add("qpc_frequency", system.qpcFrequency);
    keys.add("logical_processors", system.logicalProcessors);
    keys.add("processor_architecture", system.processorArchitecture);
    if (system.totalPhysicalMemoryBytes) {
        keys.add("physical_memory_mb", *system.totalPhysicalMemoryBytes / kMiB);
    }
    if (system.windowsVersion) {
        std::string version;
        appendUnsigned(version, system.windowsVersion->major);
        version.push_back('.');
        appendUnsigned(version, system.windowsVersion->minor);
        version.push_back('.');
        appendUnsigned(version, system.windowsVersion->build);
        keys.add("windows_version", version);
    }
    keys.addFlag("fullscreen", inputs.fullscreen);
    keys.add("video_filter", inputs.videoFilterName.empty() ? std::string_view("nearest") : inputs.videoFilterName);
    keys.add("game_identifier", gameIdentifierText(inputs.gameId));
    keys.add("trace_records", trace.count);
    keys.add("trace_capacity", kTraceCapacity);
    keys.addFlag("trace_buffer_full", trace.count == kTraceCapacity);
    keys.addFlag("video_active", video.active);
    keys.addFlag("video_using_warp", video.usingWarp);
    keys.add("video_adapter_vendor_id", video.adapterVendorId);
    keys.add("video_adapter_device_id", video.adapterDeviceId);
    keys.add("video_feature_level", video.featureLevel);
    keys.add("video_dedicated_memory_mb", video.dedicatedVideoMemory / kMiB);
    keys.add("video_shared_memory_mb", video.sharedSystemMemory / kMiB);
    keys.addSigned("video_client_width", video.clientWidth);
    keys.addSigned("video_client_height", video.clientHeight);
    keys.add("video_submitted_frames", video.submittedFrames);
    keys.add("video_presented_frames", video.presentedFrames);
    keys.add("video_device_recoveries", video.deviceRecoveries);
    keys.addSigned("video_last_hresult", video.lastHresult);
    if (system.display) {
        keys.add("display_width", system.display->width);
        keys.add("display_height", system.display->height);
        keys.add("display_frequency_hz", system.display->frequencyHz);
    }
    keys.addFlag("audio_active", audio.active);
    keys.addFlag("audio_failed", audio.failed);
    keys.addFlag("audio_started", audio.started);
    keys.add("audio_last_error", audio.lastError);
    const AudioTotals totals = accumulateAudioTotals(trace, audio);
    keys.add("audio_received_frames", totals.receivedFrames);
    keys.add("audio_played_frames", totals.playedFrames);
    keys.add("audio_dropped_frames", totals.droppedFrames);
    keys.add("audio_underruns", totals.underruns);

    out.append("\r\n\r\nPER_SECOND_CSV\r\n").append(kPerSecondHeader);
    const std::uint64_t frequency = system.qpcFrequency;
    for (SecondStats& row : buildSecondStats(trace, frequency)) {
        appendUnsigned(out, row.second);
        out.push_back(',');
        if (row.guestFrame == kNoGuestFrame) {
            out.push_back('-');
        } else {
            appendSigned(out, row.guestFrame);
        }
        for (const std::uint64_t value : {row.guestFps, row.presentedFps, row.deadlineMisses, row.audioUnderruns}) {
            out.push_back(',');
            appendUnsigned(out, value);
        }
        out.push_back(',');
        if (row.audioQueueMin == kNoQueueLevel) {
            out.push_back('-');
        } else {
            appendUnsigned(out, row.audioQueueMin);
        }
        out.push_back(',');
        appendUnsigned(out, row.audioQueueEnd);
        for (std::vector<std::uint64_t>* list : {&row.emulateTicks, &row.renderTicks, &row.presentTicks}) {
            out.push_back(',');
            appendP95AndMax(out, *list, frequency);
        }
        out.append("\r\n");
    }
    out.append("\r\nEVENTS_CSV\r\n");
    appendEventsCsv(out, trace);
    return out;
}

state::AtomicWriteResult writePerformanceDiagnostic(state::AtomicWriteHost& host, const std::wstring& saveFolder,
                                                    const PresentationTrace& trace,
                                                    const DiagnosticReportInputs& inputs) {
    if (!trace.active) {
        return {true, {}};
    }
    return writeBuiltText(
        host, state::joinPath(saveFolder, std::wstring(kPerformanceReportFileName)),
        [&](std::string& text) { text = performanceReportText(trace, inputs); },
        {L"Performance diagnostic could not allocate its output buffer.",
         L"Performance diagnostic output exceeded its safe size.", L"Performance diagnostic could not be serialized."});
}

}  // namespace qira::tools
