#include "output/AviContainer.h"

#include "media/Bytes.h"

#include <algorithm>
#include <limits>

#include "output/DisplayFrame.h"
#include "output/RecordingTimebase.h"

namespace qira::output {
namespace {

constexpr std::uint32_t kAudioBlockAlign = 4;          // stereo, 16 bits
constexpr std::uint32_t kAudioBytesPerSecond = 192'000;
constexpr std::uint32_t kVideoKeyFrame = 0x10;
constexpr std::uint32_t kAvihHasIndex = 0x10;
constexpr std::uint64_t kIndexHeaderBytes = 8;
constexpr std::uint64_t kIndexEntryBytes = 16;
constexpr std::uint64_t kMaxIndexEntries = 0x0FFF'FFFF;
constexpr std::uint64_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

constexpr wchar_t kInvalidWrite[] = L"The AVI write request is invalid or too large.";
constexpr wchar_t kHeaderSizeInvalid[] = L"The AVI header size is invalid.";

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) { state::appendLittleEndian(out, value, 2); }

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) { state::appendLittleEndian(out, value, 4); }

void fourcc(std::vector<std::uint8_t>& out, const char (&text)[5]) { put32(out, aviFourcc(text)); }

void set32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint64_t value) {
    state::storeLittleEndian(out.data() + offset, value, 4);
}

// Opens a LIST and returns the offset of its size field.
std::size_t openList(std::vector<std::uint8_t>& out, const char (&type)[5]) {
    fourcc(out, "LIST");
    const std::size_t sizeOffset = out.size();
    put32(out, 0);
    fourcc(out, type);
    return sizeOffset;
}

void closeList(std::vector<std::uint8_t>& out, std::size_t sizeOffset) {
    set32(out, sizeOffset, out.size() - sizeOffset - 4);
}

bool patchU32(AviFileSink& file, std::uint64_t offset, std::uint64_t value, std::uint64_t returnTo,
              std::wstring& error) {
    std::uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return file.seek(offset, error) && file.write(bytes, sizeof bytes, error) && file.seek(returnTo, error);
}

}  // namespace

std::uint64_t aviMicrosecondsPerFrame(std::uint64_t framePeriod) {
    return (framePeriod * 1'000'000 + kMasterTicksPerSecond / 2) / kMasterTicksPerSecond;
}

AviStreamHeaderFields writeStreamHeader(std::vector<std::uint8_t>& out, std::uint32_t type, std::uint32_t handler,
                                        std::uint32_t scale, std::uint32_t rate, std::uint32_t quality,
                                        std::uint32_t sampleSize, bool video) {
    AviStreamHeaderFields fields;
    fourcc(out, "strh");
    put32(out, 56);
    put32(out, type);
    put32(out, handler);
    put32(out, 0);  // flags
    put16(out, 0);  // priority
    put16(out, 0);  // language
    put32(out, 0);  // initial frames
    put32(out, scale);
    put32(out, rate);
    put32(out, 0);  // start
    fields.lengthOffset = out.size();
    put32(out, 0);
    fields.bufferOffset = out.size();
    put32(out, 0);
    put32(out, quality);
    put32(out, sampleSize);
    put16(out, 0);  // frame rectangle: left, top, right, bottom
    put16(out, 0);
    put16(out, video ? kFrameWidth : 0);
    put16(out, video ? kFrameHeight : 0);
    return fields;
}

AviContainer::AviContainer(std::uint64_t sizeLimit) : sizeLimit_(std::min(sizeLimit, kAviSizeLimit)) {}

