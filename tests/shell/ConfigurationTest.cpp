// Zorv.ini: the writer's text, the reader line by line, the hotkey
// migration and check, and the choice, reading and writing of the file
// through the media hosts.

#include "shell/Configuration.h"

#include "MemoryMediaHost.h"
#include "MemoryWriteHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace qira::shell;
using qira::state::PathKind;

// Opens the named file under the ZORV_SHELL_GOLDEN folder in binary mode, so line endings reach
// the comparison unchanged. A missing file fails the expectation and yields an empty string, which
// the caller's ASSERT_FALSE then stops on.
std::string readGolden(const std::string& name) {
    std::ifstream file(std::string(ZORV_SHELL_GOLDEN) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// In C++20 a u8 literal holds char8_t and does not convert to std::string. This copies the same
// UTF-8 bytes into a std::string so they can be handed to the parser as file text.
std::string toUtf8Bytes(std::u8string_view text) {
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// The golden file pins the writer's exact bytes. Parsing it over Japanese defaults and getting the
// English defaults back shows that the file sets the language and every other field it covers.
TEST(Configuration, DefaultTextMatchesTheGoldenFile) {
    const std::string golden = readGolden("default-Zorv.ini");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(formatConfigurationText(defaultSettings(kLanguageEnglish)), golden);
    EXPECT_EQ(parseConfigurationText(golden, defaultSettings(kLanguageJapanese)), defaultSettings(kLanguageEnglish));
}

// The base every line case starts from: the defaults, with the fields whose
// default would hide an ignored value moved away from it.
Settings lineBase() {
    // Each moved value differs from what some case sets it to. For example, "p1_device=0" must
    // turn the base 3 into 0, and "last_rom_directory=" must clear "C:\Games". Without these
    // moves, a line that is wrongly ignored would look the same as one that was read.
    Settings s = defaultSettings(kLanguageJapanese);
    s.videoFilter = kFilterHq2x;
    s.recordingFormat = kRecordingAvi;
    s.lastRomDirectory = u"C:\\Games";
    s.p1.device = 3;
    // Device 2 with button 0x1000 lets the cases show the split: "hotkey_pad_screenshot_device=0"
    // is ignored and leaves 2, while "hotkey_pad_screenshot=0" is accepted and clears the button.
    s.hotkeys.padDevice[kHotkeyScreenshot] = 2;
    s.hotkeys.padButton[kHotkeyScreenshot] = 0x1000;
    return s;
}

// Each case is parsed over a fresh lineBase(), and the result must equal that base with the case's
// change applied. A line the parser should reject therefore has to leave every field as it was.
TEST(Configuration, EachLineSetsItsFieldOrIsIgnored) {
    struct Case {
        std::string text;
        std::function<void(Settings&)> change;  // what the line does to the base; nothing when ignored
    };
    // For rejected lines, the expected settings stay exactly equal to the base.
    const auto none = [](Settings&) {};
    // At 4,096 bytes this folder sits exactly at the accepted limit; the case that appends one
    // more 'x' must be ignored. In the long-line case, 19 key bytes plus 8,174 'x' make the 8,193
    // bytes before the line feed.
    const std::string longFolder(4096, 'x');
    // The display_four_three cases show that "true", "01" and even an empty value come out false
    // rather than being ignored. By contrast, integer_scale rejects a sign, a leading space and
    // values outside what 3 and 5 reach, such as 0 and 6.
    const std::vector<Case> cases = {
        {"integer_scale=03", [](Settings& s) { s.integerScale = 3; }},
        {"integer_scale=5", [](Settings& s) { s.integerScale = 5; }},
        {"integer_scale=6", none},
        {"integer_scale=0", none},
        {"integer_scale=+3", none},
        {"integer_scale= 3", none},
        {"integer_scale=", none},
        {"integer_scale=3\r", [](Settings& s) { s.integerScale = 3; }},  // one carriage return is removed
        {"integer_scale=3\r\r", none},
        {"integer_scale=3\r\n", [](Settings& s) { s.integerScale = 3; }},
        {" integer_scale=3", none},  // nothing is trimmed
        {"integer_scale =3", none},
        {"Integer_Scale=3", none},  // keys are case-sensitive
        {"integer_scale", none},
        {"integer_scale=3\ninteger_scale=4", [](Settings& s) { s.integerScale = 4; }},  // the later line wins
        {"integer_scale=3\ninteger_scale=9", [](Settings& s) { s.integerScale = 3; }},
        {"crt_full_brightness=90", none},
        {"crt_full_brightness=200", [](Settings& s) { s.crtFullBrightness = 200; }},
        {"crt_full_brightness=060", [](Settings& s) { s.crtFullBrightness = 60; }},
        {"crt_full_brightness=40", none},
        {"crt_full_brightness=220", none},
        {"display_four_three=true", [](Settings& s) { s.displayFourThree = false; }},
        {"display_four_three=", [](Settings& s) { s.displayFourThree = false; }},
        {"display_four_three=01", [](Settings& s) { s.displayFourThree = false; }},
        {"fullscreen=1", [](Settings& s) { s.fullscreen = true; }},
        {"motion_smoothing=1", [](Settings& s) { s.motionSmoothing = true; }},
        {"presentation_trace=1", [](Settings& s) { s.presentationTrace = true; }},
        {"full_speed_mute=1", [](Settings& s) { s.fullSpeedMute = true; }},
        {"hide_operation_messages=1", [](Settings& s) { s.hideOperationMessages = true; }},
        {"cheat=1", [](Settings& s) { s.cheat = true; }},
        {"cheat=1 ", none},
        {"video_filter=Nearest", none},  // value names are case-sensitive
        {"video_filter=nearest", [](Settings& s) { s.videoFilter = kFilterNearest; }},
        {"video_filter=crt_full", [](Settings& s) { s.videoFilter = kFilterCrtFull; }},
        {"video_filter=composite", [](Settings& s) { s.videoFilter = kFilterComposite; }},
        {"video_filter=6", none},
        {"recording_format=mp4", [](Settings& s) { s.recordingFormat = kRecordingMp4; }},
        {"recording_format=MP4", none},
        {"language=zh-CN", [](Settings& s) { s.language = kLanguageSimplifiedChinese; }},
        {"language=zh-TW", [](Settings& s) { s.language = kLanguageTraditionalChinese; }},
        {"language=zh-tw", none},
        {"language=en ", none},
        {"last_rom_directory=", [](Settings& s) { s.lastRomDirectory.clear(); }},
        {toUtf8Bytes(u8"last_rom_directory=D:\\Jeux\\Été = 遊戲"),
         [](Settings& s) { s.lastRomDirectory = u"D:\\Jeux\\Été = 遊戲"; }},
        {"last_rom_directory=D:\\\xC3(", none},  // invalid UTF-8
        {std::string("last_rom_directory=D:\\a\0b", 25), none},  // a zero byte
        {"last_rom_directory=" + longFolder, [&](Settings& s) { s.lastRomDirectory = std::u16string(4096, u'x'); }},
        {"last_rom_directory=" + longFolder + "x", none},  // value over 4,096 bytes
        // 8,193 bytes before the line feed: skipped, and the next line still counts.
        {"last_rom_directory=" + std::string(8174, 'x') + "\ninteger_scale=4", [](Settings& s) { s.integerScale = 4; }},
        {"p1_device=0", [](Settings& s) { s.p1.device = 0; }},
        {"p2_device=20", [](Settings& s) { s.p2.device = 20; }},
        {"p1_device=21", none},
        {"p1_up=0", [](Settings& s) { s.p1.key[kPadUp] = 0; }},
        {"p2_z=255", [](Settings& s) { s.p2.key[kPadZ] = 255; }},
        {"p2_z=256", none},
        {"p1_pad_a=65537", [](Settings& s) { s.p1.pad[kPadA] = 0x10001; }},  // joystick button 1
        {"p1_pad_a=0", [](Settings& s) { s.p1.pad[kPadA] = 0; }},
        {"p2_pad_select=65795", [](Settings& s) { s.p2.pad[kPadSelect] = kPovLeft; }},
        {"p1_pad_a=1024", none},   // XInput bit 10 does not exist
        {"p1_pad_a=65568", none},  // joystick button 32
        {"p1_pad_a=65796", none},
        {"p1_pad_a=-1", none},
        {"p3_up=1", none},
        {"p1_pad_w=1", none},
        {"p1_=1", none},
        {"hotkey_screenshot=65", [](Settings& s) { s.hotkeys.key[kHotkeyScreenshot] = 65; }},
        {"hotkey_screenshot=0", [](Settings& s) { s.hotkeys.key[kHotkeyScreenshot] = 0; }},
        {"hotkey_screenshot=256", none},
        {"hotkey_pad_screenshot_device=0", none},
        {"hotkey_pad_screenshot_device=20", [](Settings& s) { s.hotkeys.padDevice[kHotkeyScreenshot] = 20; }},
        {"hotkey_pad_screenshot_device=21", none},
        {"hotkey_pad_screenshot=1024", none},  // XInput bit 10
        {"hotkey_pad_screenshot=0", [](Settings& s) { s.hotkeys.padButton[kHotkeyScreenshot] = 0; }},
        {"hotkey_pad_screenshot=65792", [](Settings& s) { s.hotkeys.padButton[kHotkeyScreenshot] = kPovUp; }},
        {"hotkey_pad_snapshot=1", none},
        {"[Zorv]\n; comment=1\nversion=1\nunknown=3", none},
        {"", none},
    };
    // The message shows at most the first 80 characters of the line, because some case texts run
    // past 8,000 bytes.
    for (const Case& c : cases) {
        Settings expected = lineBase();
        c.change(expected);
        EXPECT_EQ(parseConfigurationText(c.text, lineBase()), expected) << c.text.substr(0, 80);
    }
}

// Parses over the English defaults and keeps only the hotkeys, so each migration result can be
// compared against defaultHotkeyBindings() with only the expected keys edited.
HotkeyBindings hotkeysAfter(const std::string& text) {
    return parseConfigurationText(text, defaultSettings(kLanguageEnglish)).hotkeys;
}

// The rule under test: when an older action's line takes a key whose default belongs to a later
// action, and that later action has no line of its own, the later action is unbound, that is, set
// to 0.
TEST(Configuration, LaterHotkeysGiveWayToOlderOnesInOldFiles) {
    // Save state on F12 in a file that knows nothing of the FPS hotkey: the
    // FPS hotkey loses its default F12.
    HotkeyBindings expected = defaultHotkeyBindings();
    // Giving save state 123 would clash with the FPS toggle's default, so the expected FPS key
    // becomes 0. The rest of the bindings stay at their defaults.
    expected.key[kHotkeySaveState] = 123;
    expected.key[kHotkeyFpsToggle] = 0;
    EXPECT_EQ(hotkeysAfter("hotkey_save_state=123"), expected);

    // The same for each of the four later actions.
    expected = defaultHotkeyBindings();
    // Each pair below follows the same pattern. The older action's written value equals the later
    // action's default key, and that later key drops to 0: full speed after screenshot, cycle
    // state slot after load state, lock all cheats after recording stop.
    expected.key[kHotkeyScreenshot] = 8;
    expected.key[kHotkeyFullSpeed] = 0;
    EXPECT_EQ(hotkeysAfter("hotkey_screenshot=8\n"), expected);
    expected = defaultHotkeyBindings();
    expected.key[kHotkeyLoadState] = 117;
    expected.key[kHotkeyCycleStateSlot] = 0;
    EXPECT_EQ(hotkeysAfter("hotkey_load_state=117\n"), expected);
    expected = defaultHotkeyBindings();
    expected.key[kHotkeyRecordingStop] = 187;
    expected.key[kHotkeyLockAllCheats] = 0;
    EXPECT_EQ(hotkeysAfter("hotkey_recording_stop=187\n"), expected);

    // With its own line present the later action keeps its key, and the
    // duplicate sends every hotkey back to its default, also when that
    // line's value was invalid.
    EXPECT_EQ(hotkeysAfter("hotkey_save_state=123\nhotkey_fps_toggle=123"), defaultHotkeyBindings());
    // An invalid value still counts as the line being present. The migration therefore does not
    // run, the FPS toggle keeps its default 123, and the clash with save state resets every
    // hotkey.
    EXPECT_EQ(hotkeysAfter("hotkey_save_state=123\nhotkey_fps_toggle=x"), defaultHotkeyBindings());

    // An older action duplicated with another older one is not migrated away.
    EXPECT_EQ(hotkeysAfter("hotkey_save_state=118"), defaultHotkeyBindings());
}

// Two controller pairs clash only when both device and button match. Button 0x1000 on pads 1 and 2
// is kept as written.
TEST(Configuration, ControllerHotkeysMustDifferToo) {
    HotkeyBindings expected = defaultHotkeyBindings();
    expected.padDevice[kHotkeySaveState] = 1;
    expected.padButton[kHotkeySaveState] = 0x1000;
    expected.padDevice[kHotkeyLoadState] = 2;
    expected.padButton[kHotkeyLoadState] = 0x1000;
    const std::string twoPads =
        "hotkey_pad_save_state_device=1\nhotkey_pad_save_state=4096\n"
        "hotkey_pad_load_state_device=2\nhotkey_pad_load_state=4096\n";
    EXPECT_EQ(hotkeysAfter(twoPads), expected);
    // The same button on pad 1 twice is a clash, so every hotkey returns to its default. This
    // includes the valid keyboard line hotkey_screenshot=65, which is discarded along with the
    // rest.
    const std::string onePad =
        "hotkey_pad_save_state_device=1\nhotkey_pad_save_state=4096\n"
        "hotkey_pad_load_state_device=1\nhotkey_pad_load_state=4096\nhotkey_screenshot=65\n";
    EXPECT_EQ(hotkeysAfter(onePad), defaultHotkeyBindings());
}

// The check looks at keyboard keys among themselves and at controller pairs among themselves. A
// zero key, or a pair with a zero device or zero button, never counts as a clash.
TEST(Configuration, ValidateHotkeyBindings) {
    EXPECT_TRUE(validateHotkeyBindings(defaultHotkeyBindings()));
    // Value-initialised bindings hold zero in every key, device and button.
    HotkeyBindings h{};
    EXPECT_TRUE(validateHotkeyBindings(h));  // unbound keys and pairs never collide
    // The nine entries cover every hotkey, so all of them share button 1 while no device is set.
    h.padButton = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_TRUE(validateHotkeyBindings(h));  // the same button with no device
    h.padButton = {};
    h.padDevice = {3, 3, 3, 3, 3, 3, 3, 3, 3};
    EXPECT_TRUE(validateHotkeyBindings(h));  // the same device with no button
    // Device 3 is already set on all hotkeys, so giving two of them button 0x10001 forms two
    // identical complete pairs and the check fails.
    h.padButton[kHotkeyLockAllCheats] = 0x10001;
    h.padButton[kHotkeySaveState] = 0x10001;
    EXPECT_FALSE(validateHotkeyBindings(h));
    h = defaultHotkeyBindings();
    // A keyboard duplicate between any two actions fails the check as well.
    h.key[kHotkeyLockAllCheats] = h.key[kHotkeySaveState];
    EXPECT_FALSE(validateHotkeyBindings(h));
    h = defaultHotkeyBindings();
    h.key[kHotkeyLoadState] = 116;  // a key against a controller pair: not compared
    h.key[kHotkeySaveState] = 0;
    h.padDevice[kHotkeyLoadState] = 1;
    // Key 116 and controller button 116 have the same number, yet the test expects true. A number
    // used as a key and the same number used as a button is therefore never treated as a clash.
    h.padButton[kHotkeyLoadState] = 116;
    EXPECT_TRUE(validateHotkeyBindings(h));
}

// Moves every field off its default for the round trip. The folder holds a character outside the
// 16-bit range, which is a surrogate pair in UTF-16 and four bytes in UTF-8. Player 2 uses device
// 20 and key 255, the highest values the line cases accept. The hotkeys use distinct nonzero keys
// and distinct complete pairs, so the reader's duplicate check keeps them.
Settings everythingChanged() {
    Settings s = defaultSettings(kLanguageSpanish);
    s.integerScale = 4;
    s.fullscreen = true;
    s.displayFourThree = false;
    s.motionSmoothing = true;
    s.presentationTrace = true;
    s.fullSpeedMute = true;
    s.hideOperationMessages = true;
    s.cheat = true;
    s.videoFilter = kFilterComposite;
    s.crtFullBrightness = 180;
    s.recordingFormat = kRecordingAvi;
    s.lastRomDirectory = u"\\\\server\\ROMs\\スーパーアカン \U0001F3AE";
    s.p1.device = 4;
    s.p1.key[kPadStart] = 13;
    s.p1.pad[kPadZ] = 0x0200;
    s.p2.device = 20;
    s.p2.key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
    s.p2.pad = {0x10000, 0x1001F, kPovUp, kPovRight, kPovDown, kPovLeft, 0, 0x8000, 0x0001, 0x0100, 0x1000, 0x2000};
    s.hotkeys.key = {112, 113, 0, 115, 0, 65, 66, 67, 68};
    s.hotkeys.padDevice = {1, 1, 0, 5, 20, 2, 2, 0, 0};
    s.hotkeys.padButton = {0x1000, 0x2000, 0, 0x10000, 0x10103, 0x1000, 0x2000, 0, 0};
    return s;
}

// Writing and then reading must give back exactly the settings that were written. This is checked
// for the fully changed settings and for the defaults of every language, each read over the
// English defaults so the language line has to be read.
TEST(Configuration, WrittenTextReadsBackTheSameSettings) {
    const Settings changed = everythingChanged();
    EXPECT_EQ(parseConfigurationText(formatConfigurationText(changed), defaultSettings(kLanguageEnglish)), changed);
    for (int language = 0; language < kLanguageCount; ++language) {
        const Settings s = defaultSettings(language);
        EXPECT_EQ(parseConfigurationText(formatConfigurationText(s), defaultSettings(kLanguageEnglish)), s);
    }
    // A controller button without a device: the device line 0 is skipped and
    // the value stays 0.
    Settings loose = defaultSettings(kLanguageEnglish);
    // Only the button is set; the device stays as the default gives it.
    loose.hotkeys.padButton[kHotkeyScreenshot] = 0x1000;
    EXPECT_EQ(parseConfigurationText(formatConfigurationText(loose), defaultSettings(kLanguageEnglish)), loose);
}

// Values outside the named range are written under a fixed name. Filters 11 and -1 become
// "nearest" (0), recording format 7 becomes "mp4" (0), and language 6 becomes "en", which is 1 and
// not the first name "zh-TW".
TEST(Configuration, WriterLinesForUnusualValues) {
    Settings s = defaultSettings(kLanguageEnglish);
    s.cheat = true;
    s.videoFilter = 11;
    s.language = 6;
    s.recordingFormat = 7;
    std::string text = formatConfigurationText(s);
    // Finding the four lines joined by single line feeds also pins their order in the written
    // text.
    EXPECT_NE(text.find("hide_operation_messages=0\ncheat=1\nrecording_format=mp4\nlanguage=en\n"), std::string::npos);
    EXPECT_NE(text.find("\nvideo_filter=nearest\n"), std::string::npos);
    s.videoFilter = -1;
    EXPECT_NE(formatConfigurationText(s).find("\nvideo_filter=nearest\n"), std::string::npos);

    // The folder line: kept up to 4,096 bytes of UTF-8, left out when longer,
    // when it cannot be converted, or when it holds a line break.
    const auto folderLine = [](std::u16string folder) {
        Settings t = defaultSettings(kLanguageEnglish);
        t.lastRomDirectory = std::move(folder);
        const std::string written = formatConfigurationText(t);
        const std::size_t at = written.find("\nlast_rom_directory=");
        if (at == std::string::npos) return std::string("(none)");
        // Searching from at + 1 passes over the line feed that starts the match, so the end found
        // is the line's own.
        return written.substr(at + 20, written.find('\n', at + 1) - at - 20);
    };
    EXPECT_EQ(folderLine(u""), "");
    EXPECT_EQ(folderLine(u"C:\\été"), toUtf8Bytes(u8"C:\\été"));
    std::string twoByteFolder;
    for (int i = 0; i < 2048; ++i) twoByteFolder += "\xC3\xA9";
    // 2,048 copies of U+00E9 at two UTF-8 bytes each give exactly 4,096 bytes and are kept. 2,049
    // copies give 4,098 bytes and the line is left out.
    EXPECT_EQ(folderLine(std::u16string(2048, u'\u00E9')), twoByteFolder);  // 4,096 bytes
    EXPECT_EQ(folderLine(std::u16string(2049, u'\u00E9')), "(none)");
    // A lone high surrogate has no UTF-8 form, so the folder cannot be converted.
    EXPECT_EQ(folderLine(u"C:\\\xD800"), "(none)");
    EXPECT_EQ(folderLine(u"C:\\a\nb"), "(none)");
    EXPECT_EQ(folderLine(u"C:\\a\rb"), "(none)");
}

// Every value name of the enumerated settings, read into its number and
// written from it.
TEST(Configuration, EveryValueNameReadsAndWritesItsNumber) {
    struct Case {
        const char* key;
        std::int32_t Settings::*field;
        const char* name;
        std::int32_t value;
    };
    const Case cases[] = {
        {"video_filter", &Settings::videoFilter, "nearest", 0},
        {"video_filter", &Settings::videoFilter, "bilinear", 1},
        {"video_filter", &Settings::videoFilter, "scanline25", 2},
        {"video_filter", &Settings::videoFilter, "scanline50", 3},
        {"video_filter", &Settings::videoFilter, "scanline75", 4},
        {"video_filter", &Settings::videoFilter, "crt_lite", 5},
        {"video_filter", &Settings::videoFilter, "crt_full", 6},
        {"video_filter", &Settings::videoFilter, "hq2x", 7},
        {"video_filter", &Settings::videoFilter, "xbrz", 8},
        {"video_filter", &Settings::videoFilter, "ntsc", 9},
        {"video_filter", &Settings::videoFilter, "composite", 10},
        {"recording_format", &Settings::recordingFormat, "mp4", 0},
        {"recording_format", &Settings::recordingFormat, "avi", 1},
        {"language", &Settings::language, "zh-TW", 0},
        {"language", &Settings::language, "en", 1},
        {"language", &Settings::language, "ja", 2},
        {"language", &Settings::language, "fr", 3},
        {"language", &Settings::language, "es", 4},
        {"language", &Settings::language, "zh-CN", 5},
    };
    for (const Case& c : cases) {
        const std::string line = std::string(c.key) + "=" + c.name;
        Settings base = defaultSettings(kLanguageEnglish);
        // 99 matches no value name, so a line that failed to parse would leave 99 and fail the
        // next check.
        base.*(c.field) = 99;  // no value the line could leave unchanged
        EXPECT_EQ(parseConfigurationText(line, base).*(c.field), c.value) << line;
        Settings written = defaultSettings(kLanguageEnglish);
        written.*(c.field) = c.value;
        // The surrounding line feeds require the written line to match whole. A longer line that
        // merely contains it would not pass.
        EXPECT_NE(formatConfigurationText(written).find("\n" + line + "\n"), std::string::npos) << line;
    }
}

// Exactly these controller codes are valid: 0; the XInput bits 0-9 and
// 12-15; joystick buttons 0x10000-0x1001F; the hat's 0x10100-0x10103.
TEST(Configuration, ExactlyTheControllerCodesThatExistAreValid) {
    const std::int64_t valid[] = {0,      0x0001, 0x0002, 0x0004,  0x0008,  0x0010,  0x0020,  0x0040,
                                  0x0080, 0x0100, 0x0200, 0x1000,  0x2000,  0x4000,  0x8000,  0x10000,
                                  0x10001, 0x1001F, 0x10100, 0x10101, 0x10102, 0x10103};
    // The invalid list names the near misses. 0x0003 combines two bits, 0x0400 and 0x0800 are bits
    // 10 and 11, 0xFFFF sits just below the joystick range, 0x10020 is joystick button 32, and
    // 0x10104 is a fifth hat direction. A valid XInput code is therefore a single allowed bit.
    const std::int64_t invalid[] = {-1,      0x0003,  0x0400,  0x0800,  0x0C00,   0x10000 - 1, 0x10020,
                                    0x100FF, 0x10104, 0x10200, 0x20000, 0x110000, 0xFFFFFFFF};
    for (const std::int64_t code : valid) EXPECT_TRUE(isValidControllerButton(code)) << code;
    for (const std::int64_t code : invalid) EXPECT_FALSE(isValidControllerButton(code)) << code;
}

// The 25 lines are one device line, twelve keyboard keys and twelve controller buttons in a fixed
// order. The writer appends after the existing text instead of replacing it.
TEST(Configuration, PlayerBindingsAreTwentyFiveLines) {
    std::string text = "before\n";
    writePlayerBindings(text, "p2_", defaultPadBindings(1));
    EXPECT_EQ(text,
              "before\np2_device=0\np2_up=82\np2_down=70\np2_left=68\np2_right=71\np2_start=50\np2_select=54\n"
              "p2_a=85\np2_b=73\np2_c=74\np2_x=75\np2_y=89\np2_z=79\np2_pad_up=1\np2_pad_down=2\np2_pad_left=4\n"
              "p2_pad_right=8\np2_pad_start=16\np2_pad_select=32\np2_pad_a=4096\np2_pad_b=8192\np2_pad_c=16384\n"
              "p2_pad_x=32768\np2_pad_y=256\np2_pad_z=512\n");
}

// The files of one executable folder, in memory.
struct ExecutableFolder {
    // Both files sit in one folder, so the reader can choose Zorv.ini first and fall back to
    // qira.ini.
    const std::wstring zorvIni = L"C:\\Zorv\\Zorv.ini";
    const std::wstring qiraIni = L"C:\\Zorv\\qira.ini";
    qira::test::MemoryMediaHost files;
    // The writer is built on the same in-memory files, so a later read sees what it wrote.
    // Declaring files first ensures they are constructed before the writer takes them.
    qira::test::MemoryWriteHost writer{files};

    // Replaces any earlier bytes stored at that path.
    void put(const std::wstring& path, const std::string& text) { files.files[path].assign(text.begin(), text.end()); }
    std::string contents(const std::wstring& path) {
        // at() throws if the path was never stored, so asking for a missing file ends the test
        // with an exception.
        const auto& bytes = files.files.at(path);
        return {bytes.begin(), bytes.end()};
    }
    // French defaults make it visible whether settings came from the defaults or from a file that
    // sets a language.
    ConfigurationStartup read() { return readConfiguration(files, zorvIni, qiraIni, defaultSettings(kLanguageFrench)); }
};

// Joins the gtest fixture with the in-memory folder, so TEST_F bodies use its members directly.
class ConfigurationFiles : public ::testing::Test, public ExecutableFolder {};

// With neither file present, the result is the defaults with status Absent and the Zorv.ini path.
// No file is opened, and the file is to be created at startup.
TEST_F(ConfigurationFiles, NoFileGivesTheDefaultsAndIsCreatedAtStartup) {
    const ConfigurationStartup startup = read();
    EXPECT_EQ(startup.status, ConfigurationStatus::Absent);
    EXPECT_EQ(startup.path, zorvIni);
    EXPECT_FALSE(startup.legacy);
    EXPECT_FALSE(startup.zorvIniFound);
    EXPECT_EQ(startup.settings, defaultSettings(kLanguageFrench));
    EXPECT_TRUE(startup.writeAtStartup());
    EXPECT_TRUE(startup.mayWrite());
    EXPECT_EQ(files.openCount, 0);

    // The created file holds exactly the writer's text for the settings that were read.
    const qira::state::AtomicWriteResult written = writeConfiguration(writer, zorvIni, startup.settings);
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(contents(zorvIni), formatConfigurationText(defaultSettings(kLanguageFrench)));
}

// qira.ini is used only when Zorv.ini is missing. Its settings are then written to Zorv.ini while
// qira.ini is left untouched, and the next read no longer reports legacy.
TEST_F(ConfigurationFiles, QiraIniAloneIsReadAndMovesIntoZorvIni) {
    put(qiraIni, "integer_scale=4\nlanguage=ja\n");
    const ConfigurationStartup startup = read();
    EXPECT_EQ(startup.status, ConfigurationStatus::Read);
    EXPECT_EQ(startup.path, qiraIni);
    EXPECT_TRUE(startup.legacy);
    EXPECT_EQ(startup.settings.integerScale, 4);
    EXPECT_EQ(startup.settings.language, kLanguageJapanese);
    ASSERT_TRUE(startup.writeAtStartup());
    ASSERT_TRUE(writeConfiguration(writer, zorvIni, startup.settings).ok);
    EXPECT_EQ(contents(qiraIni), "integer_scale=4\nlanguage=ja\n");
    EXPECT_EQ(read().settings, startup.settings);  // now from Zorv.ini
    EXPECT_FALSE(read().legacy);
}

// A readable Zorv.ini takes precedence over qira.ini. It needs no startup write, though later
// writes stay allowed.
TEST_F(ConfigurationFiles, ZorvIniWinsOverQiraIni) {
    put(zorvIni, "integer_scale=3\n");
    put(qiraIni, "integer_scale=4\n");
    const ConfigurationStartup startup = read();
    EXPECT_EQ(startup.path, zorvIni);
    EXPECT_EQ(startup.settings.integerScale, 3);
    EXPECT_TRUE(startup.zorvIniFound);
    EXPECT_FALSE(startup.writeAtStartup());
    EXPECT_TRUE(startup.mayWrite());
}

// An empty Zorv.ini still blocks the fallback to qira.ini. Since it holds nothing to keep, the
// defaults replace it at startup.
TEST_F(ConfigurationFiles, AnEmptyZorvIniHoldsNothingToKeep) {
    put(zorvIni, "");
    put(qiraIni, "integer_scale=4\n");  // not read: Zorv.ini is a regular file
    const ConfigurationStartup startup = read();
    EXPECT_EQ(startup.status, ConfigurationStatus::Empty);
    EXPECT_EQ(startup.settings, defaultSettings(kLanguageFrench));
    EXPECT_TRUE(startup.zorvIniFound);
    EXPECT_FALSE(startup.keepZorvIni);
    EXPECT_TRUE(startup.writeAtStartup());
    EXPECT_TRUE(startup.mayWrite());
}

TEST_F(ConfigurationFiles, AZorvIniThatCannotBeReadIsKept) {
    struct Case {
        const char* what;
        std::function<void(ExecutableFolder&)> arrange;
        std::wstring reason;
    };
    // 65,537 bytes is one over the limit; TheLargestFileIsRead shows that 65,536 bytes is
    // accepted.
    const Case cases[] = {
        {"too large", [](ExecutableFolder& f) { f.put(f.zorvIni, std::string(65537, '\n')); },
         L"Zorv.ini is larger than 65,536 bytes."},
        {"read fails",
         [](ExecutableFolder& f) {
             f.put(f.zorvIni, "integer_scale=3\n");
             // The file exists and its size can be read, but reading its bytes fails.
             f.files.readFails = true;
         },
         L"Zorv.ini could not be read: Reading the binary file failed."},
        {"size unreadable",
         [](ExecutableFolder& f) {
             f.put(f.zorvIni, "integer_scale=3\n");
             f.files.sizeFails = true;
         },
         L"Zorv.ini could not be read: The binary file size could not be read."},
        {"a folder", [](ExecutableFolder& f) { f.files.folders.insert(f.zorvIni); },
         L"Zorv.ini is a folder, not a file."},
        {"status unreadable", [](ExecutableFolder& f) { f.files.uninspectable.insert(f.zorvIni); },
         L"The status of Zorv.ini could not be read."},
        {"status unreadable, qira.ini read",
         [](ExecutableFolder& f) {
             f.files.uninspectable.insert(f.zorvIni);
             f.put(f.qiraIni, "integer_scale=4\n");
         },
         L"The status of Zorv.ini could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps the failure flags of one case out of the next.
        ExecutableFolder f;
        c.arrange(f);
        const ConfigurationStartup startup = f.read();
        EXPECT_TRUE(startup.keepZorvIni);
        EXPECT_FALSE(startup.writeAtStartup());
        EXPECT_FALSE(startup.mayWrite());
        EXPECT_EQ(startup.reason, c.reason);
        // Only the last case reaches qira.ini. There its settings are read while Zorv.ini is still
        // kept, and no write is allowed.
        if (startup.legacy) {
            EXPECT_EQ(startup.settings.integerScale, 4);
        } else {
            EXPECT_EQ(startup.status, ConfigurationStatus::Unreadable);
            EXPECT_EQ(startup.settings, defaultSettings(kLanguageFrench));
        }
    }
}

// The integer_scale line is padded with line feeds to exactly 65,536 bytes. The empty lines are
// ignored and the setting is still read.
TEST_F(ConfigurationFiles, TheLargestFileIsRead) {
    std::string text = "integer_scale=5\n";
    text.resize(65536, '\n');
    put(zorvIni, text);
    const ConfigurationStartup startup = read();
    EXPECT_EQ(startup.status, ConfigurationStatus::Read);
    EXPECT_EQ(startup.settings.integerScale, 5);
}

// A qira.ini over the limit is reported as unreadable. Because Zorv.ini does not exist, there is
// nothing to keep and the defaults are written at startup.
TEST_F(ConfigurationFiles, AnUnreadableQiraIniLeavesZorvIniToBeCreated) {
    put(qiraIni, std::string(65537, '\n'));
    const ConfigurationStartup startup = read();
    EXPECT_TRUE(startup.legacy);
    EXPECT_EQ(startup.status, ConfigurationStatus::Unreadable);
    EXPECT_EQ(startup.reason, L"qira.ini is larger than 65,536 bytes.");
    EXPECT_FALSE(startup.keepZorvIni);
    EXPECT_TRUE(startup.writeAtStartup());
}

// When the writer cannot create its file, the result carries the writer's message and the existing
// Zorv.ini keeps its old bytes.
TEST_F(ConfigurationFiles, AFailedWriteKeepsTheOldFileAndGivesTheWritersMessage) {
    put(zorvIni, "integer_scale=3\n");
    writer.createFails = true;
    const qira::state::AtomicWriteResult written = writeConfiguration(writer, zorvIni, everythingChanged());
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.message.empty());
    EXPECT_EQ(contents(zorvIni), "integer_scale=3\n");
}

}  // namespace
