// zorv_run: boots a cartridge without a window and runs it frame by frame.
// The session is built as Load ROM builds it (BIOS set, cartridge by its
// extension, media installed, cold reset, verified cold boot); every frame
// goes through the machine's own runFrame. Prints the frames, emulated and
// wall seconds, frames per second and the ratio to real time, and the hashes
// of every picture and of the whole audio stream; writes chosen frames as
// PNG files and the audio as a WAV file. Pad words can be set from chosen
// frames on.
//
// Exit status: 0 done, 1 bad command line, 2 the media or the cold boot
// failed, 3 the session faulted or a frame passed the instruction limit,
// 4 an output file could not be written.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NativeMediaHost.h"
#include "RunnerOutput.h"
#include "support/OutputFiles.h"
#include "machine/InstallMedia.h"
#include "machine/MachineSession.h"
#include "machine/MasterClock.h"
#include "machine/video/Um6618Renderer.h"
#include "media/BiosSet.h"
#include "media/Cartridge.h"

namespace {

using namespace qira;

constexpr const char* kUsage =
    "usage: zorv_run (--bios DIR | --bios-68k FILE --sound1 FILE --sound2 FILE --umc6650 FILE) CARTRIDGE\n"
    "                [--frames N] [--pads N=P1,P2]... [--png N=FILE]... [--wav FILE]\n"
    "  --bios DIR     the BIOS set: supracan.zip and umc6650.zip, or their member files\n"
    "  --bios-68k ... the four BIOS images one by one instead\n"
    "  --frames N     frames to run (default 600)\n"
    "  --pads N=P1,P2 from frame N on, the pad words of players 1 and 2 (hexadecimal,\n"
    "                 active low: FFFF = nothing held; A 8000, B 4000, C 0080, X 0040,\n"
    "                 Y 0020, Z 0010, start 2000, select 1000, up 0800, down 0400,\n"
    "                 left 0200, right 0100)\n"
    "  --png N=FILE   write frame N (1 is the first frame run) as a PNG file\n"
    "  --wav FILE     write the emulated audio as a 48 kHz stereo WAV file\n";

struct Options {
    std::string biosFolder;
    std::string bios68k, sound1, sound2, umc6650;
    std::string cartridge;
    std::uint64_t frames = 600;
    std::map<std::uint64_t, std::array<std::uint16_t, 2>> pads;
    std::map<std::uint64_t, std::string> pngs;
    std::string wav;
};

bool parseCount(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
    value = parsed;
    return true;
}

bool parsePadWord(const std::string& text, std::uint16_t& word) {
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || end == text.c_str() || *end != '\0' || text[0] == '-' || text[0] == '+' || parsed > 0xFFFF) {
        return false;
    }
    word = static_cast<std::uint16_t>(parsed);
    return true;
}

// "N=P1,P2": a frame number from 1 and two hexadecimal pad words.
bool parsePads(const std::string& text, Options& options) {
    const std::size_t at = text.find('=');
    const std::size_t comma = text.find(',', at == std::string::npos ? 0 : at);
    std::uint64_t frame = 0;
    std::array<std::uint16_t, 2> words{};
    if (at == std::string::npos || comma == std::string::npos || !parseCount(text.substr(0, at).c_str(), frame) ||
        frame == 0 || !parsePadWord(text.substr(at + 1, comma - at - 1), words[0]) ||
        !parsePadWord(text.substr(comma + 1), words[1])) {
        return false;
    }
    options.pads[frame] = words;
    return true;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&](std::string& target) {
            if (!hasValue) return false;
            target = argv[++i];
            return true;
        };
        if (arg == "--bios") {
            if (!value(options.biosFolder)) return false;
        } else if (arg == "--bios-68k") {
            if (!value(options.bios68k)) return false;
        } else if (arg == "--sound1") {
            if (!value(options.sound1)) return false;
        } else if (arg == "--sound2") {
            if (!value(options.sound2)) return false;
        } else if (arg == "--umc6650") {
            if (!value(options.umc6650)) return false;
        } else if (arg == "--frames") {
            if (!hasValue || !parseCount(argv[++i], options.frames)) return false;
        } else if (arg == "--pads") {
            std::string pads;
            if (!value(pads) || !parsePads(pads, options)) return false;
        } else if (arg == "--png") {
            std::string frameAndPath;
            if (!value(frameAndPath)) return false;
            const std::size_t at = frameAndPath.find('=');
            std::uint64_t frame = 0;
            if (at == std::string::npos || !parseCount(frameAndPath.substr(0, at).c_str(), frame) || frame == 0 ||
                at + 1 == frameAndPath.size()) {
                return false;
            }
            options.pngs[frame] = frameAndPath.substr(at + 1);
        } else if (arg == "--wav") {
            if (!value(options.wav)) return false;
        } else if (!arg.empty() && arg[0] != '-' && options.cartridge.empty()) {
            options.cartridge = arg;
        } else {
            return false;
        }
    }
    const bool loose = !options.bios68k.empty() || !options.sound1.empty() || !options.sound2.empty() ||
                       !options.umc6650.empty();
    const bool allLoose = !options.bios68k.empty() && !options.sound1.empty() && !options.sound2.empty() &&
                          !options.umc6650.empty();
    return !options.cartridge.empty() && (options.biosFolder.empty() ? allLoose : !loose);
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The fault record in the key=value lines of the automatic fault report.
void printFault(const session::StepResult& r) {
    std::printf("session_fault=%u\ncpu_fault=%u\nbus_fault=%u\nsound_bus_fault=%u\num6619_fault=%u\naudio_fault=%u\n"
                "pc=0x%06x\nopcode=0x%04x\nfault_address=0x%08x\nfault_access=%s\nfault_width=%u\n"
                "master_tick=%llu\nsound_cpu_cycle=%llu\n",
                r.sessionFault, r.cpuFault, r.busFault, r.soundBusFault, r.um6619Fault, r.audioFault, r.pc, r.opcode,
                r.faultAddress, r.faultIsWrite == 1 ? "write" : "read", r.faultWidth,
                static_cast<unsigned long long>(r.masterTick), static_cast<unsigned long long>(r.soundCpuCycle));
}

