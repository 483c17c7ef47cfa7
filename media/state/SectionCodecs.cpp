/*
 * Defines the wire form and the checks of each machine-snapshot section. Each codec struct has one
 * body template that both reads and writes, because StateReader and StateWriter share the same
 * call names, so a field's place in body is its place in the file for both directions. A codec's
 * check validates a whole record, mostly by applying it to a scratch hardware or CPU object and
 * reporting whether that object accepted it. The ZORV_SECTION macro turns each codec into check,
 * encode and decode functions that hand it to the shared section templates, and payloadCodeOf maps
 * their statuses to payload codes.
 */
#include "media/state/SectionCodecs.h"

#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "media/state/InertBuses.h"
#include "media/state/SectionTemplates.h"

namespace qira::state {

using detail::decodeSection;
using detail::encodeSection;

// Io maps to kPayloadMalformed, Memory to kPayloadNoMemory, Version to kPayloadBadVersion and
// Check to kPayloadInconsistent; a value outside the enumeration also falls through to 6.
std::uint8_t payloadCodeOf(SectionStatus status) {
    switch (status) {
        case SectionStatus::Ok: return 0;
        case SectionStatus::Io: return 1;
        case SectionStatus::Memory: return 2;
        case SectionStatus::Version: return 4;
        case SectionStatus::Check: return 6;
    }
    return 6;
}

namespace {

constexpr SectionStatus kOk = SectionStatus::Ok;

// Turns a check's true or false into Ok or Check, the status most checks below report.
SectionStatus checked(bool ok) { return ok ? SectionStatus::Ok : SectionStatus::Check; }

// ---- memory and bus -------------------------------------------------------

template <class Io, class T>
void transferTimerBlock(Io& io, T& t) {
    // Field order here is the wire order. Moving a line changes the format for reader and writer
    // together, and existing files no longer decode.
    io.u64(t.clock);
    io.u64(t.expiries);
    io.u64(t.position);
    io.u32(t.displayStartCount);
    io.u16(t.control);
    io.u16(t.reload);
    io.u8(t.interruptEnableCopy);
    io.flag(t.pending);
}

template <class Io, class T>
void transferDmaChannel(Io& io, T& c) {
    io.u32(c.source);
    io.u32(c.destination);
    io.u16(c.count);
    io.u16(c.control);
}

template <class Io, class T>
void transferLayerFields(Io& io, T& l) {
    io.u16(l.control);
    io.u16(l.flags);
    io.u16(l.scrollX);
    io.u16(l.scrollY);
    io.u32(l.mapBase);
    io.u16(l.bank);
    io.u16(l.lineScrollXTable);
    io.u16(l.lineScrollYTable);
}

// The 144 bytes of decoded fields.
template <class Io, class T>
void transferDecodedFields(Io& io, T& f) {
    io.u16(f.dmaCount);
    io.u32(f.dmaWriteAddress);
    io.u16(f.dmaWriteStride);
    io.u32(f.dmaReadAddress);
    io.u16(f.dmaReadStride);
    io.u16(f.dmaControl);
    io.u32(f.spriteTableBase);
    io.u32(f.spriteCount);
    io.u8(f.spriteReserved);
    io.u16(f.spriteFormat);
    io.u16(f.rozControl);
    io.u16(f.rozFlags);
    io.u32(f.rozStartX);  // low half (register 0x186) first
    io.u32(f.rozStartY);
    io.u16(f.rozStepXX);
    io.u16(f.rozStepXY);
    io.u16(f.rozStepYX);
    io.u16(f.rozStepYY);
    io.u32(f.rozMapBase);
    io.u16(f.rozBank);
    io.u32(f.rozLineStepTable);
    io.u32(f.rozLineStartXTable);
    io.u32(f.rozLineStartYTable);
    io.u8(f.rozStartWritten);
    io.u16(f.displayControl);
    io.u16(f.lineRequest0);
    io.u16(f.lineRequest1);
    io.u8(f.rozBitmapSelect);
    io.u8(f.layerDepthMode);
    // Each layer adds 18 bytes: seven 16-bit fields and one 32-bit map base.
    for (auto& layer : f.layers) transferLayerFields(io, layer);
    io.words(f.window);
    io.words(f.secondWindow);
}

template <class Io, class T>
void transferUm6618Block(Io& io, T& record) {
    io.u16(record.videoVersion);
    io.words(record.video.registers);
    transferDecodedFields(io, record.video.decoded);
    io.words(record.video.palette);
    // Video RAM is copied as raw bytes at its full size, so its length comes from the record type
    // and is not stored in the file.
    io.raw(record.video.videoRam.data(), record.video.videoRam.size());
}

// The bus section carries the three RAM areas, the I/O timer, the DMA channels, the UM6618 video
// block and the UMC6650 area in that order, then its control words and flags.
struct BusCodec : detail::VersionOne<hardware::SystemBusSnapshot> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.raw(r.soundRam.data(), r.soundRam.size());
        io.raw(r.workRam.data(), r.workRam.size());
        io.raw(r.sram.data(), r.sram.size());
        transferTimerBlock(io, r.timer);
        io.u64(r.soundCpuCycles);
        for (auto& channel : r.dma) transferDmaChannel(io, channel);
        transferUm6618Block(io, r);
        io.raw(r.umc6650Ram.data(), r.umc6650Ram.size());
        io.u8(r.umc6650Index);
        io.flag(r.umc6650Present);
        io.u32(r.cartridgeSize);
        io.u16(r.systemControl);
        io.u8(r.interruptEnable);
        io.flag(r.cartridgePresent);
        io.flag(r.lowOverlayOff);
        io.flag(r.highOverlayOff);
        io.flag(r.sramDirty);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        // The embedded video block carries its own version, which must be 1 alongside the section
        // version.
        if (!versionOk(r) || r.videoVersion != 1) return SectionStatus::Version;
        if (r.cartridgeSize > hardware::kCartridgeMaxBytes) return SectionStatus::Check;
        // A non-zero cartridge size needs bit 0 of the presence flag; a size of zero is accepted
        // with either flag value.
        if (r.cartridgeSize != 0 && (r.cartridgePresent & 1) == 0) return SectionStatus::Check;
        if (r.umc6650Index >= 0x80) return SectionStatus::Check;
        if (r.interruptEnable != r.timer.interruptEnableCopy) return SectionStatus::Check;
        // Each overlay bit set in systemControl requires its overlay-off flag. For example, 0x000A
        // needs both lowOverlayOff and highOverlayOff, while 0x0000 puts no demand on either.
        if ((r.systemControl & 0x0002) != 0 && r.lowOverlayOff == 0) return SectionStatus::Check;
        if ((r.systemControl & 0x0008) != 0 && r.highOverlayOff == 0) return SectionStatus::Check;
        if (!hardware::checkUm6618Registers(r.videoVersion, r.video)) return SectionStatus::Check;
        // The timer is validated by applying it to a throwaway IoTimer; only whether the apply
        // succeeded is kept.
        hardware::IoTimer scratch;
        return checked(hardware::applyIoTimerState(scratch, r.timer));
    }
};

