#include "output/windows/AudioOutput.h"

#include <cstring>
#include <initializer_list>

namespace qira::output {
namespace {

class ExclusiveLock {
public:
    explicit ExclusiveLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveLock() { ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

class SharedLock {
public:
    explicit SharedLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockShared(&lock_); }
    ~SharedLock() { ReleaseSRWLockShared(&lock_); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    SRWLOCK& lock_;
};

const WAVEFORMATEX kWaveFormat = {
    WAVE_FORMAT_PCM,                               // wFormatTag
    kAudioChannels,                                // nChannels
    kAudioSampleRate,                              // nSamplesPerSec
    kAudioSampleRate * kAudioFrameBytes,           // nAvgBytesPerSec: 192,000
    kAudioFrameBytes,                              // nBlockAlign
    16,                                            // wBitsPerSample
    0,                                             // cbSize
};

constexpr std::uint32_t kStillPlayingAttempts = 100;

}  // namespace

const WaveOutApi& systemWaveOutApi() {
    static const WaveOutApi api = {
        waveOutOpen, waveOutClose, waveOutPrepareHeader, waveOutUnprepareHeader,
        waveOutWrite, waveOutPause, waveOutRestart, waveOutReset, nullptr,
    };
    return api;
}

AudioOutput::AudioOutput() { InitializeSRWLock(&lock); }

AudioOutput::~AudioOutput() { close(); }

void AudioOutput::recordError(std::uint32_t code) {
    ExclusiveLock guard(lock);
    lastError = code;
    active = false;
    failed = true;
    flushPending = false;
}

void AudioOutput::closeEvents() {
    for (HANDLE* event : {&stopEvent, &doneEvent, &wakeEvent, &flushEvent}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
}

// The common tail of a failed open: record the code, take the device down as
// far as it was built, and close the events.
void AudioOutput::failOpen(std::uint32_t code, bool resetDevice, bool unprepare) {
    recordError(code);
    if (waveOut != nullptr) {
        if (resetDevice) {
            api().reset(waveOut);
        }
        if (unprepare) {
            unprepareHeaders();
        }
        api().close(waveOut);
        waveOut = nullptr;
    }
    closeEvents();
}

bool AudioOutput::open() {
    close();
    {
        ExclusiveLock guard(lock);
        flushPending = false;
        receivedFrames = acceptedFrames = playedFrames = droppedFrames = underruns = 0;
        ringRead = ringWrite = ringQueued = deviceQueued = 0;
        nextBuffer = 0;
        lastError = 0;
        active = failed = playing = started = false;
    }
    std::memset(headers, 0, sizeof headers);
    std::memset(prepared, 0, sizeof prepared);
    std::memset(inFlight, 0, sizeof inFlight);

    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    doneEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    flushEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (stopEvent == nullptr || doneEvent == nullptr || wakeEvent == nullptr || flushEvent == nullptr) {
        failOpen(MMSYSERR_NOMEM, false, false);
        return false;
    }

    HWAVEOUT device = nullptr;
    MMRESULT result = api().open(&device, WAVE_MAPPER, &kWaveFormat, reinterpret_cast<DWORD_PTR>(doneEvent), 0,
                                 CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
        waveOut = nullptr;
        failOpen(result, false, false);
        return false;
    }
    waveOut = device;

    // Nothing plays before the start threshold is reached.
    result = api().pause(waveOut);
    if (result != MMSYSERR_NOERROR) {
        failOpen(result, false, false);
        return false;
    }

    for (std::uint32_t i = 0; i < kAudioBufferCount; ++i) {
        headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i]);
        headers[i].dwBufferLength = kAudioBufferBytes;
        result = api().prepareHeader(waveOut, &headers[i], sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) {
            failOpen(result, true, true);
            return false;
        }
        prepared[i] = true;
    }

    {
        ExclusiveLock guard(lock);
        active = true;
    }

