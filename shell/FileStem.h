#pragma once
// Per-game file names made from the cartridge file's name: the game display
// name and the cheat file's stem.

#include <string>

namespace qira::shell {

// The stem (name without its last extension) of the path's last component,
// made safe for a file name: the fallback when the stem is empty, "." or
// ".."; characters below U+0020 and < > : " / \ | ? * become "_"; trailing
// full stops and blanks are cut; "game" when nothing is left; and a reserved
// device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, alone
// or before a full stop) gets "_" after the device name.
std::wstring sanitizeFileStem(const std::wstring& path, const std::wstring& fallback);

// True when Windows reads the name as a device: its part before the first
// full stop, without trailing blanks, is one of the reserved device names.
bool isReservedDeviceName(const std::wstring& name);

// The per-game cheat file in the save folder: "<stem>.cht".
std::wstring cheatFilePathFor(const std::wstring& saveFolder, const std::wstring& stem);

}  // namespace qira::shell
