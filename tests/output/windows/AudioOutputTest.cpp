#include "output/windows/AudioOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace qira::output {

struct AudioOutputTestProbe {
    static void setCounters(AudioOutput& out, std::uint64_t value) {
        AcquireSRWLockExclusive(&out.lock);
        out.receivedFrames = out.acceptedFrames = out.playedFrames = out.droppedFrames = out.underruns = value;
        ReleaseSRWLockExclusive(&out.lock);
    }
};

namespace {

// A waveOut device that plays nothing by itself: written buffers stay queued
// until the test finishes them, as the device does when it has played them.
struct FakeWaveOut {
    std::mutex m;
    HANDLE doneEvent = nullptr;
    WAVEFORMATEX format{};
    DWORD openFlags = 0;
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT pauseResult = MMSYSERR_NOERROR;
    MMRESULT writeResult = MMSYSERR_NOERROR;
    int failPrepareAt = -1;
    std::deque<WAVEHDR*> queue;
    std::vector<std::vector<std::uint8_t>> written;  // the data of every write, in order
    int opens = 0, closes = 0, prepares = 0, unprepares = 0, writes = 0, pauses = 0, restarts = 0, resets = 0;
    int waits = 0;  // the audio thread went back to waiting
    HANDLE resetGate = nullptr;     // when set, a reset waits for it
    HANDLE resetEntered = nullptr;  // signalled when a reset begins

    void clear() {
        std::lock_guard<std::mutex> g(m);
        doneEvent = nullptr;
        format = {};
        openFlags = 0;
        openResult = pauseResult = writeResult = MMSYSERR_NOERROR;
        failPrepareAt = -1;
        queue.clear();
        written.clear();
        opens = closes = prepares = unprepares = writes = pauses = restarts = resets = waits = 0;
        resetGate = resetEntered = nullptr;
    }

    // Marks the oldest `n` queued buffers done and raises the callback event.
    void finish(std::size_t n) {
        std::lock_guard<std::mutex> g(m);
        for (std::size_t i = 0; i < n && !queue.empty(); ++i) {
            WAVEHDR* h = queue.front();
            queue.pop_front();
            h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
        }
        SetEvent(doneEvent);
    }

    // Raises the callback event without finishing a buffer.
    void signalDone() {
        std::lock_guard<std::mutex> g(m);
        SetEvent(doneEvent);
    }

