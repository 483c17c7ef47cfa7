#include "shell/FrameOutput.h"

#include "media/Bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "machine/video/FrameComposer.h"
#include "machine/video/Um6618Renderer.h"
#include "machine/video/VideoRamAddress.h"

namespace qira::shell {

namespace {

using hardware::PresentationDescriptor;

std::string decimalLine(const char* key, std::uint64_t value) {
    return std::string(key) + "=" + std::to_string(value) + "\r\n";
}

// Lower-case hexadecimal with at least `digits` digits.
std::string hexLine(const char* key, std::uint64_t value, unsigned digits) {
    std::string line = std::string(key) + "=0x";
    state::appendHexNumber(line, value, digits);
    return line + "\r\n";
}

// old + (new - old) / 2 when the 16-bit difference is +2 or -2.
std::uint16_t blendByTwo(std::uint16_t previous, std::uint16_t current) {
    const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(current - previous));
    if (d != 2 && d != -2) return current;
    return static_cast<std::uint16_t>(previous + d / 2);
}

// The same with a 32-bit difference of +512 or -512.
std::uint32_t blendBy512(std::uint32_t previous, std::uint32_t current) {
    const auto d = static_cast<std::int32_t>(current - previous);
    if (d != 512 && d != -512) return current;
    return previous + static_cast<std::uint32_t>(d / 2);
}

std::uint32_t ramLong(const std::uint8_t* ram, std::uint32_t address) {
    return std::uint32_t{hardware::videoRamWord(ram, address)} << 16 | hardware::videoRamWord(ram, address + 2);
}

void putWord(std::uint8_t* ram, std::uint32_t address, std::uint16_t value) {
    ram[address & hardware::kVideoRamMask] = static_cast<std::uint8_t>(value >> 8);
    ram[(address + 1) & hardware::kVideoRamMask] = static_cast<std::uint8_t>(value);
}

void putLong(std::uint8_t* ram, std::uint32_t address, std::uint32_t value) {
    putWord(ram, address, static_cast<std::uint16_t>(value >> 16));
    putWord(ram, address + 2, static_cast<std::uint16_t>(value));
}

// Blends a table of 16-bit entries (line scroll) from the previous copy
// into the smoothed copy.
void blendWordTable(const std::uint8_t* previous, const std::uint8_t* current, std::uint8_t* smoothed,
                    std::uint32_t base, std::uint16_t firstLine, std::uint16_t endLine) {
    for (std::uint32_t y = firstLine; y < endLine; ++y) {
        const std::uint32_t address = base + 2 * y;
        putWord(smoothed, address,
                blendByTwo(hardware::videoRamWord(previous, address), hardware::videoRamWord(current, address)));
    }
}

void blendLongTable(const std::uint8_t* previous, const std::uint8_t* current, std::uint8_t* smoothed,
                    std::uint32_t base, std::uint16_t firstLine, std::uint16_t endLine) {
    for (std::uint32_t y = firstLine; y < endLine; ++y) {
        const std::uint32_t address = base + 4 * y;
        putLong(smoothed, address, blendBy512(ramLong(previous, address), ramLong(current, address)));
    }
}

// Moves of exactly two pixels (and of half a pixel step of the rotation
// layer) are shown halfway, so that a 30 Hz scroll does not judder.
void blendPositions(const PresentationDescriptor& old, const PresentationDescriptor& fresh,
                    const std::uint8_t* previousRam, const std::uint8_t* liveRam, PresentationDescriptor& render,
                    std::uint8_t* smoothedRam) {
    const std::uint16_t y0 = fresh.displayWindow[hardware::kWindowY0];
    const std::uint16_t y1 = fresh.displayWindow[hardware::kWindowY1];
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& a = old.layer[i];
        const auto& b = fresh.layer[i];
        if (!a.enabled || !b.enabled || a.control != b.control || a.flags != b.flags || a.bank != b.bank ||
            a.mapBase != b.mapBase || a.lineScrollXTable != b.lineScrollXTable ||
            a.lineScrollYTable != b.lineScrollYTable) {
            continue;
        }
        render.layer[i].scrollX = blendByTwo(a.scrollX, b.scrollX);
        render.layer[i].scrollY = blendByTwo(a.scrollY, b.scrollY);
        if ((b.flags & 0x4000) != 0) {
            const bool perLine = (b.flags & 0x0100) != 0;
            blendWordTable(previousRam, liveRam, smoothedRam, hardware::tableBaseBytes(b.lineScrollXTable),
                           perLine ? y0 : 0, perLine ? y1 : 1);
        }
        if ((b.flags & 0x0800) != 0) {
            blendWordTable(previousRam, liveRam, smoothedRam, hardware::tableBaseBytes(b.lineScrollYTable), y0, y1);
        }
    }
    const auto& sa = old.sprites;
    const auto& sb = fresh.sprites;
    if (sa.enabled && sb.enabled && sa.eightBit == sb.eightBit && sa.tableBase == sb.tableBase &&
        sa.count == sb.count && sb.count != 0) {
        const std::uint32_t base = hardware::wordsToBytes(sb.tableBase);
        for (std::uint32_t n = 0; n < sb.count; ++n) {
            const std::uint32_t entry = base + 8 * n;
            auto word = [entry](const std::uint8_t* ram, std::uint32_t at) {
                return hardware::videoRamWord(ram, entry + at);
            };
            if (word(previousRam, 2) != word(liveRam, 2) || word(previousRam, 6) != word(liveRam, 6) ||
                (word(previousRam, 0) & 0xFE00) != (word(liveRam, 0) & 0xFE00) ||
                (word(previousRam, 4) & 0xFE00) != (word(liveRam, 4) & 0xFE00)) {
                continue;
            }
            putWord(smoothedRam, entry, blendNineBitPosition(word(previousRam, 0), word(liveRam, 0)));
            putWord(smoothedRam, entry + 4, blendNineBitPosition(word(previousRam, 4), word(liveRam, 4)));
        }
    }
    const auto& ra = old.roz;
    const auto& rb = fresh.roz;
    if (ra.enabled && rb.enabled && ra.control == rb.control && ra.flags == rb.flags && ra.mapBase == rb.mapBase &&
        ra.bank == rb.bank) {
        render.roz.startX = blendBy512(ra.startX, rb.startX);
        render.roz.startY = blendBy512(ra.startY, rb.startY);
        if ((rb.flags & 0x4000) != 0 && ra.lineStartXTable == rb.lineStartXTable) {
            blendLongTable(previousRam, liveRam, smoothedRam, hardware::wordsToBytes(rb.lineStartXTable), y0, y1);
        }
        if ((rb.flags & 0x8000) != 0 && ra.lineStartYTable == rb.lineStartYTable) {
            blendLongTable(previousRam, liveRam, smoothedRam, hardware::wordsToBytes(rb.lineStartYTable), y0, y1);
        }
    }
    auto blendWindow = [](const hardware::PresentationWindow& a, const hardware::PresentationWindow& b,
                          hardware::PresentationWindow& out) {
        if (!a.enabled || !b.enabled || a.words[0] != b.words[0] || a.words[1] != b.words[1]) return;
        out.words[2] = blendByTwo(a.words[2], b.words[2]);
        out.words[3] = blendByTwo(a.words[3], b.words[3]);
    };
    blendWindow(old.window, fresh.window, render.window);
    blendWindow(old.secondWindow, fresh.secondWindow, render.secondWindow);
}