bool AviContainer::writeHeaders(AviFileSink& file, std::uint64_t framePeriod, std::wstring& error) {
    if (framePeriod < kAviMinimumFramePeriod || framePeriod > kMaxRecordingFramePeriod) {
        error = kAviTimingMessage;
        return false;
    }
    const std::uint64_t gcd = timebaseGcd(framePeriod);
    scale_ = static_cast<std::uint32_t>(framePeriod / gcd);
    rate_ = static_cast<std::uint32_t>(kMasterTicksPerSecond / gcd);

    const std::uint64_t base = file.position();
    std::vector<std::uint8_t> out;
    out.reserve(kAviMoviFourccOffset + 4);
    fourcc(out, "RIFF");
    const std::size_t riffSize = out.size();
    put32(out, 0);
    fourcc(out, "AVI ");

    const std::size_t hdrl = openList(out, "hdrl");
    fourcc(out, "avih");
    put32(out, 56);
    put32(out, static_cast<std::uint32_t>(aviMicrosecondsPerFrame(framePeriod)));
    put32(out, 0);  // max bytes per second
    put32(out, 0);  // padding granularity
    put32(out, kAvihHasIndex);
    const std::size_t avihFrames = out.size();
    put32(out, 0);
    put32(out, 0);  // initial frames
    put32(out, 2);  // streams
    const std::size_t avihBuffer = out.size();
    put32(out, 0);
    put32(out, kFrameWidth);
    put32(out, kFrameHeight);
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }

    const std::size_t videoList = openList(out, "strl");
    const AviStreamHeaderFields video =
        writeStreamHeader(out, aviFourcc("vids"), aviFourcc("MJPG"), scale_, rate_, 9000, 0, true);
    fourcc(out, "strf");
    put32(out, 40);
    put32(out, 40);  // BITMAPINFOHEADER: size, width, height, planes, bit count, compression
    put32(out, kFrameWidth);
    put32(out, kFrameHeight);
    put16(out, 1);
    put16(out, 24);
    fourcc(out, "MJPG");
    for (int i = 0; i < 5; ++i) {
        put32(out, 0);  // image size, pixels per metre x and y, colours used and important
    }
    closeList(out, videoList);

    const std::size_t audioList = openList(out, "strl");
    const AviStreamHeaderFields audio =
        writeStreamHeader(out, aviFourcc("auds"), 0, kAudioBlockAlign, kAudioBytesPerSecond, 0xFFFF'FFFFu,
                          kAudioBlockAlign, false);
    fourcc(out, "strf");
    put32(out, 16);
    put16(out, 1);  // WAVEFORMAT: PCM, 2 channels, 48,000 Hz, bytes per second, block align, bits
    put16(out, 2);
    put32(out, static_cast<std::uint32_t>(kAudioFramesPerSecond));
    put32(out, kAudioBytesPerSecond);
    put16(out, kAudioBlockAlign);
    put16(out, 16);
    closeList(out, audioList);
    closeList(out, hdrl);

    fourcc(out, "LIST");
    const std::size_t moviSize = out.size();
    put32(out, 0);
    const std::size_t moviFourcc = out.size();
    fourcc(out, "movi");

    riffSizeOffset_ = base + riffSize;
    avihFramesOffset_ = base + avihFrames;
    avihBufferOffset_ = base + avihBuffer;
    videoLengthOffset_ = base + video.lengthOffset;
    videoBufferOffset_ = base + video.bufferOffset;
    audioLengthOffset_ = base + audio.lengthOffset;
    audioBufferOffset_ = base + audio.bufferOffset;
    moviSizeOffset_ = base + moviSize;
    moviFourccOffset_ = base + moviFourcc;
    return file.write(out.data(), out.size(), error);
}

bool AviContainer::chunkFits(const AviFileSink& file, std::uint64_t payload) const {
    const std::uint64_t chunk = 8 + payload + (payload & 1);
    const std::uint64_t index = (index_.size() + 1) * kIndexEntryBytes + kIndexHeaderBytes;
    const std::uint64_t position = file.position();
    return payload <= kMaxU32 && position <= sizeLimit_ && chunk + index <= sizeLimit_ - position;
}

