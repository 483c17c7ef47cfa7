#pragma once
// The classic RIFF AVI that the fast recorder writes itself: one Motion-JPEG
// video stream at the console's exact frame rate and one 48,000 Hz stereo
// 16-bit PCM stream, chunks appended as they come, an idx1 index at the end
// and the header fields that depend on the length patched when the file is
// finished. The container stays below a size limit (1.75 GiB unless a
// smaller one is given) so that every size fits the classic format.

#include <cstdint>
#include <string>
#include <vector>

namespace qira::output {

inline constexpr std::uint64_t kAviSizeLimit = 0x7000'0000u;
// File offset of the "movi" fourcc; chunk offsets in the index count from it.
inline constexpr std::uint64_t kAviMoviFourccOffset = 320;
// Below this frame period (in master ticks) a frame lasts less than half a
// microsecond and the header's microseconds per frame would be 0.
inline constexpr std::uint64_t kAviMinimumFramePeriod = 54;

inline constexpr wchar_t kAviLimitMessage[] =
    L"The fast AVI reached its safe 1.75 GB classic-container limit; the completed portion will now be saved.";
inline constexpr wchar_t kAviTimingMessage[] = L"The video timing cannot be represented in classic AVI.";

constexpr std::uint32_t aviFourcc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// One idx1 record, exactly as stored (little-endian).
struct AviIndexEntry {
    std::uint32_t chunkId = 0;  // "00dc" or "01wb"
    std::uint32_t flags = 0;    // 0x10 (key frame) for video, 0 for audio
    std::uint32_t offset = 0;   // of the chunk header, from the "movi" fourcc
    std::uint32_t size = 0;     // payload bytes, without the pad byte
};

// Where the container's bytes go: a file written front to back, with seeks
// back for the header patches. Failures come back as English texts.
class AviFileSink {
public:
    virtual ~AviFileSink() = default;
    virtual bool write(const void* data, std::uint64_t count, std::wstring& error) = 0;
    virtual bool seek(std::uint64_t offset, std::wstring& error) = 0;
    // The current position, which is also the size written so far.
    virtual std::uint64_t position() const = 0;
};

// The frame period in master ticks to the nearest whole microsecond.
std::uint64_t aviMicrosecondsPerFrame(std::uint64_t framePeriod);

struct AviStreamHeaderFields {
    std::uint64_t lengthOffset = 0;
    std::uint64_t bufferOffset = 0;
};

// Appends one "strh" chunk to `out` and returns the offsets (within `out`)
// of its length and suggested-buffer fields.
AviStreamHeaderFields writeStreamHeader(std::vector<std::uint8_t>& out, std::uint32_t type, std::uint32_t handler,
                                        std::uint32_t scale, std::uint32_t rate, std::uint32_t quality,
                                        std::uint32_t sampleSize, bool video);

class AviContainer {
public:
    enum class ChunkResult { kWritten, kLimitReached, kFailed };

    explicit AviContainer(std::uint64_t sizeLimit = kAviSizeLimit);

    // Writes everything from offset 0 through the "movi" fourcc for the
    // given frame period, which must be 54 to 4,294,967,295 master ticks.
    bool writeHeaders(AviFileSink& file, std::uint64_t framePeriod, std::wstring& error);

    // Whether a chunk with this payload still fits below the limit,
    // counting its header, pad byte and index entry, the index so far and
    // the idx1 header.
    bool chunkFits(const AviFileSink& file, std::uint64_t payload) const;

    ChunkResult writeVideoChunk(AviFileSink& file, const std::uint8_t* jpeg, std::uint32_t size, std::wstring& error);
    ChunkResult writeAudioChunk(AviFileSink& file, const std::int16_t* samples, std::uint32_t frames,
                                std::wstring& error);

    // Appends the index and patches the length-dependent header fields; the
    // file position is at the end afterwards.
    bool finish(AviFileSink& file, std::wstring& error);

    std::uint64_t videoFrames() const { return videoFrames_; }
    std::uint64_t audioSampleFrames() const { return audioSampleFrames_; }
    std::uint32_t scale() const { return scale_; }
    std::uint32_t rate() const { return rate_; }
    const std::vector<AviIndexEntry>& index() const { return index_; }

private:
    bool writeChunk(AviFileSink& file, std::uint32_t id, std::uint32_t flags, const void* data, std::uint32_t size,
                    std::wstring& error);

    std::uint64_t sizeLimit_;
    std::vector<AviIndexEntry> index_;
    std::uint64_t riffSizeOffset_ = 0;
    std::uint64_t avihFramesOffset_ = 0;
    std::uint64_t avihBufferOffset_ = 0;
    std::uint64_t videoLengthOffset_ = 0;
    std::uint64_t videoBufferOffset_ = 0;
    std::uint64_t audioLengthOffset_ = 0;
    std::uint64_t audioBufferOffset_ = 0;
    std::uint64_t moviSizeOffset_ = 0;
    std::uint64_t moviFourccOffset_ = 0;
    std::uint64_t videoFrames_ = 0;
    std::uint64_t audioSampleFrames_ = 0;
    std::uint32_t scale_ = 0;
    std::uint32_t rate_ = 0;
    std::uint32_t maxVideoChunk_ = 0;
    std::uint32_t maxAudioChunk_ = 0;
};

}  // namespace qira::output
