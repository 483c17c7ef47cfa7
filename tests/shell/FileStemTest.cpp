// The per-game file stem made from a cartridge file's name.

#include <gtest/gtest.h>

#include <string>

#include "shell/FileStem.h"

namespace {

using qira::shell::isReservedDeviceName;
using qira::shell::sanitizeFileStem;

TEST(FileStem, MadeSafeForAFileName) {
    const std::wstring id = L"0123abcd";
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\roms\\Game.bin", L"Game"},
        {L"C:/roms/Game.v1.zip", L"Game.v1"},
        {L"C:\\roms\\...bin", L"0123abcd"},          // stem ".."
        {L"C:\\roms\\..", L"0123abcd"},
        {L"C:\\roms\\.", L"0123abcd"},
        {L"C:\\roms\\", L"0123abcd"},                // no name at all
        {L"C:\\roms\\name. . .zip", L"name"},
        {L"C:\\roms\\. . ..zip", L"game"},           // nothing left after the cut
        {L"C:\\roms\\a:b?c*d.bin", L"a_b_c_d"},
        {L"C:\\roms\\a<b>c\"d|e.bin", L"a_b_c_d_e"},
        {L"C:\\roms\\tab\there.bin", L"tab_here"},
        {L"C:\\roms\\.hidden", L".hidden"},          // a leading full stop starts no extension
        {L"C:\\roms\\\u8D85\u7D1A.bin", L"\u8D85\u7D1A"},
        // Reserved device names, alone or before a full stop, in any case.
        {L"C:\\roms\\CON.bin", L"CON_"},
        {L"C:\\roms\\con.bin", L"con_"},
        {L"C:\\roms\\Nul.txt.bin", L"Nul_.txt"},
        {L"C:\\roms\\aux .x.bin", L"aux_ .x"},
        {L"C:\\roms\\PRN..bin", L"PRN_"},
        {L"C:\\roms\\com1.zip", L"com1_"},
        {L"C:\\roms\\LPT9.bin", L"LPT9_"},
        {L"C:\\roms\\COM0.bin", L"COM0"},
        {L"C:\\roms\\LPT10.bin", L"LPT10"},
        {L"C:\\roms\\CONSOLE.bin", L"CONSOLE"},
        {L"C:\\roms\\my con.bin", L"my con"},
    };
    for (const Case& c : cases) {
        const std::wstring result = sanitizeFileStem(c.path, id);
        EXPECT_EQ(result, c.expected) << std::string(result.begin(), result.end());
        EXPECT_FALSE(isReservedDeviceName(result));
    }
    EXPECT_EQ(sanitizeFileStem(L"C:\\roms\\..", L""), L"game");
}

}  // namespace
