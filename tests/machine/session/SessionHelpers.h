#pragma once
// Builds sessions for the tests: BIOS and cartridge images from the build,
// a silent 16 KiB sound image, and hand-built synchronisation requests.

#include <memory>
#include <string_view>
#include <vector>

#include "machine/InstallMedia.h"
#include "machine/MachineSession.h"
#include "support/TestFiles.h"

namespace qira::test {

inline std::unique_ptr<session::MachineSession> loadedSession(std::string_view bios, std::string_view cartridge,
                                                              const std::vector<std::uint8_t>& soundImage = {}) {
    auto machine = std::make_unique<session::MachineSession>();
    const std::vector<std::uint8_t> biosImage = loadImage(bios);
    const std::vector<std::uint8_t> cartImage = cartridge.empty() ? std::vector<std::uint8_t>{} : loadImage(cartridge);
    const std::vector<std::uint8_t> silent(16'384, 0);
    session::MediaImages images;
    images.bios = biosImage;
    images.cartridge = cartImage;
    images.soundImage = soundImage.empty() ? silent : soundImage;
    if (!session::installMedia(*machine, images)) return nullptr;
    return machine;
}

// Cold-resets a loaded session and runs its BIOS until it hands over to the
// cartridge entry; false when the reset faults or the entry is not reached.
inline bool coldBoot(session::MachineSession& machine, std::uint32_t entry = 0x100) {
    session::StepResult reset;
    session::coldReset68000(reset, machine);
    if (reset.sessionFault != 0) return false;
    session::ColdBootResult boot;
    session::verifyColdBoot(boot, machine, entry);
    return boot.outcome == 0;
}

// A loaded session, cold-reset and booted into the cartridge (null when
// the boot did not hand over).
inline std::unique_ptr<session::MachineSession> bootedSession(std::string_view bios, std::string_view cartridge) {
    auto machine = loadedSession(bios, cartridge);
    if (!machine || !coldBoot(*machine)) return nullptr;
    return machine;
}

// A cartridge on the whole test BIOS set (boot_bios, bios_sound_idle as both
// sound images, bios_umc6650) with the SRAM given (empty: all 0xFF), booted
// as Load ROM boots it, up to the entry of the cartridge's reset vector.
inline std::unique_ptr<session::MachineSession> bootedOnTestBiosSet(std::string_view cartridge,
                                                                    const std::vector<std::uint8_t>& sram = {}) {
    const std::vector<std::uint8_t> bios = loadImage("boot_bios");
    const std::vector<std::uint8_t> cartImage = loadImage(cartridge);
    std::vector<std::uint8_t> sound = loadImage("bios_sound_idle");
    sound.insert(sound.end(), sound.begin(), sound.end());
    const std::vector<std::uint8_t> table = loadImage("bios_umc6650");
    auto machine = std::make_unique<session::MachineSession>();
    session::MediaImages images;
    images.bios = bios;
    images.cartridge = cartImage;
    images.sram = sram;
    images.soundImage = sound;
    images.umc6650Table = table;
    if (!session::installMedia(*machine, images) || !coldBoot(*machine, readBigEndian32(cartImage, 4))) return nullptr;
    return machine;
}

// Runs the session's scheduler as the 68000 would, without a 68000.
class SyncDriver {
public:
    explicit SyncDriver(session::MachineSession& machine) : machine_(machine), clock_(machine.syncedClock) {}
    cpu::SyncAnswer run(std::int32_t cycles) {
        const cpu::SyncAnswer answer = machine_.onCpuSync({clock_, cycles, clock_ + cycles});
        if (answer.abort == 0) clock_ += cycles;
        return answer;
    }
    std::int64_t clock() const { return clock_; }

private:
    session::MachineSession& machine_;
    std::int64_t clock_;
};

}  // namespace qira::test
