#include "tools/KeyCaptureSeam.h"

namespace qira::tools {

SeamAction KeyCaptureSeam::route(SeamMessage message, std::uint32_t key) {
    const bool holding = heldKey_ != 0;
    switch (message) {
        case SeamMessage::DialogCode:
            // `key` is the key or character being asked about.
            return armed_ || (holding && key == heldKey_) ? SeamAction::WantAllKeys : SeamAction::Default;
        case SeamMessage::KeyDown:
            if (armed_) {
                heldKey_ = key;
                return SeamAction::Forward;
            }
            // The captured key repeating while it is still held.
            return holding && key == heldKey_ ? SeamAction::Swallow : SeamAction::Default;
        case SeamMessage::KeyUp:
            if (holding && key == heldKey_) {
                heldKey_ = 0;
                return SeamAction::Swallow;
            }
            return armed_ ? SeamAction::Swallow : SeamAction::Default;
        case SeamMessage::Character: return armed_ || holding ? SeamAction::Swallow : SeamAction::Default;
        case SeamMessage::Other: break;
    }
    return SeamAction::Default;
}

}  // namespace qira::tools