    int get(int FakeWaveOut::*field) {
        std::lock_guard<std::mutex> g(m);
        return this->*field;
    }
};

FakeWaveOut fake;
const auto kDevice = reinterpret_cast<HWAVEOUT>(static_cast<std::uintptr_t>(0x5A5A));

MMRESULT WINAPI fakeOpen(LPHWAVEOUT out, UINT, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.opens;
    fake.format = *format;
    fake.openFlags = flags;
    if (fake.openResult != MMSYSERR_NOERROR) {
        return fake.openResult;
    }
    fake.doneEvent = reinterpret_cast<HANDLE>(callback);
    *out = kDevice;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeClose(HWAVEOUT) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.closes;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakePrepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    std::lock_guard<std::mutex> g(fake.m);
    if (fake.prepares++ == fake.failPrepareAt) {
        return MMSYSERR_NOMEM;
    }
    h->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeUnprepare(HWAVEOUT, LPWAVEHDR h, UINT) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.unprepares;
    if (h->dwFlags & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    h->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeWrite(HWAVEOUT, LPWAVEHDR h, UINT) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.writes;
    if (fake.writeResult != MMSYSERR_NOERROR) {
        return fake.writeResult;
    }
    h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
    fake.queue.push_back(h);
    const auto* data = reinterpret_cast<const std::uint8_t*>(h->lpData);
    fake.written.emplace_back(data, data + h->dwBufferLength);
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakePause(HWAVEOUT) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.pauses;
    return fake.pauseResult;
}
MMRESULT WINAPI fakeRestart(HWAVEOUT) {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.restarts;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI fakeReset(HWAVEOUT) {
    HANDLE gate = nullptr;
    {
        std::lock_guard<std::mutex> g(fake.m);
        ++fake.resets;
        gate = fake.resetGate;
        if (fake.resetEntered != nullptr) {
            SetEvent(fake.resetEntered);
        }
    }
    if (gate != nullptr) {
        WaitForSingleObject(gate, 5000);
    }
    std::lock_guard<std::mutex> g(fake.m);
    for (WAVEHDR* h : fake.queue) {
        h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
    }
    fake.queue.clear();
    if (fake.doneEvent != nullptr) {
        SetEvent(fake.doneEvent);
    }
    return MMSYSERR_NOERROR;
}

void fakeWaiting() {
    std::lock_guard<std::mutex> g(fake.m);
    ++fake.waits;
}

const WaveOutApi kFakeApi = {fakeOpen,  fakeClose,   fakePrepare, fakeUnprepare, fakeWrite,
                             fakePause, fakeRestart, fakeReset,   fakeWaiting};

bool waitFor(const std::function<bool()>& condition, DWORD limitMs = 5000) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!condition()) {
        if (GetTickCount64() > end) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

// Returns once the audio thread has gone through a whole pass that began
// after the call, so that it has seen everything done before and would
// have acted on it: twice the device's callback event is raised and the
// thread's next return to waiting awaited. A pass already under way at the
// call ends with the first return; the pass after it began later.
bool threadCaughtUp() {
    for (int round = 0; round < 2; ++round) {
        const int before = fake.get(&FakeWaveOut::waits);
        fake.signalDone();
        if (!waitFor([&] { return fake.get(&FakeWaveOut::waits) > before; })) {
            return false;
        }
    }
    return true;
}

// Frames n = first, first + 1, ...: left n, right -n.
std::vector<std::int16_t> frames(std::uint32_t count, std::uint32_t first = 0) {
    std::vector<std::int16_t> s;
    for (std::uint32_t n = first; n < first + count; ++n) {
        s.push_back(static_cast<std::int16_t>(n));
        s.push_back(static_cast<std::int16_t>(-static_cast<int>(n)));
    }
    return s;
}

class AudioOutputFake : public ::testing::Test {
protected:
    void SetUp() override {
        fake.clear();
        out = std::make_unique<AudioOutput>();
        out->useWaveOutApi(&kFakeApi);
    }
    void TearDown() override {
        out->close();
        out.reset();
        fake.clear();
    }

    // Pushes in blocks of at most 256 frames, as the frame driver does.
    void push(std::uint32_t count, std::uint32_t first = 0) {
        const auto s = frames(count, first);
        for (std::uint32_t done = 0; done < count; done += 256) {
            const std::uint32_t n = std::min(256u, count - done);
            out->push(s.data() + done * 2, n * 2);
        }
    }
    AudioOutputStatistics stats() const { return out->statistics(); }
    bool waitRestarts(int n) {
        return waitFor([&] { return fake.get(&FakeWaveOut::restarts) == n; });
    }
    void startPlaying() {
        ASSERT_TRUE(out->open());
        push(kAudioFirstStartFrames);
        ASSERT_TRUE(waitRestarts(1));
        ASSERT_TRUE(waitFor([&] { return stats().started; }));  // set just after the restart
    }

    std::unique_ptr<AudioOutput> out;
};

TEST_F(AudioOutputFake, OpensThePausedDeviceWithTheWaveFormat) {
    ASSERT_TRUE(out->open());
    EXPECT_EQ(fake.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(fake.format.nChannels, 2);
    EXPECT_EQ(fake.format.nSamplesPerSec, 48000u);
    EXPECT_EQ(fake.format.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(fake.format.nBlockAlign, 4);
    EXPECT_EQ(fake.format.wBitsPerSample, 16);
    EXPECT_EQ(fake.format.cbSize, 0);
    EXPECT_EQ(fake.openFlags, static_cast<DWORD>(CALLBACK_EVENT));
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 1);
    EXPECT_EQ(fake.get(&FakeWaveOut::prepares), 18);
    const auto s = stats();
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.failed);
    EXPECT_FALSE(s.started);

    out->close();
    EXPECT_EQ(fake.get(&FakeWaveOut::unprepares), 18);
    EXPECT_EQ(fake.get(&FakeWaveOut::closes), 1);
    EXPECT_FALSE(stats().active);
    out->close();  // closing twice is harmless
    EXPECT_EQ(fake.get(&FakeWaveOut::closes), 1);
}

TEST_F(AudioOutputFake, StartsWhenTheFirstThresholdIsQueuedWithEveryBufferWritten) {
    ASSERT_TRUE(out->open());
    push(4607);
    ASSERT_TRUE(threadCaughtUp());
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 0);
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 0);
    EXPECT_EQ(stats().ringQueued, 4607u);

    push(1, 4607);
    ASSERT_TRUE(waitRestarts(1));
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 18);
    ASSERT_TRUE(waitFor([&] { return stats().started; }));
    const auto s = stats();
    EXPECT_EQ(s.deviceQueued, 4608u);
    EXPECT_EQ(s.ringQueued, 0u);