    thread = CreateThread(nullptr, 0, &AudioOutput::threadEntry, this, 0, nullptr);
    if (thread == nullptr) {
        failOpen(MMSYSERR_NOMEM, true, true);
        return false;
    }
    return true;
}

void AudioOutput::close() {
    {
        ExclusiveLock guard(lock);
        active = false;
        if (stopEvent != nullptr) {
            SetEvent(stopEvent);
        }
    }
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    if (waveOut != nullptr) {
        MMRESULT result = api().reset(waveOut);
        if (result != MMSYSERR_NOERROR) {
            recordError(result);
        }
        unprepareHeaders();
        result = api().close(waveOut);
        if (result != MMSYSERR_NOERROR) {
            recordError(result);
        }
        waveOut = nullptr;
    }
    closeEvents();
    ExclusiveLock guard(lock);
    playing = false;
    paused = false;
    ringRead = ringWrite = ringQueued = deviceQueued = 0;
}

void AudioOutput::unprepareHeaders() {
    for (std::uint32_t i = 0; i < kAudioBufferCount; ++i) {
        if (!prepared[i]) {
            continue;
        }
        MMRESULT result = WAVERR_STILLPLAYING;
        for (std::uint32_t attempt = 0; attempt < kStillPlayingAttempts; ++attempt) {
            if (attempt > 0) {
                Sleep(1);
            }
            result = api().unprepareHeader(waveOut, &headers[i], sizeof(WAVEHDR));
            if (result != WAVERR_STILLPLAYING) {
                break;
            }
        }
        if (result == MMSYSERR_NOERROR) {
            prepared[i] = false;
        } else {
            recordError(result);
        }
        inFlight[i] = false;
    }
}

void AudioOutput::push(const std::int16_t* samples, std::uint32_t values) {
    if (values == 0 || values % 2 != 0 || samples == nullptr) {
        return;
    }
    const std::uint32_t frames = values / 2;
    bool wasFull = false;
    {
        ExclusiveLock guard(lock);
        receivedFrames = saturatingAdd(receivedFrames, frames);
        if (!active || failed) {
            droppedFrames = saturatingAdd(droppedFrames, frames);
            return;
        }
        wasFull = ringQueued == kAudioRingFrames;
        const std::uint32_t stored = storeAudioFrames(ring, ringWrite, ringQueued, samples, frames);
        acceptedFrames = saturatingAdd(acceptedFrames, stored);
        droppedFrames = saturatingAdd(droppedFrames, frames - stored);
    }
    if (!wasFull && wakeEvent != nullptr) {
        SetEvent(wakeEvent);
    }
}

std::uint32_t AudioOutput::findFreeBuffer() { return findFreeAudioBuffer(inFlight, nextBuffer); }

AudioOutput::Submit AudioOutput::submitBuffer(std::uint32_t i) {
    {
        ExclusiveLock guard(lock);
        if (!active || failed || flushPending || ringQueued < kAudioBlockFrames) {
            return Submit::declined;
        }
        takeAudioBlock(ring, ringRead, ringQueued, buffers[i]);
    }
    const MMRESULT result = api().write(waveOut, &headers[i], sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        {
            ExclusiveLock guard(lock);
            droppedFrames = saturatingAdd(droppedFrames, kAudioBlockFrames);
        }
        recordError(result);
        return Submit::failed;
    }
    inFlight[i] = true;
    ExclusiveLock guard(lock);
    deviceQueued += kAudioBlockFrames;
    return Submit::written;
}

// Writes blocks to free buffers while the ring holds one; false when a write
// failed and the thread must end.
bool AudioOutput::refill() {
    for (;;) {
        {
            SharedLock guard(lock);
            if (ringQueued < kAudioBlockFrames) {
                return true;
            }
        }
        const std::uint32_t i = findFreeBuffer();
        if (i == kNoAudioBuffer) {
            return true;
        }
        switch (submitBuffer(i)) {
        case Submit::written:
            break;
        case Submit::declined:
            return true;
        case Submit::failed:
            return false;
        }
    }
}

DWORD WINAPI AudioOutput::threadEntry(void* self) {
    static_cast<AudioOutput*>(self)->threadMain();
    return 0;
}

void AudioOutput::threadMain() {
    const HANDLE events[4] = {stopEvent, flushEvent, doneEvent, wakeEvent};
    for (;;) {
        if (api().waiting != nullptr) {
            api().waiting();
        }
        const DWORD signalled = WaitForMultipleObjects(4, events, FALSE, INFINITE);
        if (signalled == WAIT_OBJECT_0) {
            return;
        }
        if (signalled == WAIT_OBJECT_0 + 1) {
            MMRESULT result = api().reset(waveOut);
            if (result == MMSYSERR_NOERROR) {
                result = api().pause(waveOut);
            }
            if (result != MMSYSERR_NOERROR) {
                recordError(result);
                return;
            }
            std::memset(inFlight, 0, sizeof inFlight);
            nextBuffer = 0;
            ExclusiveLock guard(lock);
            deviceQueued = 0;
            playing = started = false;
            flushPending = false;
            continue;
        }
        if (signalled != WAIT_OBJECT_0 + 2 && signalled != WAIT_OBJECT_0 + 3) {
            recordError(MMSYSERR_ERROR);
            return;
        }

        bool wasPlaying = false;
        {
            SharedLock guard(lock);
            if (paused) {
                continue;
            }
            wasPlaying = active && !failed && playing;
        }
        std::uint32_t inFlightBefore = 0;
        for (bool busy : inFlight) {
            inFlightBefore += busy ? 1 : 0;
        }

        // The device sets the done flag from its own thread.
        MemoryBarrier();
        std::uint32_t inFlightAfter = 0;
        for (std::uint32_t i = 0; i < kAudioBufferCount; ++i) {
            if (!inFlight[i]) {
                continue;
            }
            const DWORD flags = *reinterpret_cast<const volatile DWORD*>(&headers[i].dwFlags);
            if ((flags & WHDR_DONE) == 0) {
                ++inFlightAfter;
                continue;
            }
            inFlight[i] = false;
            ExclusiveLock guard(lock);
            deviceQueued = deviceQueued >= kAudioBlockFrames ? deviceQueued - kAudioBlockFrames : 0;
            playedFrames = saturatingAdd(playedFrames, kAudioBlockFrames);
        }

        if (wasPlaying && inFlightBefore > 0 && inFlightAfter == 0) {
            const MMRESULT result = api().pause(waveOut);
            if (result != MMSYSERR_NOERROR) {
                recordError(result);
                return;
            }
            ExclusiveLock guard(lock);
            playing = false;
            if (started) {
                underruns = saturatingAdd(underruns, 1);
            }
        }

        bool stillPlaying = false;
        bool mayStart = false;
        std::uint32_t threshold = 0;
        {
            SharedLock guard(lock);
            stillPlaying = active && !failed && playing;
            threshold = audioStartThreshold(started);
            mayStart = active && !failed && !flushPending && !playing && !paused && ringQueued >= threshold;
        }
        if (stillPlaying) {
            if (!refill()) {
                return;
            }
            continue;
        }
        if (!mayStart) {
            continue;
        }
        if (!refill()) {
            return;
        }
        std::uint32_t queuedBuffers = 0;
        for (bool busy : inFlight) {
            queuedBuffers += busy ? 1 : 0;
        }
        if (queuedBuffers * kAudioBlockFrames >= threshold) {
            const MMRESULT result = api().restart(waveOut);
            if (result != MMSYSERR_NOERROR) {
                recordError(result);
                return;
            }
            ExclusiveLock guard(lock);
            playing = started = true;
        }
    }
}

void AudioOutput::pause() {
    bool devicePlaying = false;
    {
        ExclusiveLock guard(lock);
        if (!active || failed || paused) {
            return;
        }
        paused = true;
        devicePlaying = playing;
    }
    if (waveOut != nullptr && devicePlaying) {
        const MMRESULT result = api().pause(waveOut);
        if (result != MMSYSERR_NOERROR) {
            recordError(result);
        }
    }
}

void AudioOutput::resume() {
    bool devicePlaying = false;
    {
        ExclusiveLock guard(lock);
        if (!active || failed) {
            paused = false;
            return;
        }
        if (!paused) {
            return;
        }
        paused = false;
        devicePlaying = playing;
    }
    if (waveOut != nullptr && devicePlaying) {
        const MMRESULT result = api().restart(waveOut);
        if (result != MMSYSERR_NOERROR) {
            recordError(result);
        }
    } else if (wakeEvent != nullptr) {
        SetEvent(wakeEvent);
    }
}

bool AudioOutput::flush() {
    bool alreadyPending = false;
    {
        ExclusiveLock guard(lock);
        if (!active || failed || flushEvent == nullptr) {
            return false;
        }
        ringRead = ringWrite = ringQueued = 0;
        alreadyPending = flushPending;
        flushPending = true;
    }
    if (alreadyPending) {
        return true;
    }
    if (!SetEvent(flushEvent)) {
        recordError(MMSYSERR_ERROR);
        return false;
    }
    return true;
}

AudioOutputStatistics AudioOutput::statistics() const {
    SharedLock guard(lock);
    AudioOutputStatistics s;
    s.active = active;
    s.failed = failed;
    s.started = started;
    s.lastError = lastError;
    s.receivedFrames = receivedFrames;
    s.acceptedFrames = acceptedFrames;
    s.playedFrames = playedFrames;
    s.droppedFrames = droppedFrames;
    s.underruns = underruns;
    s.ringQueued = ringQueued;
    s.deviceQueued = deviceQueued;
    return s;
}

}  // namespace qira::output
