#include "output/windows/Recorders.h"

#include <mferror.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/WindowsFiles.h"
#include "support/MediaTestData.h"

namespace qira::output {
namespace {

using Microsoft::WRL::ComPtr;
using test::fixedTime;
using test::kIdentity;
using test::kPeriod342;
using test::narrow;

bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// What a fake sink writer was asked to do, and the failures it is told to give.
struct SinkLog {
    struct Sample {
        DWORD stream = 0;
        LONGLONG time = 0;
        LONGLONG duration = 0;
        DWORD length = 0;
    };
    std::wstring url;
    std::vector<ComPtr<IMFMediaType>> outputTypes;
    std::vector<ComPtr<IMFMediaType>> inputTypes;
    std::vector<Sample> samples;
    HRESULT addStreamResult = S_OK;
    HRESULT finalizeResult = S_OK;
    int failingSample = -1;  // the write of this sample (counted from 0) fails with E_FAIL
    bool begun = false;
    bool finalized = false;
    bool released = false;
};

// A sink writer that creates its file, records the calls and writes a few
// bytes when it is finalised. (COM objects are destroyed by Release.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FakeSinkWriter final : public IMFSinkWriter {
public:
    FakeSinkWriter(SinkLog& log, const std::wstring& url) : log_(log) {
        log_.url = url;
        test::writeWholeFile(url, "", 0);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMFSinkWriter)) {
            *object = static_cast<IMFSinkWriter*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            log_.released = true;
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE AddStream(IMFMediaType* type, DWORD* index) override {
        if (FAILED(log_.addStreamResult)) {
            return log_.addStreamResult;
        }
        log_.outputTypes.emplace_back(type);
        *index = static_cast<DWORD>(log_.outputTypes.size() - 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetInputMediaType(DWORD, IMFMediaType* type, IMFAttributes*) override {
        log_.inputTypes.emplace_back(type);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginWriting() override {
        log_.begun = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteSample(DWORD index, IMFSample* sample) override {
        if (static_cast<int>(log_.samples.size()) == log_.failingSample) {
            return E_FAIL;
        }
        SinkLog::Sample entry;
        entry.stream = index;
        sample->GetSampleTime(&entry.time);
        sample->GetSampleDuration(&entry.duration);
        sample->GetTotalLength(&entry.length);
        log_.samples.push_back(entry);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendStreamTick(DWORD, LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PlaceMarker(DWORD, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyEndOfSegment(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Flush(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Finalize() override {
        if (FAILED(log_.finalizeResult)) {
            return log_.finalizeResult;
        }
        log_.finalized = test::writeWholeFile(log_.url, "fake mp4", 8);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*) override { return E_NOTIMPL; }

private:
    LONG references_ = 1;
    SinkLog& log_;
};
#pragma GCC diagnostic pop

struct Counters {
    int startups = 0;
    int shutdowns = 0;
};

Mp4RecorderOptions optionsFor(Counters& counters, SinkLog* log, WORD milliseconds = 41) {
    Mp4RecorderOptions options;
    const SYSTEMTIME time = fixedTime(milliseconds);
    options.localTime = [time] { return time; };
    options.startMediaFoundation = [&counters] {
        ++counters.startups;
        return MFStartup(MF_VERSION, MFSTARTUP_FULL);
    };
    options.shutdownMediaFoundation = [&counters] {
        ++counters.shutdowns;
        MFShutdown();
    };
    if (log != nullptr) {
        options.createSinkWriter = [log](const std::wstring& url, IMFAttributes* attributes, IMFSinkWriter** writer) {
            UINT32 hardware = 0;
            UINT32 throttling = 0;
            if (FAILED(attributes->GetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, &hardware)) ||
                FAILED(attributes->GetUINT32(MF_SINK_WRITER_DISABLE_THROTTLING, &throttling)) || hardware != 1 ||
                throttling != 1) {
                return E_UNEXPECTED;
            }
            *writer = new FakeSinkWriter(*log, url);
            return S_OK;
        };
    }
    return options;
}

// One attribute of a media type with its value: a GUID, or a number of
// 32 or 64 bits (sizes and ratios packed with the first value above).
struct Attribute {
    const GUID* key;
    const char* name;
    enum class Kind { Guid, Number32, Number64 } kind;
    const GUID* guid;
    UINT64 number;
};
#define ZORV_GUID_ATTRIBUTE(key, value) Attribute{&key, #key, Attribute::Kind::Guid, &value, 0}
#define ZORV_NUMBER_ATTRIBUTE(key, value) Attribute{&key, #key, Attribute::Kind::Number32, nullptr, value}
#define ZORV_PAIR_ATTRIBUTE(key, high, low) \
    Attribute{&key, #key, Attribute::Kind::Number64, nullptr, (UINT64{high} << 32) | (low)}

// The media type holds these attributes with these values, and no others.
void expectAttributes(IMFMediaType* type, const std::vector<Attribute>& expected) {
    UINT32 count = 0;
    ASSERT_TRUE(SUCCEEDED(type->GetCount(&count)));
    EXPECT_EQ(count, expected.size());
    for (const Attribute& a : expected) {
        SCOPED_TRACE(a.name);
        if (a.kind == Attribute::Kind::Guid) {
            GUID value{};
            ASSERT_TRUE(SUCCEEDED(type->GetGUID(*a.key, &value)));
            EXPECT_TRUE(IsEqualGUID(value, *a.guid));
        } else if (a.kind == Attribute::Kind::Number32) {
            UINT32 value = 0;
            ASSERT_TRUE(SUCCEEDED(type->GetUINT32(*a.key, &value)));
            EXPECT_EQ(value, a.number);
        } else {
            UINT64 value = 0;
            ASSERT_TRUE(SUCCEEDED(type->GetUINT64(*a.key, &value)));
            EXPECT_EQ(value >> 32, a.number >> 32);
            EXPECT_EQ(value & 0xFFFFFFFFu, a.number & 0xFFFFFFFFu);
        }
    }
}

void expectNoApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) {
        CoUninitialize();
    }
}

TEST(Mp4Recorder, WithoutAWorkingSinkWriterTheStartFailsCleanly) {
    test::ScratchFolder exe;
    Counters counters;
    std::unique_ptr<Mp4Recorder> slot;
    RecordingResult r;
    Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, nullptr));
    if (!underWine()) {
        // Windows has the H.264 and AAC encoders: the whole recording works.
        ASSERT_TRUE(r.ok) << narrow(r.message);
        const auto frame = test::testFrame(0);
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
        EXPECT_TRUE(r.ok) << narrow(r.message);
        Mp4Recorder::stop(r, slot);
        EXPECT_TRUE(r.ok) << narrow(r.message);
        EXPECT_EQ(r.path, exe.join(L"record\\Zorv-0123456789ab-20240307-090502-041.mp4"));
        return;
    }
    // Wine's Media Foundation cannot create an MP4 sink writer.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.message, L"Creating the MP4 recording failed (0x80070057).");
    EXPECT_FALSE(slot);
    EXPECT_EQ(counters.startups, 1);
    EXPECT_EQ(counters.shutdowns, 1);
    EXPECT_TRUE(test::listFolder(exe.join(L"record")).empty());
    expectNoApartment();

    // A thread already in the multithreaded apartment keeps it.
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::unique_ptr<Mp4Recorder> other;
        RecordingResult failed;
        Mp4Recorder::start(failed, other, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, nullptr));
        EXPECT_EQ(failed.message, L"Creating the MP4 recording failed (0x80070057).");
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    }).join();
    EXPECT_EQ(counters.startups, 2);
    EXPECT_EQ(counters.shutdowns, 2);
}

TEST(Mp4Recorder, WritesTimedSamplesAndPublishesTheFile) {
    test::ScratchFolder exe;
    Counters counters;
    SinkLog log;
    std::unique_ptr<Mp4Recorder> slot;
    RecordingResult r;
    Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
    ASSERT_TRUE(r.ok) << narrow(r.message);
    ASSERT_TRUE(slot && slot->isOpen());
    EXPECT_TRUE(log.begun);

    // The file being written: hidden, in the record folder, under a fresh name.
    const std::wstring record = exe.join(L"record");
    ASSERT_EQ(log.url.rfind(record + L"\\.Zorv-", 0), 0u) << narrow(log.url);
    EXPECT_EQ(log.url.size(), record.size() + 1 + 6 + 32 + 8);
    EXPECT_EQ(log.url.substr(log.url.size() - 8), L".tmp.mp4");
    EXPECT_NE(GetFileAttributesW(log.url.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

    // The stream types.
    ASSERT_EQ(log.outputTypes.size(), 2u);
    ASSERT_EQ(log.inputTypes.size(), 2u);
    // 342-dot mode: 107,386,350 / 1,792,080 = 3,579,545 / 59,736 frames a second.
    const std::vector<Attribute> videoOut = {
        ZORV_GUID_ATTRIBUTE(MF_MT_MAJOR_TYPE, MFMediaType_Video),
        ZORV_GUID_ATTRIBUTE(MF_MT_SUBTYPE, MFVideoFormat_H264),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AVG_BITRATE, 2'500'000),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_INTERLACE_MODE, 2),
        ZORV_PAIR_ATTRIBUTE(MF_MT_FRAME_SIZE, 320, 240),
        ZORV_PAIR_ATTRIBUTE(MF_MT_FRAME_RATE, 3'579'545, 59'736),
        ZORV_PAIR_ATTRIBUTE(MF_MT_PIXEL_ASPECT_RATIO, 1, 1),
    };
    const std::vector<Attribute> videoIn = {
        ZORV_GUID_ATTRIBUTE(MF_MT_MAJOR_TYPE, MFMediaType_Video),
        ZORV_GUID_ATTRIBUTE(MF_MT_SUBTYPE, MFVideoFormat_RGB32),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_INTERLACE_MODE, 2),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_DEFAULT_STRIDE, 1'280),
        ZORV_PAIR_ATTRIBUTE(MF_MT_FRAME_SIZE, 320, 240),
        ZORV_PAIR_ATTRIBUTE(MF_MT_FRAME_RATE, 3'579'545, 59'736),
        ZORV_PAIR_ATTRIBUTE(MF_MT_PIXEL_ASPECT_RATIO, 1, 1),
    };
    const std::vector<Attribute> audioOut = {
        ZORV_GUID_ATTRIBUTE(MF_MT_MAJOR_TYPE, MFMediaType_Audio),
        ZORV_GUID_ATTRIBUTE(MF_MT_SUBTYPE, MFAudioFormat_AAC),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_NUM_CHANNELS, 2),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48'000),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_BITS_PER_SAMPLE, 16),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 16'000),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AAC_PAYLOAD_TYPE, 0),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0x29),
    };
    const std::vector<Attribute> audioIn = {
        ZORV_GUID_ATTRIBUTE(MF_MT_MAJOR_TYPE, MFMediaType_Audio),
        ZORV_GUID_ATTRIBUTE(MF_MT_SUBTYPE, MFAudioFormat_PCM),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_NUM_CHANNELS, 2),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48'000),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_BITS_PER_SAMPLE, 16),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_BLOCK_ALIGNMENT, 4),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 192'000),
        ZORV_NUMBER_ATTRIBUTE(MF_MT_ALL_SAMPLES_INDEPENDENT, 1),
    };
    expectAttributes(log.outputTypes[0].Get(), videoOut);
    expectAttributes(log.inputTypes[0].Get(), videoIn);
    expectAttributes(log.outputTypes[1].Get(), audioOut);
    expectAttributes(log.inputTypes[1].Get(), audioIn);

    // Three frames and four audio blocks.
    const auto frame = test::testFrame(0);
    const auto sound = test::testSound(256, 0);
    for (int n = 0; n < 3; ++n) {
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
        ASSERT_TRUE(r.ok) << narrow(r.message);
        for (int b = 0; b < (n == 0 ? 2 : 1); ++b) {
            Mp4Recorder::writeAudioBlock(r, slot, sound.data(), 256);
            ASSERT_TRUE(r.ok) << narrow(r.message);
        }
    }
    LONGLONG videoTime = 0;
    LONGLONG audioTime = 0;
    int videoSamples = 0;
    for (const SinkLog::Sample& s : log.samples) {
        if (s.stream == 0) {
            EXPECT_EQ(s.time, videoTime);
            EXPECT_TRUE(s.duration == 166'881 || s.duration == 166'882) << s.duration;
            EXPECT_EQ(s.length, 307'200u);
            videoTime += s.duration;
            ++videoSamples;
        } else {
            EXPECT_EQ(s.stream, 1u);
            EXPECT_EQ(s.time, audioTime);
            EXPECT_TRUE(s.duration == 53'333 || s.duration == 53'334) << s.duration;
            EXPECT_EQ(s.length, 1'024u);
            audioTime += s.duration;
        }
    }
    EXPECT_EQ(videoSamples, 3);
    EXPECT_EQ(log.samples.size(), 7u);

    Mp4Recorder::stop(r, slot);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    EXPECT_FALSE(slot);
    EXPECT_TRUE(log.finalized);
    EXPECT_TRUE(log.released);
    EXPECT_EQ(r.path, record + L"\\Zorv-0123456789ab-20240307-090502-041.mp4");
    EXPECT_EQ(test::readWholeFile(r.path).size(), 8u);
    EXPECT_EQ(test::listFolder(record), std::vector<std::wstring>{L"Zorv-0123456789ab-20240307-090502-041.mp4"});
    EXPECT_EQ(counters.startups, 1);
    EXPECT_EQ(counters.shutdowns, 1);
    expectNoApartment();

    // A second recording in the same millisecond.
    SinkLog second;
    Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &second));
    ASSERT_TRUE(r.ok) << narrow(r.message);
    Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
    Mp4Recorder::stop(r, slot);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    EXPECT_EQ(r.path, record + L"\\Zorv-0123456789ab-20240307-090502-041-001.mp4");
    EXPECT_EQ(test::readWholeFile(record + L"\\Zorv-0123456789ab-20240307-090502-041.mp4").size(), 8u);
}