bool composedFrameUsable(const session::MachineSession& session, const PresentationDescriptor& d,
                         const output::DisplayFrame& frame) {
    const hardware::FrameComposer& composer = session.video.composer;
    if (!composer.hasBuffers() || composer.lastFrameComposed == 0 || session.video.invalid) return false;
    if (frame.pixels.size() != output::kFramePixels) return false;
    bool anything = d.sprites.enabled || d.roz.enabled || d.window.enabled || d.secondWindow.enabled;
    for (const auto& layer : d.layer) {
        if (!layer.enabled) continue;
        anything = true;
        if (layer.lineScrollXTable != 0 || layer.lineScrollYTable != 0) return false;
    }
    if (d.roz.enabled && (d.roz.lineStepTable != 0 || d.roz.lineStartXTable != 0 || d.roz.lineStartYTable != 0)) {
        return false;
    }
    return anything;
}

output::CaptureAperture apertureOf(const std::array<std::uint16_t, 4>& rect) {
    return {rect[hardware::kWindowX0], rect[hardware::kWindowY0], rect[hardware::kWindowX1], rect[hardware::kWindowY1]};
}

bool ensureCopy(std::unique_ptr<std::uint8_t[]>& copy) {
    if (!copy) copy.reset(new (std::nothrow) std::uint8_t[kVideoRamCopyBytes]);
    return copy != nullptr;
}

}  // namespace