// ---- video output ---------------------------------------------------------

template <class Io, class T>
void transferDisplayRect(Io& io, T& rect) {
    io.words(rect);
}

struct VideoCodec : detail::VersionOne<hardware::VideoOutputSnapshot> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.words(r.composingFrame);
        io.words(r.lastCompletedFrame);
        transferDisplayRect(io, r.displayRect);
        transferDisplayRect(io, r.previousRect);
        io.u64(r.frameNumber);
        io.u64(r.previousFrameNumber);
        io.u16(r.lineReached);
        io.u32(r.featureFlags);
        io.u32(r.previousFeatureFlags);
        io.flag(r.frameOpen);
        io.flag(r.renderOk);
        io.flag(r.frameCompleted);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        return checked(hardware::checkVideoOutputSnapshot(r));
    }
};

// ---- sound bus ------------------------------------------------------------

struct SoundBusCodec : detail::VersionOne<hardware::SoundBusState> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.words(r.padShift);
        io.raw(r.padData.data(), r.padData.size());
        io.u64(r.runEdgeCount);
        io.u64(r.vblankCount);
        io.u8(r.irqMask);
        io.u8(r.irqStatus);
        io.u8(r.um6619Index);
        io.u8(r.controllerPortValue);
        io.flag(r.resetHeld);
        io.flag(r.irqLine);
        io.flag(r.vblankHold);
        io.flag(r.resetDone);
        io.flag(r.runLine);
        io.flag(r.hostAttention);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        return checked(hardware::checkSoundBusState(r));
    }
};