TEST(Mp4Recorder, FailuresDiscardTheRecording) {
    test::ScratchFolder exe;
    const std::wstring record = exe.join(L"record");
    Counters counters;
    const auto frame = test::testFrame(0);
    const auto sound = test::testSound(256, 0);
    RecordingResult r;

    // A failed write sticks: every later write and the stop report it.
    {
        SinkLog log;
        log.failingSample = 1;
        std::unique_ptr<Mp4Recorder> slot;
        Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
        ASSERT_TRUE(r.ok) << narrow(r.message);
        Mp4Recorder::writeAudioBlock(r, slot, sound.data(), 256);
        ASSERT_TRUE(r.ok);
        const std::wstring sticky = L"Writing a video frame failed (0x80004005).";
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
        EXPECT_EQ(r.message, sticky);
        Mp4Recorder::writeAudioBlock(r, slot, sound.data(), 256);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, sticky);
        EXPECT_EQ(log.samples.size(), 1u);
        Mp4Recorder::stop(r, slot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, sticky);
        EXPECT_TRUE(test::listFolder(record).empty());
    }
    // A timestamp that cannot be represented sticks too.
    {
        SinkLog log;
        std::unique_ptr<Mp4Recorder> slot;
        Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
        ASSERT_TRUE(r.ok);
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), 0);
        EXPECT_EQ(r.message, L"The recording video timestamp overflowed safely.");
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
        EXPECT_EQ(r.message, L"The recording video timestamp overflowed safely.");
        Mp4Recorder::stop(r, slot);
        EXPECT_EQ(r.message, L"The recording video timestamp overflowed safely.");
        EXPECT_TRUE(test::listFolder(record).empty());
    }
    // Finalising fails.
    {
        SinkLog log;
        log.finalizeResult = E_UNEXPECTED;
        std::unique_ptr<Mp4Recorder> slot;
        Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
        ASSERT_TRUE(r.ok);
        Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
        Mp4Recorder::stop(r, slot);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, L"Finalizing the MP4 recording failed (0x8000FFFF).");
        EXPECT_TRUE(log.released);
        EXPECT_TRUE(test::listFolder(record).empty());
    }
    // The encoder cannot be configured.
    {
        SinkLog log;
        log.addStreamResult = MF_E_INVALIDMEDIATYPE;
        std::unique_ptr<Mp4Recorder> slot;
        Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, L"Configuring the Windows H.264/AAC encoder failed (0xC00D36B4).");
        EXPECT_FALSE(slot);
        EXPECT_TRUE(log.released);
        EXPECT_TRUE(test::listFolder(record).empty());
    }
    EXPECT_EQ(counters.startups, counters.shutdowns);
    expectNoApartment();
}