    // The device received the frames in order, 256 to a buffer.
    std::lock_guard<std::mutex> g(fake.m);
    ASSERT_EQ(fake.written.size(), 18u);
    for (std::uint32_t b = 0; b < 18; ++b) {
        std::int16_t left = 0;
        std::memcpy(&left, fake.written[b].data(), 2);
        EXPECT_EQ(left, static_cast<std::int16_t>(b * 256));
        std::memcpy(&left, fake.written[b].data() + 1020, 2);
        EXPECT_EQ(left, static_cast<std::int16_t>(b * 256 + 255));
    }
}

TEST_F(AudioOutputFake, RefillsWhilePlayingAndRestartsAfterAnUnderrunAtTheLowerThreshold) {
    startPlaying();
    push(512);
    ASSERT_TRUE(threadCaughtUp());  // every buffer is in flight: nothing more is written
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 18);
    fake.finish(2);
    ASSERT_TRUE(waitFor([&] { return fake.get(&FakeWaveOut::writes) == 20; }));
    EXPECT_TRUE(waitFor([&] { return stats().playedFrames == 512; }));

    fake.finish(18);  // the device runs dry
    ASSERT_TRUE(waitFor([&] { return stats().underruns == 1; }));
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 2);
    auto s = stats();
    EXPECT_EQ(s.playedFrames, 5120u);
    EXPECT_EQ(s.deviceQueued, 0u);

    push(3071);
    ASSERT_TRUE(threadCaughtUp());
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 1);
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 20);
    push(1);
    ASSERT_TRUE(waitRestarts(2));
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 32);  // 12 buffers of 256
    s = stats();
    EXPECT_EQ(s.deviceQueued, 3072u);
    EXPECT_EQ(s.underruns, 1u);
}

TEST_F(AudioOutputFake, FlushEmptiesTheRingAndASecondFlushBeforeTheFirstIsHandledSignalsNothing) {
    startPlaying();
    push(1000);
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard<std::mutex> g(fake.m);
        fake.resetGate = gate;
        fake.resetEntered = entered;
    }
    EXPECT_TRUE(out->flush());
    EXPECT_EQ(stats().ringQueued, 0u);
    ASSERT_EQ(WaitForSingleObject(entered, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(out->flush());  // the first is still being carried out
    SetEvent(gate);
    ASSERT_TRUE(waitFor([&] { return !stats().started && stats().deviceQueued == 0; }));
    ASSERT_TRUE(threadCaughtUp());
    EXPECT_EQ(fake.get(&FakeWaveOut::resets), 1);
    {
        std::lock_guard<std::mutex> g(fake.m);
        fake.resetGate = fake.resetEntered = nullptr;
    }
    CloseHandle(gate);
    CloseHandle(entered);

    // The first threshold applies again.
    push(3072);
    ASSERT_TRUE(threadCaughtUp());
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 1);
    push(1536);
    ASSERT_TRUE(waitRestarts(2));
    EXPECT_EQ(stats().deviceQueued, 4608u);
}

