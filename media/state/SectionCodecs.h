#pragma once
// The eleven sections of the runtime-state payload. Every section starts with
// its u16 version; the encoder writes the version this build writes, the
// decoder accepts the versions it reads and stores the one it read. Each
// encoder checks its record with the decoder's own check before it writes,
// so nothing is written that could not be read back.
//
// Every section answers one of the same five outcomes; the payload coders
// turn them into their codes with payloadCodeOf.

#include <cstdint>

#include "machine/PendingEventList.h"
#include "machine/SystemBus.h"
#include "machine/cpu/MoiraM68000.h"
#include "machine/cpu/W65C02Core.h"
#include "machine/sound/AudioSampleStream.h"
#include "machine/sound/SoundCpuBus.h"
#include "machine/sound/Um6619.h"
#include "machine/video/FrameComposer.h"
#include "machine/video/Um6618Timing.h"
#include "media/state/SchedulerState.h"
#include "media/state/StateStream.h"

namespace qira::state {

enum class SectionStatus : std::uint8_t {
    Ok = 0,
    Io,       // a write failed (cap, memory) or a read passed the end or met a bad bool
    Memory,   // a scratch object of the check could not be allocated
    Version,  // the record's or the section's version is not one this build handles
    Check,    // the record is inconsistent
};

// The payload code of a section outcome: 0, 1, 2, 4 or 6.
std::uint8_t payloadCodeOf(SectionStatus status);

// Versions written and the oldest version read, per section.
inline constexpr std::uint16_t kVideoTimingSectionVersion = 3;
inline constexpr std::uint16_t kOldestVideoTimingSectionVersion = 1;

// Limits the decoder applies before it reads a counted vector.
inline constexpr std::uint32_t kMaxSavedAudioSamples = 131'072;  // 65,536 stereo frames
inline constexpr std::uint32_t kMaxSavedPendingEvents = 65'536;

// Memory and bus (the UM6618 block and the I/O timer inside).
SectionStatus checkBusSection(const hardware::SystemBusSnapshot& record);
SectionStatus encodeBusSection(StateWriter& writer, const hardware::SystemBusSnapshot& record);
SectionStatus decodeBusSection(StateReader& reader, hardware::SystemBusSnapshot& record);

SectionStatus checkVideoSection(const hardware::VideoOutputSnapshot& record);
SectionStatus encodeVideoSection(StateWriter& writer, const hardware::VideoOutputSnapshot& record);
SectionStatus decodeVideoSection(StateReader& reader, hardware::VideoOutputSnapshot& record);

SectionStatus checkSoundBusSection(const hardware::SoundBusState& record);
SectionStatus encodeSoundBusSection(StateWriter& writer, const hardware::SoundBusState& record);
SectionStatus decodeSoundBusSection(StateReader& reader, hardware::SoundBusState& record);

SectionStatus checkUm6619Section(const hardware::Um6619State& record);
SectionStatus encodeUm6619Section(StateWriter& writer, const hardware::Um6619State& record);
SectionStatus decodeUm6619Section(StateReader& reader, hardware::Um6619State& record);

SectionStatus checkAudioSection(const hardware::AudioStreamState& record);
SectionStatus encodeAudioSection(StateWriter& writer, const hardware::AudioStreamState& record);
SectionStatus decodeAudioSection(StateReader& reader, hardware::AudioStreamState& record);

SectionStatus check65C02Section(const cpu::W65C02State& record);
SectionStatus encode65C02Section(StateWriter& writer, const cpu::W65C02State& record);
SectionStatus decode65C02Section(StateReader& reader, cpu::W65C02State& record);

SectionStatus checkPendingEventList(const session::PendingEventList& record);
SectionStatus encodePendingEventList(StateWriter& writer, const session::PendingEventList& record);
SectionStatus decodePendingEventList(StateReader& reader, session::PendingEventList& record);

SectionStatus checkVideoTimingSection(const hardware::VideoTimingState& record);
SectionStatus encodeVideoTimingSection(StateWriter& writer, const hardware::VideoTimingState& record);
SectionStatus decodeVideoTimingSection(StateReader& reader, hardware::VideoTimingState& record);

SectionStatus check68000Section(const cpu::M68000State& record);
SectionStatus encode68000Section(StateWriter& writer, const cpu::M68000State& record);
SectionStatus decode68000Section(StateReader& reader, cpu::M68000State& record);

SectionStatus checkInterruptMaskSection(std::uint8_t mask);
SectionStatus encodeInterruptMaskSection(StateWriter& writer, std::uint8_t mask);
SectionStatus decodeInterruptMaskSection(StateReader& reader, std::uint8_t& mask);

SectionStatus checkSchedulerSection(const SchedulerState& record);
SectionStatus encodeSchedulerSection(StateWriter& writer, const SchedulerState& record);
SectionStatus decodeSchedulerSection(StateReader& reader, SchedulerState& record);

}  // namespace qira::state