TEST(Mp4Recorder, StartRefusalsAndInactiveSlots) {
    test::ScratchFolder exe;
    Counters counters;
    SinkLog log;
    std::unique_ptr<Mp4Recorder> slot;
    RecordingResult r;
    const std::wstring identity = kIdentity;
    std::wstring upper = identity;
    upper[63] = L'F';
    Mp4Recorder::start(r, slot, L"C:", kIdentity, 64, kPeriod342, optionsFor(counters, &log));
    EXPECT_EQ(r.message, L"The executable directory is invalid.");
    for (const std::wstring& bad : {identity.substr(0, 63), upper}) {
        Mp4Recorder::start(r, slot, exe.path(), bad.c_str(), bad.size(), kPeriod342, optionsFor(counters, &log));
        EXPECT_EQ(r.message, L"The recording requires a normalized ROM SHA-256 identity.");
    }
    for (const std::uint64_t period : {0ull, 0x1'0000'0000ull}) {
        Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, period, optionsFor(counters, &log));
        EXPECT_EQ(r.message, L"The emulated video timing cannot be represented safely.");
    }
    EXPECT_FALSE(slot);
    EXPECT_EQ(counters.startups, 0);

    const auto frame = test::testFrame(0);
    Mp4Recorder::writeVideoFrame(r, slot, frame.data(), kPeriod342);
    EXPECT_EQ(r.message, L"No recording is active.");
    Mp4Recorder::writeAudioBlock(r, slot, nullptr, 1);
    EXPECT_EQ(r.message, L"No recording is active.");
    Mp4Recorder::stop(r, slot);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, L"No recording is active.");

    Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &log));
    ASSERT_TRUE(r.ok);
    Mp4Recorder* running = slot.get();
    SinkLog unused;
    Mp4Recorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, optionsFor(counters, &unused));
    EXPECT_EQ(r.message, L"A recording is already active.");
    EXPECT_EQ(slot.get(), running);
    EXPECT_TRUE(unused.url.empty());
    Mp4Recorder::stop(r, slot);
    EXPECT_TRUE(r.ok) << narrow(r.message);
}

}  // namespace
}  // namespace qira::output
