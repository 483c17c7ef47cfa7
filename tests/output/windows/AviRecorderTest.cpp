#include "output/windows/Recorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WindowsFiles.h"
#include "support/MediaTestData.h"

namespace qira::output {
namespace {

using test::fixedTime;
using test::kIdentity;
using test::kPeriod342;
using test::narrow;
using test::readLe32;

AviRecorderOptions at(const SYSTEMTIME& time) {
    AviRecorderOptions options;
    options.localTime = [time] { return time; };
    return options;
}

// The COM apartment of the thread was left by whatever entered it.
void expectNoApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) {
        CoUninitialize();
    }
}

struct Recording {
    std::vector<std::uint8_t> pcm;
    std::vector<std::uint8_t> firstFrame;  // 24-bit RGB
    std::uint32_t frames = 0;
    std::uint32_t sampleFrames = 0;
};

// N frames, each followed by 800 sample frames in blocks of 256, 256, 256 and 32.
Recording record(std::unique_ptr<AviRecorder>& slot, int frames) {
    Recording made;
    RecordingResult r;
    for (int n = 0; n < frames; ++n) {
        const auto frame = test::testFrame(n);
        AviRecorder::writeVideoFrame(r, slot, frame.data());
        EXPECT_TRUE(r.ok) << narrow(r.message);
        if (n == 0) {
            for (const std::uint32_t p : frame) {
                made.firstFrame.insert(made.firstFrame.end(), {static_cast<std::uint8_t>(p >> 16),
                                                               static_cast<std::uint8_t>(p >> 8),
                                                               static_cast<std::uint8_t>(p)});
            }
        }
        made.frames += 1;
        for (const std::uint32_t block : {256u, 256u, 256u, 32u}) {
            const auto sound = test::testSound(block, static_cast<int>(made.sampleFrames));
            AviRecorder::writeAudioBlock(r, slot, sound.data(), block);
            EXPECT_TRUE(r.ok) << narrow(r.message);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(sound.data());
            made.pcm.insert(made.pcm.end(), bytes, bytes + sound.size() * 2);
            made.sampleFrames += block;
        }
    }
    return made;
}

void keep(const std::wstring& file, const std::string& name, const Recording& made) {
    EXPECT_TRUE(test::keepForMediaCheck(
        file, name, "avi " + name + " " + std::to_string(made.frames) + " " + std::to_string(made.sampleFrames),
        {{".pcm", made.pcm}, {".rgb", made.firstFrame}}));
}

TEST(AviRecorder, RecordsFramesAndSoundIntoAPublishedFile) {
    test::ScratchFolder exe;
    std::unique_ptr<AviRecorder> slot;
    RecordingResult r;
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, at(fixedTime()));
    ASSERT_TRUE(r.ok) << narrow(r.message);
    ASSERT_TRUE(slot && slot->isOpen());
    const auto files = test::listFolder(exe.join(L"record"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind(L".Zorv-", 0), 0u);
    EXPECT_EQ(files[0].size(), 6u + 32 + 8);  // ".Zorv-" + 32 digits + ".tmp.avi"
    const DWORD attributes = GetFileAttributesW(exe.join(L"record\\" + files[0]).c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);

    const Recording made = record(slot, 12);
    AviRecorder::stop(r, slot);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    EXPECT_FALSE(slot);
    const std::wstring expected = exe.join(L"record\\Zorv-0123456789ab-20240307-090502-041.avi");
    EXPECT_EQ(r.path, expected);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(test::listFolder(exe.join(L"record")), std::vector<std::wstring>{L"Zorv-0123456789ab-20240307-090502-041.avi"});
    EXPECT_EQ(GetFileAttributesW(expected.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY), 0u);

    const auto bytes = test::readWholeFile(expected);
    ASSERT_GT(bytes.size(), 324u);
    EXPECT_EQ(readLe32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(readLe32(bytes, 48), made.frames);
    EXPECT_EQ(readLe32(bytes, 140), made.frames);
    EXPECT_EQ(readLe32(bytes, 264), made.sampleFrames);
    EXPECT_EQ(readLe32(bytes, 268), 1024u);
    // The index holds one entry per chunk: 12 video and 48 audio.
    const std::size_t idx1 = 316 + 4 + readLe32(bytes, 316);
    ASSERT_LT(idx1 + 8, bytes.size());
    EXPECT_EQ(std::string(bytes.begin() + idx1, bytes.begin() + idx1 + 4), "idx1");
    EXPECT_EQ(readLe32(bytes, idx1 + 4), 16u * 60);
    keep(expected, "recording.avi", made);
    expectNoApartment();

    // Nothing is active any more.
    AviRecorder::writeVideoFrame(r, slot, test::testFrame(0).data());
    EXPECT_EQ(r.message, L"No AVI recording is active.");
    AviRecorder::stop(r, slot);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, L"No AVI recording is active.");
}