// The BIOS set and the cartridge, read and checked by the loaders.
bool loadMedia(const Options& options, tools::NativeMediaHost& host, state::BiosSet& bios,
               state::CartridgeImage& cartridge) {
    std::wstring folder;
    if (!options.biosFolder.empty()) {
        folder = tools::NativeMediaHost::loaderPath(options.biosFolder);
    } else {
        folder = L"Z:\\zorv_run loose BIOS images";
        host.aliasFolder = folder + L"\\";
        host.aliases[folder + L"\\internal_68k.bin"] = options.bios68k;
        host.aliases[folder + L"\\internal_6502_1.bin"] = options.sound1;
        host.aliases[folder + L"\\internal_6502_2.bin"] = options.sound2;
        host.aliases[folder + L"\\umc6650.bin"] = options.umc6650;
    }
    bios = state::loadBiosSet(host, folder);
    if (!bios.loaded()) {
        std::printf("ROM not loaded: required BIOS files are unavailable or invalid.\n%s\n",
                    narrow(bios.message).c_str());
        return false;
    }
    const std::wstring path = tools::NativeMediaHost::loaderPath(options.cartridge);
    const std::wstring extension = state::lowerCaseExtension(path);
    if (extension == L".bin") {
        cartridge = state::loadRawCartridge(host, path);
    } else if (extension == L".zip") {
        cartridge = state::loadZipCartridge(host, path);
    } else {
        std::printf("ROM not loaded: Only .bin and bounded .zip cartridge media are accepted.\n");
        return false;
    }
    if (!cartridge.loaded()) {
        std::printf("ROM not loaded: %s\n", narrow(cartridge.message).c_str());
        return false;
    }
    return true;
}

// The media installed, the session reset, cold-reset and booted into the
// cartridge; null (with the reason printed) when any of it fails.
std::unique_ptr<session::MachineSession> bootSession(const state::BiosSet& bios,
                                                     const state::CartridgeImage& cartridge) {
    auto machine = std::make_unique<session::MachineSession>();
    std::vector<std::uint8_t> sound(bios.soundImage1.begin(), bios.soundImage1.end());
    sound.insert(sound.end(), bios.soundImage2.begin(), bios.soundImage2.end());
    session::MediaImages images;
    images.bios = bios.image68k;
    images.cartridge = cartridge.image;
    images.soundImage = sound;
    images.umc6650Table = bios.umc6650Table;
    if (!session::installMedia(*machine, images) || !machine->machineLoaded) {
        std::printf("ROM not loaded: the checked machine rejected the media set.\n");
        return nullptr;
    }
    session::StepResult reset;
    session::coldReset68000(reset, *machine);
    if (reset.sessionFault != 0) {
        std::printf("ROM not started: the 68000 cold reset stopped on a checked fault.\n");
        printFault(reset);
        return nullptr;
    }
    session::ColdBootResult boot;
    session::verifyColdBoot(boot, *machine, cartridge.initialPc);
    if (boot.outcome != 0) {
        std::printf("ROM not started: bounded BIOS boot did not reach the cartridge entry.\n");
        printFault(boot.last);
        return nullptr;
    }
    return machine;
}