TEST_F(AudioOutputFake, PauseWhileWaitingLeavesTheDeviceAloneAndResumeWakesTheThread) {
    ASSERT_TRUE(out->open());
    push(1000);
    out->pause();
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 1);  // only the one of open
    push(3608);
    ASSERT_TRUE(threadCaughtUp());
    EXPECT_EQ(fake.get(&FakeWaveOut::writes), 0);
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 0);
    out->resume();
    ASSERT_TRUE(waitRestarts(1));
    ASSERT_TRUE(waitFor([&] { return stats().started; }));

    // Paused while playing: the device is paused and restarted.
    out->pause();
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 2);
    out->pause();
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 2);
    out->resume();
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 2);
    out->resume();
    EXPECT_EQ(fake.get(&FakeWaveOut::restarts), 2);
}

TEST_F(AudioOutputFake, AnOutputClosedWhilePausedOpensUnpaused) {
    startPlaying();
    out->pause();  // a dialog is open
    EXPECT_EQ(fake.get(&FakeWaveOut::pauses), 2);
    out->close();
    ASSERT_TRUE(out->open());
    push(kAudioFirstStartFrames);
    ASSERT_TRUE(waitRestarts(2));  // plays without a resume
    ASSERT_TRUE(waitFor([&] { return stats().started; }));
    EXPECT_EQ(stats().deviceQueued, 4608u);
}

TEST_F(AudioOutputFake, APushBeyondTheRingKeepsTheFirstFramesAndCountsTheRest) {
    ASSERT_TRUE(out->open());
    out->pause();  // keep the ring as it is
    const auto s10k = frames(10000);
    out->push(s10k.data(), 20000);
    auto s = stats();
    EXPECT_EQ(s.receivedFrames, 10000u);
    EXPECT_EQ(s.acceptedFrames, 8192u);
    EXPECT_EQ(s.droppedFrames, 1808u);
    EXPECT_EQ(s.ringQueued, 8192u);

    out->push(s10k.data(), 3);  // odd
    out->push(s10k.data(), 0);
    s = stats();
    EXPECT_EQ(s.receivedFrames, 10000u);
    EXPECT_EQ(s.droppedFrames, 1808u);

    out->resume();
    ASSERT_TRUE(waitRestarts(1));
    std::lock_guard<std::mutex> g(fake.m);
    std::int16_t left = -1;
    std::memcpy(&left, fake.written.front().data(), 2);
    EXPECT_EQ(left, 0);
}

TEST_F(AudioOutputFake, CountersStopAtTheLargestValue) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Closed: everything pushed is dropped.
    AudioOutputTestProbe::setCounters(*out, kMax - 10);
    push(256);
    auto s = stats();
    EXPECT_EQ(s.receivedFrames, kMax);
    EXPECT_EQ(s.droppedFrames, kMax);

    ASSERT_TRUE(out->open());
    EXPECT_EQ(stats().receivedFrames, 0u);  // open clears the statistics
    AudioOutputTestProbe::setCounters(*out, kMax - 300);
    push(4608);
    ASSERT_TRUE(waitRestarts(1));
    fake.finish(18);
    ASSERT_TRUE(waitFor([&] { return stats().underruns == kMax - 299; }));
    s = stats();
    EXPECT_EQ(s.receivedFrames, kMax);
    EXPECT_EQ(s.acceptedFrames, kMax);
    EXPECT_EQ(s.playedFrames, kMax);
}