TEST(AviRecorder, StartRefusalsLeaveNothingBehind) {
    test::ScratchFolder exe;
    std::unique_ptr<AviRecorder> slot;
    RecordingResult r;
    const std::wstring identity = kIdentity;
    std::wstring upper = identity;
    upper[5] = L'A';
    struct Case {
        std::wstring folder;
        std::wstring identity;
        std::uint64_t period;
        const wchar_t* message;
    } cases[] = {
        {L"", identity, kPeriod342, L"The executable directory is invalid."},
        {L"record-here", identity, kPeriod342, L"The executable directory is invalid."},
        {exe.path(), identity.substr(0, 63), kPeriod342, L"The recording requires a normalized ROM SHA-256 identity."},
        {exe.path(), upper, kPeriod342, L"The recording requires a normalized ROM SHA-256 identity."},
        {exe.path(), identity, 0, L"The video timing cannot be represented in classic AVI."},
        {exe.path(), identity, 0x1'0000'0000ull, L"The video timing cannot be represented in classic AVI."},
        {exe.path(), identity, 1, L"The video timing cannot be represented in classic AVI."},
        {exe.path(), identity, 53, L"The video timing cannot be represented in classic AVI."},
    };
    for (const Case& c : cases) {
        AviRecorder::start(r, slot, c.folder, c.identity.c_str(), c.identity.size(), c.period, at(fixedTime()));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.path.empty());
        EXPECT_EQ(r.message, c.message) << c.period;
        EXPECT_FALSE(slot);
        EXPECT_TRUE(test::listFolder(exe.join(L"record")).empty());
    }
    expectNoApartment();

    // A second start leaves the running recording alone.
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, at(fixedTime()));
    ASSERT_TRUE(r.ok);
    AviRecorder* running = slot.get();
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, at(fixedTime()));
    EXPECT_EQ(r.message, L"An AVI recording is already active.");
    EXPECT_EQ(slot.get(), running);
    EXPECT_TRUE(slot->isOpen());
    AviRecorder::stop(r, slot);
    EXPECT_TRUE(r.ok) << narrow(r.message);

    // A file where the record folder belongs.
    test::ScratchFolder other;
    ASSERT_TRUE(test::writeWholeFile(other.join(L"record"), "x", 1));
    AviRecorder::start(r, slot, other.path(), kIdentity, 64, kPeriod342, at(fixedTime()));
    EXPECT_EQ(r.message, L"Creating the recording directory failed (Windows error 183).");
    EXPECT_FALSE(slot);
}

TEST(AviRecorder, EncoderFailureIsStickyAndDiscardsTheRecording) {
    test::ScratchFolder exe;
    std::unique_ptr<AviRecorder> slot;
    RecordingResult r;
    AviRecorderOptions options = at(fixedTime());
    options.encoderFault = [](std::uint64_t frame) { return frame == 2 ? E_OUTOFMEMORY : S_OK; };
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, options);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    const auto frame = test::testFrame(1);
    const auto sound = test::testSound(256, 1);
    for (int n = 0; n < 2; ++n) {
        AviRecorder::writeVideoFrame(r, slot, frame.data());
        ASSERT_TRUE(r.ok) << narrow(r.message);
    }
    const std::wstring sticky = L"Encoding an AVI MJPEG frame failed (0x8007000E).";
    AviRecorder::writeVideoFrame(r, slot, frame.data());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, sticky);
    AviRecorder::writeAudioBlock(r, slot, sound.data(), 256);
    EXPECT_EQ(r.message, sticky);
    AviRecorder::writeVideoFrame(r, slot, frame.data());
    EXPECT_EQ(r.message, sticky);
    EXPECT_TRUE(slot->isOpen());
    AviRecorder::stop(r, slot);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.path.empty());
    EXPECT_EQ(r.message, sticky);
    EXPECT_FALSE(slot);
    EXPECT_TRUE(test::listFolder(exe.join(L"record")).empty());
    expectNoApartment();
}

