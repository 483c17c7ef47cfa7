// zorv_run: boots a cartridge without a window and runs it frame by frame.
// The session is built as Load ROM builds it (BIOS set, cartridge by its
// extension, media installed, cold reset, verified cold boot); every frame
// goes through the machine's own runFrame. Reports the frames, the emulated
// seconds, the speed (frames per second and the ratio to real time, both
// over the time spent running the machine alone) and the hashes of every
// picture and of the whole audio stream; writes chosen frames as PNG files
// and streams the audio into a WAV file. Pad words can be set from chosen
// frames on.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NativeMediaHost.h"
#include "RunnerOutput.h"
#include "machine/InstallMedia.h"
#include "machine/MachineSession.h"
#include "machine/MasterClock.h"
#include "machine/video/Um6618Renderer.h"
#include "media/BiosSet.h"
#include "media/Cartridge.h"
#include "support/OutputFiles.h"

namespace {

using namespace qira;

enum ExitStatus : int {
    kDone = 0,
    kBadCommandLine = 1,
    kMediaOrBootFailed = 2,
    kSessionFault = 3,
    kOutputFailed = 4,
    kInterrupted = 130,
};

constexpr const char* kUsage =
    "usage: zorv_run (--bios DIR | --bios-68k FILE --sound1 FILE --sound2 FILE --umc6650 FILE) CARTRIDGE\n"
    "                [--frames N] [--pads N=P1,P2]... [--png N=FILE]... [--wav FILE]\n"
    "\n"
    "Boots CARTRIDGE (.bin or .zip) on the BIOS set without a window, runs N frames\n"
    "and prints the speed and the hashes of the pictures and the sound.\n"
    "\n"
    "  --bios DIR     the BIOS set: supracan.zip and umc6650.zip, or their member\n"
    "                 files internal_68k.bin, internal_6502_1.bin, internal_6502_2.bin\n"
    "                 and umc6650.bin\n"
    "  --bios-68k FILE, --sound1 FILE, --sound2 FILE, --umc6650 FILE\n"
    "                 the four BIOS images one by one instead\n"
    "  --frames N     frames to run (default 600, about ten seconds)\n"
    "  --pads N=P1,P2 from frame N on, the pad words of players 1 and 2 (hexadecimal,\n"
    "                 active low: FFFF = nothing held; A 8000, B 4000, C 0080, X 0040,\n"
    "                 Y 0020, Z 0010, start 2000, select 1000, up 0800, down 0400,\n"
    "                 left 0200, right 0100)\n"
    "  --png N=FILE   write frame N (1 is the first frame run) as a PNG file\n"
    "  --wav FILE     write the emulated sound as a 48 kHz stereo WAV file\n"
    "  --help         this text\n"
    "\n"
    "Progress goes to standard error during long runs; Ctrl-C stops the run,\n"
    "finishes the output files and prints the figures so far.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 the BIOS set or the cartridge\n"
    "could not be loaded, or the cold boot failed; 3 the machine stopped on a\n"
    "fault or a frame passed the instruction limit; 4 an output file could not\n"
    "be written (or a --png frame was not reached); 130 stopped by Ctrl-C.\n";

struct Options {
    bool help = false;
    std::string biosFolder;
    std::string bios68k, sound1, sound2, umc6650;
    std::string cartridge;
    std::uint64_t frames = 600;
    std::map<std::uint64_t, std::array<std::uint16_t, 2>> pads;
    std::map<std::uint64_t, std::string> pngs;
    std::string wav;
};

bool parseCount(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    value = parsed;
    return true;
}

bool parsePadWord(const std::string& text, std::uint16_t& word) {
    if (text.empty() || text.size() > 4) return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    word = static_cast<std::uint16_t>(parsed);
    return true;
}

// "N=P1,P2": a frame number from 1 and two hexadecimal pad words.
bool parsePads(const std::string& text, Options& options) {
    const std::size_t at = text.find('=');
    const std::size_t comma = text.find(',', at == std::string::npos ? 0 : at);
    std::uint64_t frame = 0;
    std::array<std::uint16_t, 2> words{};
    if (at == std::string::npos || comma == std::string::npos || !parseCount(text.substr(0, at), frame) ||
        frame == 0 || !parsePadWord(text.substr(at + 1, comma - at - 1), words[0]) ||
        !parsePadWord(text.substr(comma + 1), words[1])) {
        return false;
    }
    options.pads[frame] = words;
    return true;
}

// Fills the options; answers what is wrong with the command line, or an
// empty text.
std::string parseOptions(int argc, char** argv, Options& options) {
    const std::map<std::string, std::string Options::*> paths = {
        {"--bios", &Options::biosFolder}, {"--bios-68k", &Options::bios68k}, {"--sound1", &Options::sound1},
        {"--sound2", &Options::sound2},   {"--umc6650", &Options::umc6650},   {"--wav", &Options::wav},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return {};
        }
        const bool option = arg.size() > 1 && arg[0] == '-';
        if (option && i + 1 >= argc &&
            (paths.contains(arg) || arg == "--frames" || arg == "--png" || arg == "--pads")) {
            return arg + " needs a value";
        }
        if (const auto path = paths.find(arg); path != paths.end()) {
            options.*(path->second) = argv[++i];
        } else if (arg == "--frames") {
            if (!parseCount(argv[++i], options.frames)) return "--frames takes a whole number, not '" + std::string(argv[i]) + "'";
        } else if (arg == "--pads") {
            if (!parsePads(argv[++i], options)) {
                return "--pads takes N=P1,P2 (a frame number from 1 and two hexadecimal pad words), not '" +
                       std::string(argv[i]) + "'";
            }
        } else if (arg == "--png") {
            const std::string value = argv[++i];
            const std::size_t at = value.find('=');
            std::uint64_t frame = 0;
            if (at == std::string::npos || !parseCount(value.substr(0, at), frame) || frame == 0 ||
                at + 1 == value.size()) {
                return "--png takes N=FILE with a frame number N from 1, not '" + value + "'";
            }
            options.pngs[frame] = value.substr(at + 1);
        } else if (option) {
            return "unknown option " + arg;
        } else if (!options.cartridge.empty()) {
            return "one cartridge at a time: '" + options.cartridge + "' and '" + arg + "'";
        } else {
            options.cartridge = arg;
        }
    }
    const std::pair<const char*, const std::string*> loose[] = {{"--bios-68k", &options.bios68k},
                                                                {"--sound1", &options.sound1},
                                                                {"--sound2", &options.sound2},
                                                                {"--umc6650", &options.umc6650}};
    std::string given;
    std::string missing;
    for (const auto& [name, value] : loose) {
        std::string& list = value->empty() ? missing : given;
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    if (!options.biosFolder.empty() && !given.empty()) return "--bios and " + given + " are alternatives: give one";
    if (options.biosFolder.empty() && given.empty()) return "no BIOS set: give --bios DIR, or the four images";
    if (options.biosFolder.empty() && !missing.empty()) return "missing " + missing;
    if (options.cartridge.empty()) return "no cartridge given";
    return {};
}

void fail(const std::string& text) { std::fprintf(stderr, "zorv_run: %s\n", text.c_str()); }

std::string narrow(const std::wstring& text) {
    std::string out;
    for (const wchar_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

bool present(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// Why a file cannot be read, in the system's words; empty when it can.
std::string unreadable(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::strerror(errno);
    std::fclose(file);
    return {};
}

// Why a file cannot be written at `path`; empty when it can.
std::string unwritable(const std::string& path) {
    const std::filesystem::path file(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "it is a folder";
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (::stat(folder.c_str(), &info) != 0) return "folder " + folder.string() + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    if (::access(folder.c_str(), W_OK) != 0) return "folder " + folder.string() + ": " + std::strerror(errno);
    return {};
}

// What the bios folder lacks, member by member, as the loader looks for it:
// supracan.zip or its three members, umc6650.zip or umc6650.bin.
std::string missingBiosMembers(const std::filesystem::path& folder) {
    std::string missing;
    auto add = [&](const std::string& text) { missing += (missing.empty() ? "" : ", ") + text; };
    if (!present(folder / "supracan.zip")) {
        for (const char* member : {"internal_68k.bin", "internal_6502_1.bin", "internal_6502_2.bin"}) {
            if (!present(folder / member)) add(std::string(member) + " (or supracan.zip)");
        }
    }
    if (!present(folder / "umc6650.zip") && !present(folder / "umc6650.bin")) add("umc6650.bin (or umc6650.zip)");
    return missing;
}

// The BIOS set and the cartridge, read and checked by the loaders; what is
// wrong goes to standard error with the path and the reason.
bool loadMedia(const Options& options, tools::NativeMediaHost& host, state::BiosSet& bios,
               state::CartridgeImage& cartridge) {
    std::wstring folder;
    std::string folderText;
    if (!options.biosFolder.empty()) {
        folderText = std::filesystem::absolute(options.biosFolder).lexically_normal().string();
        struct stat info {};
        if (::stat(folderText.c_str(), &info) != 0) {
            fail("cannot read BIOS folder " + folderText + ": " + std::strerror(errno));
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            fail("BIOS folder " + folderText + " is not a folder");
            return false;
        }
        if (const std::string missing = missingBiosMembers(folderText); !missing.empty()) {
            fail("no BIOS set in " + folderText + ": missing " + missing);
            return false;
        }
        for (const char* name : {"supracan.zip", "umc6650.zip", "internal_68k.bin", "internal_6502_1.bin",
                                 "internal_6502_2.bin", "umc6650.bin"}) {
            const std::string member = (std::filesystem::path(folderText) / name).string();
            if (!present(member)) continue;
            if (const std::string why = unreadable(member); !why.empty()) {
                fail("cannot read " + member + ": " + why);
                return false;
            }
        }
        folder = tools::NativeMediaHost::loaderPath(options.biosFolder);
    } else {
        const std::pair<const char*, const std::string*> images[] = {{"--bios-68k", &options.bios68k},
                                                                     {"--sound1", &options.sound1},
                                                                     {"--sound2", &options.sound2},
                                                                     {"--umc6650", &options.umc6650}};
        for (const auto& [name, path] : images) {
            if (const std::string why = unreadable(*path); !why.empty()) {
                fail(std::string("cannot read the ") + name + " image " + *path + ": " + why);
                return false;
            }
        }
        folderText = "the four images";
        folder = L"Z:\\zorv_run loose BIOS images";
        host.aliasFolder = folder + L"\\";
        host.aliases[folder + L"\\internal_68k.bin"] = options.bios68k;
        host.aliases[folder + L"\\internal_6502_1.bin"] = options.sound1;
        host.aliases[folder + L"\\internal_6502_2.bin"] = options.sound2;
        host.aliases[folder + L"\\umc6650.bin"] = options.umc6650;
    }
    bios = state::loadBiosSet(host, folder);
    if (!bios.loaded()) {
        fail("BIOS set from " + folderText + " not loaded: " + narrow(bios.message));
        return false;
    }
    if (const std::string why = unreadable(options.cartridge); !why.empty()) {
        fail("cannot read cartridge " + options.cartridge + ": " + why);
        return false;
    }
    const std::wstring path = tools::NativeMediaHost::loaderPath(options.cartridge);
    const std::wstring extension = state::lowerCaseExtension(path);
    if (extension == L".bin") {
        cartridge = state::loadRawCartridge(host, path);
    } else if (extension == L".zip") {
        cartridge = state::loadZipCartridge(host, path);
    } else {
        fail("cartridge " + options.cartridge + " not loaded: only .bin and .zip cartridges are accepted");
        return false;
    }
    if (!cartridge.loaded()) {
        fail("cartridge " + options.cartridge + " not loaded: " + narrow(cartridge.message));
        return false;
    }
    return true;
}

// The 68000 map's own bus fault codes; the others come from the chip the
// access reached (sound window, video registers, DMA channels).
const char* busFaultName(std::uint8_t code) {
    switch (code) {
    case 0: return "none";
    case hardware::kBusFaultAddressRange: return "address outside the 24-bit space";
    case hardware::kBusFaultOddWord: return "word access at an odd address";
    case hardware::kBusFaultNoCartridge: return "cartridge space without a cartridge";
    case hardware::kBusFaultUnsupported: return "sound side not attached or not ready";
    default: return "from the chip the access reached";
    }
}

// The fault record in the key=value lines of the automatic fault report,
// the codes with their names, on standard error.
void printFault(const session::StepResult& r) {
    static constexpr const char* kCpuFaults[] = {"none", "not at an instruction boundary", "bus access",
                                                 "other abort"};
    std::fprintf(stderr,
                 "session_fault=%u (%s)\ncpu_fault=%u (%s)\nbus_fault=%u (%s)\nsync_detail=%u\nvideo_fault=%u\n"
                 "io_timer_fault=%u\nsound_bus_fault=%u\num6619_fault=%u\naudio_fault=%u\n"
                 "pc=0x%06x\nopcode=0x%04x\nfault_address=0x%08x\nfault_access=%s\nfault_width=%u\n"
                 "master_tick=%llu\nsound_cpu_cycle=%llu\n",
                 r.sessionFault, session::sessionFaultName(r.sessionFault), r.cpuFault,
                 r.cpuFault < 4 ? kCpuFaults[r.cpuFault] : "unknown", r.busFault, busFaultName(r.busFault), r.syncDetail, r.videoFault,
                 r.ioTimerFault, r.soundBusFault, r.um6619Fault, r.audioFault, r.pc, r.opcode, r.faultAddress,
                 r.faultIsWrite == 1 ? "write" : "read", r.faultWidth, static_cast<unsigned long long>(r.masterTick),
                 static_cast<unsigned long long>(r.soundCpuCycle));
}

// The media installed, the session reset, cold-reset and booted into the
// cartridge; null (with the reason on standard error) when any of it fails.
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
        fail("ROM not loaded: the checked machine rejected the media set");
        return nullptr;
    }
    session::StepResult reset;
    session::coldReset68000(reset, *machine);
    if (reset.sessionFault != 0) {
        fail("ROM not started: the 68000 cold reset stopped on a checked fault");
        printFault(reset);
        return nullptr;
    }
    session::ColdBootResult boot;
    session::verifyColdBoot(boot, *machine, cartridge.initialPc);
    if (boot.outcome != 0) {
        fail("ROM not started: the BIOS did not reach the cartridge entry within its instruction limit");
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

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) { interrupted = 1; }

// Progress on standard error, about every two seconds of a long run.
class Progress {
public:
    explicit Progress(std::uint64_t frames) : frames_(frames), terminal_(::isatty(2) != 0) {}
    void update(std::uint64_t done, double speed) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::seconds(2)) return;
        last_ = now;
        std::fprintf(stderr, "%sframe %llu of %llu, %.1fx real time%s", terminal_ ? "\r" : "",
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(frames_), speed,
                     terminal_ ? "\033[K" : "\n");
        shown_ = true;
    }
    void end() {
        if (shown_ && terminal_) std::fputc('\n', stderr);
    }

private:
    std::uint64_t frames_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string wrong = parseOptions(argc, argv, options); !wrong.empty()) {
        fail(wrong + " (zorv_run --help shows the usage)");
        return kBadCommandLine;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return kDone;
    }
    // Every output path is checked before anything runs.
    for (const auto& [frame, path] : options.pngs) {
        if (const std::string why = unwritable(path); !why.empty()) {
            fail("cannot write the PNG file " + path + " of frame " + std::to_string(frame) + ": " + why);
            return kOutputFailed;
        }
    }
    if (!options.wav.empty()) {
        if (const std::string why = unwritable(options.wav); !why.empty()) {
            fail("cannot write the WAV file " + options.wav + ": " + why);
            return kOutputFailed;
        }
    }

    tools::NativeMediaHost host;
    state::BiosSet bios;
    state::CartridgeImage cartridge;
    if (!loadMedia(options, host, bios, cartridge)) return kMediaOrBootFailed;
    std::unique_ptr<session::MachineSession> machine = bootSession(bios, cartridge);
    if (!machine) return kMediaOrBootFailed;

    test::WavFileWriter wav;
    if (!options.wav.empty() && !wav.open(options.wav, 48'000)) {
        fail("cannot write the WAV file " + options.wav + ": " + wav.error());
        return kOutputFailed;
    }
    std::signal(SIGINT, onInterrupt);

    std::vector<std::uint32_t> frame(hardware::kFramePixels);
    std::vector<std::uint8_t> side(hardware::kSideBufferBytes);
    std::int16_t block[2 * 256];
    test::RunHash frameHash;
    test::RunHash audioHash;
    std::uint64_t audioFrames = 0;
    std::uint64_t ticks = 0;
    std::uint64_t instructions = 0;
    // Only the machine's own time counts towards the speed: not the hashes,
    // the pictures or the files.
    std::chrono::steady_clock::duration running{};
    int status = kDone;
    std::uint64_t done = 0;
    Progress progress(options.frames);
    while (done < options.frames && interrupted == 0) {
        if (const auto pads = options.pads.find(done + 1); pads != options.pads.end()) {
            machine->controllers = pads->second;
        }
        session::FrameResult result;
        const auto start = std::chrono::steady_clock::now();
        session::runFrame(result, *machine);
        running += std::chrono::steady_clock::now() - start;
        ticks += result.ticks;
        instructions += result.instructions;
        while (const std::uint64_t taken = machine->audio.take(block, 256)) {
            const std::span<const std::int16_t> samples(block, 2 * taken);
            audioHash.add(samples);
            audioFrames += taken;
            if (wav.isOpen() && !wav.append(samples) && status == kDone) {
                fail("cannot write the WAV file " + options.wav + ": " + wav.error());
                status = kOutputFailed;
            }
        }
        if (result.outcome != session::kFrameCompleted) {
            fail(result.outcome == session::kFrameLimitReached
                     ? "Emulation paused: one video frame exceeded the safe instruction limit."
                     : "Emulation stopped safely: the core reached an unported or invalid hardware operation.");
            printFault(result.last);
            status = kSessionFault;
            break;
        }
        ++done;
        const std::uint32_t* pixels = framePicture(*machine, frame, side);
        if (pixels == nullptr) {
            fail("Emulation stopped safely: the video snapshot failed its bounds checks.");
            status = kSessionFault;
            break;
        }
        const std::span<const std::uint32_t> picture(pixels, hardware::kFramePixels);
        frameHash.add(picture);
        if (const auto png = options.pngs.find(done); png != options.pngs.end()) {
            const std::string error =
                tools::writePng(png->second, picture, hardware::kFrameWidth, hardware::kFrameHeight);
            if (!error.empty()) {
                fail(error);
                status = kOutputFailed;
            }
        }
        const double seconds = std::chrono::duration<double>(running).count();
        progress.update(done, seconds > 0 ? static_cast<double>(ticks) / session::kMasterTicksPerSecond / seconds : 0);
    }
    progress.end();
    if (interrupted != 0) {
        fail("stopped by Ctrl-C after " + std::to_string(done) + " frames");
        if (status == kDone) status = kInterrupted;
    }
    if (wav.isOpen() && !wav.finish()) {
        fail("cannot write the WAV file " + options.wav + ": " + wav.error());
        if (status == kDone || status == kInterrupted) status = kOutputFailed;
    }
    for (auto png = options.pngs.upper_bound(done); png != options.pngs.end(); ++png) {
        fail("frame " + std::to_string(png->first) + " was not reached (the run ended after " + std::to_string(done) +
             " frames): " + png->second + " not written");
        if (status == kDone) status = kOutputFailed;
    }

    const double emulated = static_cast<double>(ticks) / static_cast<double>(session::kMasterTicksPerSecond);
    const double seconds = std::chrono::duration<double>(running).count();
    std::printf("frames %llu\n", static_cast<unsigned long long>(done));
    std::printf("instructions %llu\n", static_cast<unsigned long long>(instructions));
    std::printf("emulated seconds %.4f\n", emulated);
    std::printf("running seconds %.4f\n", seconds);
    std::printf("frames per second %.1f\n", seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    std::printf("speed %.2fx real time\n", seconds > 0 ? emulated / seconds : 0.0);
    std::printf("audio frames %llu\n", static_cast<unsigned long long>(audioFrames));
    std::printf("channels playing 0x%04x\n", machine->um6619.synth().state().activeMask);
    std::printf("frame hash %s\n", frameHash.hex().c_str());
    std::printf("audio hash %s\n", audioHash.hex().c_str());
    return status;
}