// The frame's picture: the composed frame when lines of it were composed,
// else the current video state rendered whole (a frame without a register
// write during its display is not composed line by line).
const std::uint32_t* framePicture(session::MachineSession& machine, std::vector<std::uint32_t>& frame,
                                  std::vector<std::uint8_t>& side) {
    const hardware::FrameComposer& composer = machine.video.composer;
    if (composer.buffers && composer.lastFrameComposed != 0 && !machine.video.invalid) {
        return composer.buffers->lastCompletedFrame.data();
    }
    const hardware::PresentationDescriptor descriptor = session::buildPresentationDescriptor(machine);
    if (hardware::renderCode(hardware::renderUm6618Frame(descriptor, frame.data(), frame.size(), side.data())) != 0) {
        return nullptr;
    }
    return frame.data();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    tools::NativeMediaHost host;
    state::BiosSet bios;
    state::CartridgeImage cartridge;
    if (!loadMedia(options, host, bios, cartridge)) return 2;
    std::unique_ptr<session::MachineSession> machine = bootSession(bios, cartridge);
    if (!machine) return 2;

    std::vector<std::uint32_t> frame(hardware::kFramePixels);
    std::vector<std::uint8_t> side(hardware::kSideBufferBytes);
    std::vector<std::int16_t> audio;
    std::int16_t block[2 * 256];
    test::RunHash frameHash;
    test::RunHash audioHash;
    std::uint64_t ticks = 0;
    std::uint64_t instructions = 0;
    std::chrono::steady_clock::duration wall{};
    int status = 0;
    std::uint64_t done = 0;
    while (done < options.frames) {
        if (const auto pads = options.pads.find(done + 1); pads != options.pads.end()) {
            machine->controllers = pads->second;
        }
        const auto start = std::chrono::steady_clock::now();
        session::FrameResult result;
        session::runFrame(result, *machine);
        std::uint64_t taken = 0;
        while ((taken = machine->audio.take(block, 256)) != 0) {
            audio.insert(audio.end(), block, block + 2 * taken);
        }
        wall += std::chrono::steady_clock::now() - start;
        ticks += result.ticks;
        instructions += result.instructions;
        if (result.outcome != session::kFrameCompleted) {
            std::printf(result.outcome == session::kFrameLimitReached
                            ? "Emulation paused: one video frame exceeded the safe instruction limit.\n"
                            : "Emulation stopped safely: the core reached an unported or invalid hardware operation.\n");
            printFault(result.last);
            status = 3;
            break;
        }
        ++done;
        const std::uint32_t* pixels = framePicture(*machine, frame, side);
        if (pixels == nullptr) {
            std::printf("Emulation stopped safely: the video snapshot failed its bounds checks.\n");
            status = 3;
            break;
        }
        const std::span<const std::uint32_t> picture(pixels, hardware::kFramePixels);
        frameHash.add(picture);
        if (const auto png = options.pngs.find(done); png != options.pngs.end()) {
            const std::string error = tools::writePng(png->second, picture, hardware::kFrameWidth,
                                                      hardware::kFrameHeight);
            if (!error.empty()) {
                std::printf("%s\n", error.c_str());
                status = 4;
            }
        }
    }
    audioHash.add(std::span<const std::int16_t>(audio));

    const double emulated = static_cast<double>(ticks) / static_cast<double>(session::kMasterTicksPerSecond);
    const double seconds = std::chrono::duration<double>(wall).count();
    std::printf("frames %llu\n", static_cast<unsigned long long>(done));
    std::printf("instructions %llu\n", static_cast<unsigned long long>(instructions));
    std::printf("emulated seconds %.4f\n", emulated);
    std::printf("wall seconds %.4f\n", seconds);
    std::printf("frames per second %.1f\n", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    std::printf("real time x%.2f\n", seconds > 0 ? emulated / seconds : 0.0);
    std::printf("audio frames %llu\n", static_cast<unsigned long long>(audio.size() / 2));
    std::printf("channels playing 0x%04x\n", machine->um6619.synth().state().activeMask);
    std::printf("frame hash %s\n", frameHash.hex().c_str());
    std::printf("audio hash %s\n", audioHash.hex().c_str());
    if (!options.wav.empty()) {
        if (!test::writeWavFile(options.wav, audio, 48'000)) {
            std::printf("cannot write %s\n", options.wav.c_str());
            if (status == 0) status = 4;
        }
    }
    return status;
}