TEST(AviRecorder, ReachingTheSizeLimitSavesTheCompletedPortion) {
    test::ScratchFolder exe;
    std::unique_ptr<AviRecorder> slot;
    RecordingResult r;
    AviRecorderOptions options = at(fixedTime());
    options.sizeLimit = 96 * 1024;
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, options);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    Recording made;
    for (int n = 0; n < 200; ++n) {
        const auto frame = test::testFrame(n);
        AviRecorder::writeVideoFrame(r, slot, frame.data());
        if (!r.ok) {
            break;
        }
        made.frames += 1;
        if (n == 0) {
            for (const std::uint32_t p : frame) {
                made.firstFrame.insert(made.firstFrame.end(), {static_cast<std::uint8_t>(p >> 16),
                                                               static_cast<std::uint8_t>(p >> 8),
                                                               static_cast<std::uint8_t>(p)});
            }
        }
    }
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.message, kAviLimitMessage);
    ASSERT_GT(made.frames, 0u);
    ASSERT_LT(made.frames, 200u);
    AviRecorder::stop(r, slot);
    ASSERT_TRUE(r.ok) << narrow(r.message);
    const auto bytes = test::readWholeFile(r.path);
    EXPECT_LE(bytes.size(), 96u * 1024);
    EXPECT_EQ(readLe32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(readLe32(bytes, 140), made.frames);
    keep(r.path, "limited.avi", made);
}

TEST(AviRecorder, NamesAreUniqueAndAnUnpublishableRecordingIsKept) {
    test::ScratchFolder exe;
    std::unique_ptr<AviRecorder> slot;
    RecordingResult r;
    const auto sound = test::testSound(256, 3);
    // Two recordings started in the same millisecond.
    for (const wchar_t* name : {L"Zorv-0123456789ab-20240307-090502-041.avi",
                                L"Zorv-0123456789ab-20240307-090502-041-001.avi"}) {
        AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, at(fixedTime()));
        ASSERT_TRUE(r.ok) << narrow(r.message);
        AviRecorder::writeAudioBlock(r, slot, sound.data(), 256);
        AviRecorder::stop(r, slot);
        ASSERT_TRUE(r.ok) << narrow(r.message);
        EXPECT_EQ(r.path, exe.join(L"record\\") + name);
    }
    // Every name of another millisecond taken.
    for (unsigned n = 0; n <= 999; ++n) {
        const std::wstring name =
            formatRecordingFileName(L"0123456789ab", toLocalTime(fixedTime(42)), n, L".avi");
        ASSERT_TRUE(test::writeWholeFile(exe.join(L"record\\" + name), "taken", 5));
    }
    AviRecorder::start(r, slot, exe.path(), kIdentity, 64, kPeriod342, at(fixedTime(42)));
    ASSERT_TRUE(r.ok) << narrow(r.message);
    AviRecorder::writeAudioBlock(r, slot, sound.data(), 256);
    AviRecorder::stop(r, slot);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.path.empty());
    const std::wstring prefix = L"A unique completed AVI filename could not be created. The completed recording was kept as \"";
    ASSERT_EQ(r.message.rfind(prefix, 0), 0u) << narrow(r.message);
    const std::wstring kept = r.message.substr(prefix.size(), r.message.size() - prefix.size() - 2);
    EXPECT_EQ(r.message.substr(r.message.size() - 2), L"\".");
    // (Wine reports every name with a leading dot as hidden, so the
    // attributes are not checked here.)
    ASSERT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES) << narrow(kept);
    const auto bytes = test::readWholeFile(kept);
    EXPECT_EQ(readLe32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(readLe32(bytes, 264), 256u);
    EXPECT_EQ(test::listFolder(exe.join(L"record")).size(), 1000u + 2 + 1);
}

}  // namespace
}  // namespace qira::output
