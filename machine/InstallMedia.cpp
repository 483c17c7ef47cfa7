#include "machine/InstallMedia.h"

#include <algorithm>

namespace qira::session {

bool installMedia(MachineSession& session, const MediaImages& images) {
    hardware::SystemBus& bus = session.bus;
    if (images.bios.size() != hardware::kBiosBytes || images.cartridge.size() > hardware::kCartridgeMaxBytes ||
        (!images.sram.empty() && images.sram.size() != hardware::kSramBytes) ||
        (!images.soundImage.empty() && images.soundImage.size() != 16'384) ||
        (!images.umc6650Table.empty() && images.umc6650Table.size() != bus.umc6650Table.size())) {
        return false;
    }
    std::copy(images.bios.begin(), images.bios.end(), bus.bios.begin());
    bus.cartridge.assign(images.cartridge.begin(), images.cartridge.end());
    bus.cartridgePresent = !images.cartridge.empty();
    if (images.sram.empty()) {
        bus.sram.fill(0xFF);
    } else {
        std::copy(images.sram.begin(), images.sram.end(), bus.sram.begin());
    }
    bus.sramDirty = false;
    bus.umc6650Table.fill(0);
    std::copy(images.umc6650Table.begin(), images.umc6650Table.end(), bus.umc6650Table.begin());
    bus.umc6650Present = !images.umc6650Table.empty();
    if (!images.soundImage.empty()) session.soundBus.loadResetImage(images.soundImage.data(), images.soundImage.size());
    session.machineLoaded = true;
    resetSession(session);
    return true;
}

}  // namespace qira::session
