#pragma once
// waveOut audio output: 48,000 Hz interleaved stereo 16-bit PCM through the
// default device. The window thread pushes samples into an 8,192-frame ring;
// an audio thread moves them in blocks of 256 frames into 18 device buffers,
// starts the device once enough sound is queued (4,608 frames at first, 3,072
// after an underrun), notices underruns and carries out flushes. Nothing here
// throws: failures are kept as an MMRESULT and a failed flag and show only in
// the statistics.

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "output/AudioRing.h"

namespace qira::output {

// The waveOut functions the output calls, so that tests can put a fake device
// in their place.
struct WaveOutApi {
    MMRESULT(WINAPI* open)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* close)(HWAVEOUT);
    MMRESULT(WINAPI* prepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* unprepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* write)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* pause)(HWAVEOUT);
    MMRESULT(WINAPI* restart)(HWAVEOUT);
    MMRESULT(WINAPI* reset)(HWAVEOUT);
    // Told each time the audio thread goes back to waiting for its events,
    // so that a fake device knows when the thread has taken in what came
    // before; null for the system's device.
    void (*waiting)();
};

// The system's waveOut functions.
const WaveOutApi& systemWaveOutApi();

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // (Re)opens the device and starts the audio thread; clears the statistics.
    bool open();
    // Stops the thread and closes the device; keeps the statistics.
    void close();
    // Queues `values` 16-bit samples (left, right, left, ...); an odd count or
    // 0 does nothing at all.
    void push(const std::int16_t* samples, std::uint32_t values);
    void pause();
    void resume();
    // Drops everything queued and waits for the first start threshold again;
    // false when the output is not active or the request could not be made.
    bool flush();
    AudioOutputStatistics statistics() const;

    // The device functions used from the next `open` on; the system's when
    // `api` is null. For tests.
    void useWaveOutApi(const WaveOutApi* api) { device_ = api; }

private:
    friend struct AudioOutputTestProbe;  // sets counters near their limit in tests

    enum class Submit { written, declined, failed };

    static DWORD WINAPI threadEntry(void* self);
    void threadMain();
    bool refill();
    void unprepareHeaders();
    std::uint32_t findFreeBuffer();
    Submit submitBuffer(std::uint32_t i);
    void recordError(std::uint32_t code);
    void closeEvents();
    void failOpen(std::uint32_t code, bool resetDevice, bool unprepare);
    const WaveOutApi& api() const { return device_ != nullptr ? *device_ : systemWaveOutApi(); }

    mutable SRWLOCK lock{};
    HWAVEOUT waveOut = nullptr;
    HANDLE stopEvent = nullptr;
    HANDLE doneEvent = nullptr;
    HANDLE wakeEvent = nullptr;
    HANDLE flushEvent = nullptr;
    HANDLE thread = nullptr;
    WAVEHDR headers[kAudioBufferCount]{};
    std::uint8_t buffers[kAudioBufferCount][kAudioBufferBytes]{};
    std::int16_t ring[kAudioRingFrames * kAudioChannels]{};
    bool prepared[kAudioBufferCount]{};
    bool inFlight[kAudioBufferCount]{};
    std::uint64_t receivedFrames = 0;
    std::uint64_t acceptedFrames = 0;
    std::uint64_t playedFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t underruns = 0;
    std::uint32_t ringRead = 0;
    std::uint32_t ringWrite = 0;
    std::uint32_t ringQueued = 0;
    std::uint32_t deviceQueued = 0;
    std::uint64_t nextBuffer = 0;
    std::uint32_t lastError = 0;
    bool active = false;
    bool failed = false;
    bool playing = false;
    bool started = false;
    bool paused = false;
    bool flushPending = false;

    const WaveOutApi* device_ = nullptr;
};

}  // namespace qira::output
