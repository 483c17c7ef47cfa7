#include "StateRig.h"

#include <gtest/gtest.h>

#include "media/state/RuntimeStatePayload.h"
#include "media/state/SectionCodecs.h"
#include "support/TestFiles.h"
#include "tests/machine/sound/QueuedAudio.h"

namespace qira::test {

namespace {


void fold(std::uint64_t& hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
}

}  // namespace

bool runFrame(session::MachineSession& session, RunHashes* hashes, const std::function<void()>& atBoundary) {
    const std::uint64_t frame = session.videoTiming.displayStartCount;
    for (int i = 0; i < 250'000; ++i) {
        session::StepResult step;
        session::stepInstruction(step, session);
        if (step.sessionFault != 0) {
            ADD_FAILURE() << "session fault " << int(step.sessionFault) << " sync " << int(step.syncDetail)
                          << " sound bus " << int(step.soundBusFault) << " at pc " << std::hex << step.pc;
            return false;
        }
        if (atBoundary) atBoundary();
        if (session.videoTiming.displayStartCount != frame) {
            if (hashes != nullptr) {
                const auto& buffers = session.video.composer.buffers;
                if (buffers) fold(hashes->frames, buffers->lastCompletedFrame.data(), sizeof buffers->lastCompletedFrame);
                std::vector<std::int16_t> audio;
                appendQueuedAudio(session.audio, audio);
                fold(hashes->audio, audio.data(), audio.size() * sizeof(std::int16_t));
            }
            return true;
        }
    }
    ADD_FAILURE() << "frame did not end";
    return false;
}

std::vector<std::uint8_t> capturePayload(const session::MachineSession& session) {
    state::MachineSnapshot snapshot;
    state::initMachineSnapshot(snapshot);
    const std::uint8_t captured = state::captureSnapshot(session, snapshot);
    EXPECT_EQ(captured, 0);
    if (captured != 0) return {};
    state::RuntimeStateBytes encoded = state::encodeRuntimeStatePayload(snapshot);
    EXPECT_EQ(encoded.code, 0);
    return encoded.code == 0 ? std::move(encoded.bytes) : std::vector<std::uint8_t>{};
}

state::MachineSnapshotPointer roundTrip(const session::MachineSession& session, std::vector<std::uint8_t>* payload) {
    std::vector<std::uint8_t> bytes = capturePayload(session);
    if (bytes.empty()) return nullptr;
    state::DecodedRuntimeState decoded = state::decodeRuntimeStatePayload(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.code, 0);
    if (payload != nullptr) *payload = std::move(bytes);
    return std::move(decoded.snapshot);
}

std::array<std::size_t, 12> sectionOffsets(const state::MachineSnapshot& s) {
    using namespace state;
    std::array<StateWriter, 11> w;
    encodeBusSection(w[0], *s.bus);
    encodeVideoSection(w[1], *s.video);
    encodeSoundBusSection(w[2], s.soundBus);
    encodeUm6619Section(w[3], s.um6619);
    encodeAudioSection(w[4], s.audio);
    encode65C02Section(w[5], s.soundCpu);
    encodePendingEventList(w[6], s.events);
    encodeVideoTimingSection(w[7], s.videoTiming);
    encode68000Section(w[8], s.cpu);
    encodeInterruptMaskSection(w[9], s.interruptMask);
    encodeSchedulerSection(w[10], s.scheduler);
    std::array<std::size_t, 12> offsets{};
    offsets[0] = kRuntimeStatePayloadFrameBytes;
    for (std::size_t i = 0; i < 11; ++i) offsets[i + 1] = offsets[i] + w[i].size();
    return offsets;
}

}  // namespace qira::test