// ---- UM6619 ---------------------------------------------------------------

template <class Io, class T>
void transferChannel(Io& io, T& c) {
    io.u16(c.pitch);
    io.u16(c.length);
    io.u16(c.start);
    io.u32(c.position);
    io.u32(c.end);
    io.u32(c.step);
    io.u32(c.phase);
    io.u8(c.mode);
    io.u8(c.endHandling);
    io.raw(c.envelope.data(), c.envelope.size());
    io.u8(c.volume);
    io.u8(c.leftLevel);
    io.u8(c.rightLevel);
    io.u8(c.stopAtEnd);
    io.u8(c.sampleFlags);
    io.u32(c.level);
    io.u32(c.startLevel);
    io.u32(c.targetLevel);
    io.u32(c.stepCount);
    io.u32(c.stepIndex);
    io.u32(c.factor);
    io.u8(c.envelopeState);
}

struct Um6619Codec : detail::VersionOne<hardware::Um6619State> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.raw(r.synth.registers.data(), r.synth.registers.size());
        for (auto& channel : r.synth.channels) transferChannel(io, channel);
        io.u32(r.synth.rate);
        io.u16(r.synth.activeMask);
        io.raw(r.registers.data(), r.registers.size());
        io.u64(r.timerNow);
        io.u64(r.expiryCount);
        io.optionalU64(r.nextExpiry);
        io.u8(r.copy15);
        io.u8(r.copy16);
        io.u8(r.timerToggle);
        io.flag(r.timerRunning);
        io.flag(r.timerFired);
        io.flag(r.channelEndFlag);
        return kOk;
    }
    // The UM6619 is built on the heap for the trial apply, and failing to allocate it reports
    // Memory rather than Check.
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        try {
            auto scratch = std::make_unique<hardware::Um6619>();
            return checked(hardware::applyUm6619State(*scratch, r));
        } catch (const std::bad_alloc&) {
            return SectionStatus::Memory;
        }
    }
};

// ---- audio stream ---------------------------------------------------------

struct AudioCodec : detail::VersionOne<hardware::AudioStreamState> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.u32(r.inputRate);
        io.u32(r.outputRate);
        io.u64(r.position);
        io.i16(r.lastLeft);
        io.i16(r.lastRight);
        io.flag(r.primed);
        io.u64(r.accumulator);
        io.u64(r.producedTotal);
        io.u64(r.droppedTotal);
        std::uint32_t count = 0;
        // Reading checks the count in three steps before any resize. A failed read is Io, a count
        // above kMaxSavedAudioSamples is Check, and a count needing more than the bytes left is
        // Io. With 10 bytes remaining, a count of 6 needs 12 bytes and fails, so a short file
        // cannot force a large resize.
        if constexpr (Io::kReading) {
            io.u32(count);
            if (!io.ok()) return SectionStatus::Io;
            if (count > kMaxSavedAudioSamples) return SectionStatus::Check;
            if (count > io.remaining() / 2) return SectionStatus::Io;
            r.samples.resize(count);
        } else {
            // The count is stored in 32 bits, so a longer sample vector cannot be encoded.
            if (r.samples.size() > std::numeric_limits<std::uint32_t>::max()) return SectionStatus::Io;
            count = static_cast<std::uint32_t>(r.samples.size());
            io.u32(count);
        }
        // Samples are transferred as 16-bit words through a reinterpreted pointer, which is const
        // when writing; the count read or written above is the number of words.
        io.words(reinterpret_cast<std::conditional_t<Io::kReading, std::uint16_t*, const std::uint16_t*>>(
                     r.samples.data()),
                 count);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        try {
            // The scratch stream is built with its buffer, and restore is tried only when that
            // buffer exists.
            auto scratch = std::make_unique<hardware::AudioSampleStream>(true);
            if (!scratch->hasBuffer()) return SectionStatus::Check;
            return checked(scratch->restore(r));
        } catch (const std::bad_alloc&) {
            return SectionStatus::Check;  // a stream without its buffer cannot take the state
        }
    }
};