std::uint64_t frameLengthTicks(const hardware::Um6618Timing& timing) {
    if (!timing.isRunning()) return 0;
    return std::uint64_t{timing.timing[hardware::kDotsPerLine]} * timing.timing[hardware::kLinesPerFrame] *
           timing.timing[hardware::kTicksPerDot];
}

std::string formatFaultReport(const std::wstring& gameId, const session::StepResult& f) {
    std::string text = "Zorv automatic fault report v1\r\n";
    std::string hex;
    for (wchar_t c : gameId) {
        if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) hex.push_back(static_cast<char>(c));
    }
    text += "rom_sha256=" + hex + "\r\n";
    text += decimalLine("session_fault", f.sessionFault);
    text += decimalLine("cpu_fault", f.cpuFault);
    text += decimalLine("bus_fault", f.busFault);
    text += decimalLine("sound_bus_fault", f.soundBusFault);
    text += decimalLine("um6619_fault", f.um6619Fault);
    text += decimalLine("audio_fault", f.audioFault);
    text += hexLine("pc", f.pc, 6);
    text += hexLine("opcode", f.opcode, 4);
    text += hexLine("fault_address", f.faultAddress, 8);
    text += std::string("fault_access=") + (f.faultIsWrite == 1 ? "write" : "read") + "\r\n";
    text += decimalLine("fault_width", f.faultWidth);
    text += decimalLine("master_tick", f.masterTick);
    text += decimalLine("sound_cpu_cycle", f.soundCpuCycle);
    return text;
}

std::u16string formatFaultDiagnostic(const session::StepResult& f) {
    char buffer[321];
    const int n = std::snprintf(buffer, sizeof buffer,
                                "\nDiagnostic: PC=%06lX OP=%04X %c%u @ %08lX (session=%u cpu=%u bus=%u sound=%u)",
                                static_cast<unsigned long>(f.pc), unsigned{f.opcode}, f.faultIsWrite == 1 ? 'W' : 'R',
                                unsigned{f.faultWidth} * 8u, static_cast<unsigned long>(f.faultAddress),
                                unsigned{f.sessionFault}, unsigned{f.cpuFault}, unsigned{f.busFault},
                                unsigned{f.soundBusFault});
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) return {};
    return std::u16string(buffer, buffer + n);
}