TEST_F(AudioOutputFake, FailuresAreRecordedAndSilenceTheOutput) {
    fake.openResult = MMSYSERR_BADDEVICEID;
    EXPECT_FALSE(out->open());
    auto s = stats();
    EXPECT_TRUE(s.failed);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.lastError, static_cast<std::uint32_t>(MMSYSERR_BADDEVICEID));
    push(100);
    EXPECT_EQ(stats().droppedFrames, 100u);
    EXPECT_FALSE(out->flush());

    // A failed pause closes the device before any buffer is prepared.
    fake.clear();
    fake.pauseResult = MMSYSERR_NOMEM;
    EXPECT_FALSE(out->open());
    s = stats();
    EXPECT_TRUE(s.failed);
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.lastError, static_cast<std::uint32_t>(MMSYSERR_NOMEM));
    EXPECT_EQ(fake.get(&FakeWaveOut::opens), 1);
    EXPECT_EQ(fake.get(&FakeWaveOut::prepares), 0);
    EXPECT_EQ(fake.get(&FakeWaveOut::resets), 0);
    EXPECT_EQ(fake.get(&FakeWaveOut::closes), 1);
    EXPECT_EQ(fake.get(&FakeWaveOut::waits), 0);  // no audio thread
    push(100);
    EXPECT_EQ(stats().droppedFrames, 100u);

    // A failed prepare takes the device down again.
    fake.clear();
    fake.failPrepareAt = 5;
    EXPECT_FALSE(out->open());
    EXPECT_EQ(stats().lastError, static_cast<std::uint32_t>(MMSYSERR_NOMEM));
    EXPECT_EQ(fake.get(&FakeWaveOut::resets), 1);
    EXPECT_EQ(fake.get(&FakeWaveOut::unprepares), 5);
    EXPECT_EQ(fake.get(&FakeWaveOut::closes), 1);

    // A failed write drops its block and ends the thread; a reopen clears it.
    fake.clear();
    fake.writeResult = MMSYSERR_INVALHANDLE;
    ASSERT_TRUE(out->open());
    EXPECT_FALSE(stats().failed);
    push(4608);
    ASSERT_TRUE(waitFor([&] { return stats().failed; }));
    s = stats();
    EXPECT_EQ(s.lastError, static_cast<std::uint32_t>(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(s.droppedFrames, 256u);
    EXPECT_FALSE(s.active);
    push(10);
    EXPECT_EQ(stats().droppedFrames, 266u);
    out->close();
    fake.writeResult = MMSYSERR_NOERROR;
    ASSERT_TRUE(out->open());
    s = stats();
    EXPECT_FALSE(s.failed);
    EXPECT_EQ(s.lastError, 0u);
    EXPECT_EQ(s.droppedFrames, 0u);
}

TEST(AudioOutputDevice, PlaysThroughTheSystemWaveOut) {
    auto out = std::make_unique<AudioOutput>();
    ASSERT_TRUE(out->open()) << "waveOutOpen answered " << out->statistics().lastError;
    std::vector<std::int16_t> tone;
    for (int n = 0; n < 256; ++n) {
        const auto v = static_cast<std::int16_t>(8000.0 * std::sin(n * 2.0 * 3.14159265358979 / 64.0));
        tone.push_back(v);
        tone.push_back(v);
    }
    for (int block = 0; block < 32; ++block) {
        out->push(tone.data(), 512);
    }
    ASSERT_TRUE(waitFor([&] { return out->statistics().playedFrames >= 4608; }, 10000));
    auto s = out->statistics();
    EXPECT_TRUE(s.started);  // buffers come back only after the start
    EXPECT_FALSE(s.failed);
    EXPECT_EQ(s.acceptedFrames, 32u * 256u);
    out->close();
    s = out->statistics();
    EXPECT_FALSE(s.active);
    EXPECT_GE(s.playedFrames, 4608u);  // close keeps the statistics
    EXPECT_EQ(s.ringQueued, 0u);
}

}  // namespace
}  // namespace qira::output
