#include "BusyMachine.h"

#include "machine/InstallMedia.h"
#include "support/TestFiles.h"

namespace qira::test {

const BusyImages& busyImages() {
    static const BusyImages images{loadImage("boot_bios"), loadImage("state_busy_cart"), loadImage("state_busy_sound")};
    return images;
}

std::unique_ptr<session::MachineSession> bootBusySession(const std::vector<std::uint8_t>& sram) {
    const BusyImages& busy = busyImages();
    auto machine = std::make_unique<session::MachineSession>();
    session::MediaImages images;
    images.bios = busy.bios;
    images.cartridge = busy.cartridge;
    images.soundImage = busy.sound;
    images.sram = sram;
    if (!session::installMedia(*machine, images)) return nullptr;
    session::StepResult reset;
    session::coldReset68000(reset, *machine);
    session::ColdBootResult boot;
    session::verifyColdBoot(boot, *machine, 0x100);
    if (reset.sessionFault != 0 || boot.outcome != 0) return nullptr;
    return machine;
}

}  // namespace qira::test