// ---- 65C02 ----------------------------------------------------------------

struct W65C02Codec : detail::VersionOne<cpu::W65C02State> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.u16(r.pc);
        io.u16(r.opcodeAddress);
        io.u8(r.s);
        io.u8(r.flags);
        io.u8(r.a);
        io.u8(r.x);
        io.u8(r.y);
        io.flag(r.lastOperationValid);
        // The flag decides whether the last-operation fields follow, so a failed read must stop
        // here before its value picks the layout.
        if (!io.ok()) return SectionStatus::Io;
        // Only the value 1 brings the 14 bytes of type, address, value and cycle. Otherwise those
        // bytes are neither written nor read, and the fields keep whatever the record already
        // held.
        if (r.lastOperationValid == 1) {
            io.u8(r.lastOperation.type);
            io.u16(r.lastOperation.address);
            io.u8(r.lastOperation.value);
            io.u64(r.lastOperation.cycle);
        }
        io.u64(r.cycleCount);
        io.u16(r.address);
        io.u16(r.nextAddress);
        io.u16(r.busAddress);
        io.u16(r.program);
        io.u8(r.step);
        io.u8(r.operation);
        io.u8(r.operand);
        io.u8(r.requests);
        io.u8(r.irqLevel);
        io.u8(r.irqLatch);
        io.u8(r.scratch);
        io.flag(r.halt);
        io.flag(r.reserved[0]);
        io.flag(r.reserved[1]);
        io.flag(r.wait);
        io.flag(r.stop);
        io.flag(r.nmiLine);
        io.flag(r.reservedLast);
        io.flag(r.valid);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        try {
            // The scratch core is created on a local validation bus and discarded once
            // restoreState has answered.
            detail::ValidationW65C02Bus bus;
            auto scratch = cpu::createW65C02Core(bus);
            return checked(scratch->restoreState(r));
        } catch (const std::bad_alloc&) {
            return SectionStatus::Memory;
        }
    }
};

// ---- pending events -------------------------------------------------------

struct EventsCodec : detail::Unversioned<session::PendingEventList> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.u64(r.currentTick);
        io.u64(r.nextSequence);
        io.flag(r.sequenceExhausted);
        std::uint32_t count = 0;
        if constexpr (Io::kReading) {
            io.u32(count);
            if (!io.ok()) return SectionStatus::Io;
            if (count > kMaxSavedPendingEvents) return SectionStatus::Check;
            // Each entry takes 28 bytes (time 8, sequence 8, kind 4, value 8), so the count is
            // compared with the remaining bytes divided by 28 before any resize. With 100 bytes
            // left, at most 3 entries can follow.
            if (count > io.remaining() / 28) return SectionStatus::Io;
            r.entries.resize(count);
        } else {
            count = static_cast<std::uint32_t>(r.entries.size());  // at most 65,536 after the check
            io.u32(count);
        }
        for (auto& entry : r.entries) {
            io.u64(entry.time);
            io.u64(entry.sequence);
            io.u32(entry.kind);
            io.u64(entry.value);
        }
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        // The size is checked before installing, because the scratch list's capacity is set to the
        // same maximum.
        if (r.entries.size() > kMaxSavedPendingEvents) return SectionStatus::Check;
        try {
            session::PendingEventList scratch;
            scratch.capacity = kMaxSavedPendingEvents;
            return checked(session::installPendingEventList(scratch, r));
        } catch (const std::bad_alloc&) {
            return SectionStatus::Memory;
        }
    }
};

// ---- video timing ---------------------------------------------------------