bool AviContainer::writeChunk(AviFileSink& file, std::uint32_t id, std::uint32_t flags, const void* data,
                              std::uint32_t size, std::wstring& error) {
    const std::uint64_t start = file.position();
    std::uint8_t header[8];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(id >> (8 * i));
        header[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    if (!file.write(header, sizeof header, error) || !file.write(data, size, error)) {
        return false;
    }
    if ((size & 1) != 0) {
        const std::uint8_t pad = 0;
        if (!file.write(&pad, 1, error)) {
            return false;
        }
    }
    index_.push_back({id, flags, static_cast<std::uint32_t>(start - moviFourccOffset_), size});
    return true;
}

AviContainer::ChunkResult AviContainer::writeVideoChunk(AviFileSink& file, const std::uint8_t* jpeg,
                                                        std::uint32_t size, std::wstring& error) {
    if (!chunkFits(file, size)) {
        error = kAviLimitMessage;
        return ChunkResult::kLimitReached;
    }
    if (!writeChunk(file, aviFourcc("00dc"), kVideoKeyFrame, jpeg, size, error)) {
        return ChunkResult::kFailed;
    }
    maxVideoChunk_ = std::max(maxVideoChunk_, size);
    videoFrames_ += 1;
    return ChunkResult::kWritten;
}

AviContainer::ChunkResult AviContainer::writeAudioChunk(AviFileSink& file, const std::int16_t* samples,
                                                        std::uint32_t frames, std::wstring& error) {
    const std::uint64_t bytes = std::uint64_t{frames} * kAudioBlockAlign;
    if (bytes > kMaxU32) {
        error = kInvalidWrite;
        return ChunkResult::kFailed;
    }
    if (!chunkFits(file, bytes)) {
        error = kAviLimitMessage;
        return ChunkResult::kLimitReached;
    }
    const auto size = static_cast<std::uint32_t>(bytes);
    if (!writeChunk(file, aviFourcc("01wb"), 0, samples, size, error)) {
        return ChunkResult::kFailed;
    }
    maxAudioChunk_ = std::max(maxAudioChunk_, size);
    audioSampleFrames_ += frames;
    return ChunkResult::kWritten;
}

bool AviContainer::finish(AviFileSink& file, std::wstring& error) {
    if (videoFrames_ > kMaxU32 || audioSampleFrames_ > kMaxU32) {
        error = L"The AVI frame counters exceeded the classic header range.";
        return false;
    }
    if (index_.size() > kMaxIndexEntries) {
        error = L"The AVI index is too large.";
        return false;
    }
    const std::uint64_t indexStart = file.position();
    std::vector<std::uint8_t> out;
    out.reserve(kIndexHeaderBytes + index_.size() * kIndexEntryBytes);
    fourcc(out, "idx1");
    put32(out, static_cast<std::uint32_t>(index_.size() * kIndexEntryBytes));
    for (const AviIndexEntry& entry : index_) {
        put32(out, entry.chunkId);
        put32(out, entry.flags);
        put32(out, entry.offset);
        put32(out, entry.size);
    }
    if (!file.write(out.data(), out.size(), error)) {
        return false;
    }

    const std::uint64_t end = file.position();
    if (end < 8 || end > kMaxU32) {
        error = L"The completed AVI exceeds the classic RIFF size range.";
        return false;
    }
    const std::uint64_t moviSize = indexStart - moviSizeOffset_ - 4;
    const struct {
        std::uint64_t offset;
        std::uint64_t value;
    } patches[] = {
        {moviSizeOffset_, moviSize},
        {avihFramesOffset_, videoFrames_},
        {avihBufferOffset_, std::max(maxVideoChunk_, maxAudioChunk_)},
        {videoLengthOffset_, videoFrames_},
        {videoBufferOffset_, maxVideoChunk_},
        {audioLengthOffset_, audioSampleFrames_},
        {audioBufferOffset_, maxAudioChunk_},
        {riffSizeOffset_, end - 8},
    };
    for (const auto& patch : patches) {
        if (patch.value > kMaxU32 || !patchU32(file, patch.offset, patch.value, end, error)) {
            if (error.empty()) {
                error = kHeaderSizeInvalid;
            }
            return false;
        }
    }
    return true;
}

}  // namespace qira::output