IncompleteFrameNotice reportIncompleteFrame(state::AtomicWriteHost& files, const session::FrameResult& frame,
                                            const std::wstring& gameId, const std::wstring& saveFolder) {
    IncompleteFrameNotice notice;
    if (!gameId.empty() && !saveFolder.empty()) {
        const std::string text = formatFaultReport(gameId, frame.last);
        const std::wstring path = saveFolder + L"\\" + gameId + L".fault.txt";
        const state::AtomicWriteResult written = state::writeFileAtomically(
            files, path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (written.ok) notice.reportPath = path;
    }
    const std::u16string diagnostic = formatFaultDiagnostic(frame.last);
    notice.details.assign(diagnostic.begin(), diagnostic.end());  // ASCII
    if (frame.outcome == session::kFrameLimitReached) {
        notice.traditionalChinese = L"模擬已暫停：單一影格超過安全指令上限。";
        notice.english = L"Emulation paused: one video frame exceeded the safe instruction limit.";
        return notice;
    }
    notice.traditionalChinese = L"模擬已安全停止：核心遇到尚未移植或無效的硬體操作。";
    notice.english = L"Emulation stopped safely: the core reached an unported or invalid hardware operation.";
    if (!notice.reportPath.empty()) notice.details += L"\nReport: " + notice.reportPath;
    return notice;
}

std::uint16_t blendNineBitPosition(std::uint16_t previous, std::uint16_t current) {
    int d = (current & 0x1FF) - (previous & 0x1FF);
    d = ((d % 512) + 512) % 512;
    if (d >= 256) d -= 512;
    if (d != 2 && d != -2) return current;
    return static_cast<std::uint16_t>((current & ~0x1FF) | ((previous + d / 2) & 0x1FF));
}

PresentationDescriptor smoothPresentation(OutputDescriptor& od, const PresentationDescriptor& fresh) {
    if (fresh.videoRamSize != kVideoRamCopyBytes || fresh.videoRam == nullptr || !ensureCopy(od.previousVideoRam) ||
        !ensureCopy(od.smoothedVideoRam)) {
        resetOutputDescriptor(od);
        return fresh;
    }
    PresentationDescriptor render = fresh;
    const std::uint8_t* live = fresh.videoRam;
    std::memcpy(od.smoothedVideoRam.get(), live, kVideoRamCopyBytes);
    render.videoRam = od.smoothedVideoRam.get();
    const PresentationDescriptor& old = od.previous;
    if (od.previousValid && old.displayWindow == fresh.displayWindow && old.displayControl == fresh.displayControl &&
        old.rozBitmapSelect == fresh.rozBitmapSelect && old.layerDepthMode == fresh.layerDepthMode) {
        blendPositions(old, fresh, od.previousVideoRam.get(), live, render, od.smoothedVideoRam.get());
    }
    std::memcpy(od.previousVideoRam.get(), live, kVideoRamCopyBytes);
    od.previous = fresh;
    od.previous.videoRam = od.previousVideoRam.get();
    od.previousValid = true;
    return render;
}

SnapshotOutcome snapshotVideoFrame(const session::MachineSession& session, bool motionSmoothing,
                                   OutputDescriptor& od, output::DisplayFrame& frame, std::uint8_t* renderScratch) {
    SnapshotOutcome outcome;
    PresentationDescriptor fresh = session::buildPresentationDescriptor(session);
    if (session.video.latched) {
        const PresentationDescriptor& latched = session.video.latchedDescriptor;
        for (std::size_t i = 0; i < 3; ++i) {
            fresh.layer[i].control = static_cast<std::uint16_t>((fresh.layer[i].control & 0x1FFF) |
                                                                (latched.layer[i].control & 0xE000));
        }
        fresh.roz.control = static_cast<std::uint16_t>((fresh.roz.control & 0x1FFF) | (latched.roz.control & 0xE000));
    }

    if (composedFrameUsable(session, fresh, frame)) {
        const hardware::FrameComposer& composer = session.video.composer;
        std::copy(composer.buffers->lastCompletedFrame.begin(), composer.buffers->lastCompletedFrame.end(),
                  frame.pixels.begin());
        outcome.ok = true;
        outcome.copied = true;
        outcome.featureFlags = composer.previousFeatureFlags;
        outcome.aperture = apertureOf(composer.previousRect);
        resetOutputDescriptor(od);
        return outcome;
    }

    PresentationDescriptor render = fresh;
    if (motionSmoothing) {
        render = smoothPresentation(od, fresh);
    } else {
        resetOutputDescriptor(od);
    }

    if (renderScratch == nullptr || frame.pixels.size() < output::kFramePixels) return outcome;
    const std::uint64_t result = hardware::renderUm6618Frame(render, frame.pixels.data(), frame.pixels.size(), renderScratch);
    if (hardware::renderCode(result) != 0) return outcome;
    outcome.ok = true;
    outcome.featureFlags = hardware::renderFeatures(result);
    outcome.aperture = apertureOf(render.displayWindow);
    return outcome;
}

void handOffFrameAudio(session::MachineSession& session, bool fullSpeed, bool fullSpeedMute,
                       FullSpeedAudioBuffer& collection, FrameAudioSink& sink) {
    if (session.audio.ring() == nullptr) return;
    std::int16_t block[2 * 256];
    for (;;) {
        const auto n = static_cast<std::uint32_t>(session.audio.take(block, 256));
        if (n == 0) return;
        if (sink.recordingActive()) sink.writeRecordingBlock(block, n);
        if (!fullSpeed) {
            sink.playBlock(block, n);
        } else if (!fullSpeedMute) {
            collectFullSpeedAudio(collection, block, n);
        }
        if (n < 256) return;
    }
}

}  // namespace qira::shell
