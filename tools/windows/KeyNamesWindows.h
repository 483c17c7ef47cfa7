#pragma once
// The display text of a virtual-key code under the current keyboard layout.

#include <cstdint>
#include <string>

namespace qira::tools {

std::wstring virtualKeyName(std::uint32_t key);

}  // namespace qira::tools