struct VideoTimingCodec {
    using Record = hardware::VideoTimingState;
    // Unlike the VersionOne codecs, this codec names its newest and oldest versions itself,
    // because its body depends on the version.
    static constexpr std::uint16_t kWritten = kVideoTimingSectionVersion;
    static constexpr std::uint16_t kOldest = kOldestVideoTimingSectionVersion;

    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t version) {
        io.u64(r.elapsedTicks);
        io.u64(r.tickInLine);
        io.u64(r.frameCount);
        io.u64(r.displayStartCount);
        io.u16(r.line);
        io.u16(r.appliedMode);
        io.u16(r.requestedMode);
        io.u16(r.rasterLine);
        io.words(r.timing);
        io.u8(r.state);
        io.flag(r.rasterArmed);
        io.flag(r.active);
        // A version-1 section lacks both trailing fields, and a version-2 section lacks
        // rasterTicks. Because they come last, all earlier fields keep their place across
        // versions.
        if (version >= 2) io.u16(r.settleLines);
        if (version >= 3) io.u64(r.rasterTicks);
        return kOk;
    }
    // Derives what an older version lacks; the record is version 3 after it.
    static void setVersion(Record& r, std::uint16_t version) { hardware::completeVideoTimingState(r, version); }
    static SectionStatus check(const Record& r) {
        // Only the written version passes, so a record read at an older version must have been
        // raised by setVersion before this check.
        if (r.version != kWritten) return SectionStatus::Version;
        hardware::Um6618Timing scratch;
        return checked(hardware::applyVideoTimingState(scratch, r));
    }
};

// ---- 68000 ----------------------------------------------------------------

struct M68000Codec : detail::VersionOne<cpu::M68000State> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        // The counts passed to words fix how many elements of each array are stored: 8 data and 8
        // address registers, 5 control registers, 2 read-ahead words and 3 library words.
        io.words(r.d, 8);
        io.words(r.a, 8);
        io.u32(r.pc);
        io.u32(r.instructionPc);
        io.u32(r.usp);
        io.u32(r.ssp);
        io.u32(r.msp);
        io.words(r.control, 5);
        io.u16(r.sr);
        io.u16(r.ird);
        io.u16(r.irc);
        io.words(r.readAhead, 2);
        // The clock is stored signed, unlike the other counters in these sections.
        io.i64(r.clock);
        io.words(r.libraryState, 3);
        io.u16(r.flags);
        io.u8(r.sampledLevel);
        io.u8(r.interruptLevel);
        io.u8(r.functionCodeState[0]);
        io.u8(r.functionCodeState[1]);
        io.u8(r.vectorMode);
        io.flag(r.ready);
        return kOk;
    }
    static SectionStatus check(const Record& r) {
        if (!versionOk(r)) return SectionStatus::Version;
        try {
            detail::ValidationAddressBus bus;
            // The scratch CPU lives on the stack with a validation bus; only the answer from
            // restore68000State is used.
            cpu::MoiraM68000 scratch(bus, nullptr, nullptr);
            return checked(cpu::restore68000State(scratch, r));
        } catch (const std::bad_alloc&) {
            return SectionStatus::Memory;
        }
    }
};

// ---- interrupt mask -------------------------------------------------------

struct MaskCodec : detail::Unversioned<std::uint8_t> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& mask, std::uint16_t) {
        io.u8(mask);
        return kOk;
    }
    // The low three bits must be clear: a mask of 0x20 passes, while 0x05 fails with Check.
    static SectionStatus check(std::uint8_t mask) { return checked((mask & 0x07) == 0); }
};

// ---- scheduler ------------------------------------------------------------

struct SchedulerCodec : detail::Unversioned<SchedulerState> {
    template <class Io, class T>
    static SectionStatus body(Io& io, T& r, std::uint16_t) {
        io.u64(r.cpuCycles);
        io.u64(r.soundCpuCycles);
        io.optionalU64(r.nextSoundEdge);
        io.optionalU64(r.firstSoundCpuEdge);
        io.optionalU64(r.lastSoundCpuEdge);
        io.u64(r.runLineEdgeMark);
        io.u64(r.nmiRequestsServed);
        io.u16(r.controllerWords[0]);
        io.u16(r.controllerWords[1]);
        // Each line request is a presence flag followed, only when armed, by a 64-bit sequence and
        // an 8-bit line, so an armed slot takes 10 bytes and an empty one 1.
        for (auto& request : r.lineRequests) {
            if constexpr (Io::kReading) {
                // readBool answers nothing on a failed read, which becomes Io. The slot is cleared
                // first, so a disarmed entry leaves no earlier value behind.
                const std::optional<bool> armed = io.readBool();
                if (!armed) return SectionStatus::Io;
                request.reset();
                if (*armed) {
                    SavedLineRequest value;
                    io.u64(value.sequence);
                    io.u8(value.line);
                    request = value;
                }
            } else {
                io.flag(request.has_value());
                if (request) {
                    io.u64(request->sequence);
                    io.u8(request->line);
                }
            }
        }
        io.u64(r.nextLineRequestSequence);
        io.flag(r.soundClockRunning);
        io.flag(r.videoOutputInvalid);
        return kOk;
    }
    static SectionStatus check(const Record& r) { return checked(checkSchedulerRules(r)); }
};

}  // namespace

// Worked cases: soundCpuCycles 0 requires both edge marks to be absent, and a first edge of 10
// with a last edge of 8 fails. A next edge of 8 after a last edge of 8 fails, because it must be
// strictly later. With nextLineRequestSequence 3, armed sequences 1 and 3 pass, 0 or 4 fail, and
// two requests both numbered 2 fail.
bool checkSchedulerRules(const SchedulerState& s) {
    if (s.firstSoundCpuEdge.has_value() != s.lastSoundCpuEdge.has_value()) return false;
    if (s.firstSoundCpuEdge.has_value() != (s.soundCpuCycles != 0)) return false;
    if (s.firstSoundCpuEdge && *s.firstSoundCpuEdge > *s.lastSoundCpuEdge) return false;
    if (s.nextSoundEdge && !s.soundClockRunning) return false;
    if (s.nextSoundEdge && s.lastSoundCpuEdge && *s.nextSoundEdge <= *s.lastSoundCpuEdge) return false;
    for (const auto& request : s.lineRequests) {
        if (request && (request->sequence == 0 || request->sequence > s.nextLineRequestSequence)) return false;
    }
    const auto& [first, second] = s.lineRequests;
    return !(first && second && first->sequence == second->sequence);
}

// Each use defines checkName, encodeName and decodeName for one codec, handing the record to the
// shared encodeSection and decodeSection templates.
#define ZORV_SECTION(Name, Codec)                                                              \
    SectionStatus check##Name(const Codec::Record& r) { return Codec::check(r); }              \
    SectionStatus encode##Name(StateWriter& w, const Codec::Record& r) {                       \
        return encodeSection<Codec>(w, r);                                                     \
    }                                                                                          \
    SectionStatus decode##Name(StateReader& rd, Codec::Record& r) { return decodeSection<Codec>(rd, r); }

// One line per section, with names matching those transferSections calls in
// RuntimeStatePayload.cpp.
ZORV_SECTION(BusSection, BusCodec)
ZORV_SECTION(VideoSection, VideoCodec)
ZORV_SECTION(SoundBusSection, SoundBusCodec)
ZORV_SECTION(Um6619Section, Um6619Codec)
ZORV_SECTION(AudioSection, AudioCodec)
ZORV_SECTION(65C02Section, W65C02Codec)
ZORV_SECTION(PendingEventList, EventsCodec)
ZORV_SECTION(VideoTimingSection, VideoTimingCodec)
ZORV_SECTION(68000Section, M68000Codec)
ZORV_SECTION(SchedulerSection, SchedulerCodec)

SectionStatus checkInterruptMaskSection(std::uint8_t mask) { return MaskCodec::check(mask); }
// The interrupt-mask functions are written out beside the generated ones, and their check takes
// the mask by value.
SectionStatus encodeInterruptMaskSection(StateWriter& w, std::uint8_t mask) {
    return encodeSection<MaskCodec>(w, mask);
}
SectionStatus decodeInterruptMaskSection(StateReader& rd, std::uint8_t& mask) {
    return decodeSection<MaskCodec>(rd, mask);
}

#undef ZORV_SECTION

}  // namespace qira::state
