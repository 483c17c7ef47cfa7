#pragma once
// Where the demo cartridge (demo.s) keeps what tests look at: its variables
// in work RAM and its save in the battery-backed SRAM. Every value is a
// big-endian 16-bit word unless told otherwise.
//
// Controls, the same on both pads: the directions move the player's ball by
// 2 pixels a frame; each new press of A adds 1 to the score and plays the
// coin sound; B, C, X, Y and Z play a sound each; Start with Select held
// sets the score back to 0. Player 1's sounds play on UM6619 channels 0-5
// (panned left), player 2's on channels 8-13 (panned right).
//
// The 65C02 reads both pads at every vertical blank; the 68000 acts on them
// in the same vertical blank and writes them to the SRAM, so a pad word set
// before a frame is in the SRAM when that frame has run. That holds from
// the fifth frame after the cold boot on (the first frames set the scene up
// and switch to the 320 x 240 timing). The score is read from and written back to work
// RAM every frame and copied from there to the SRAM at the start of the
// next frame's work, so a value locked in work RAM is what the SRAM holds.

#include <cstddef>
#include <cstdint>

namespace qira::test::demo {

// Work RAM: offsets from 0xFC0000, the start of the 68000's 64 KiB work RAM.
inline constexpr std::uint32_t kWorkRamBase = 0xFC0000;
inline constexpr std::size_t kWorkFrames = 0x0000;   // vertical blanks since the boot
inline constexpr std::size_t kWorkPad1 = 0x0002;     // player 1's pad word as posted by the 65C02
inline constexpr std::size_t kWorkPad2 = 0x0004;     // player 2's
inline constexpr std::size_t kWorkHeld1 = 0x0006;    // player 1's pad word the game last acted on
inline constexpr std::size_t kWorkHeld2 = 0x0008;    // player 2's
inline constexpr std::size_t kWorkScore = 0x0010;    // the score (address 0xFC0010)
inline constexpr std::size_t kWorkBoots = 0x0012;    // this boot's number
inline constexpr std::size_t kWorkPlayer1 = 0x0020;  // x, y, horizontal flip (0 or 0x0800)
inline constexpr std::size_t kWorkPlayer2 = 0x0028;

// SRAM: byte offsets, the same in the 32,768-byte ".sav" file.
inline constexpr std::size_t kSaveMagic = 0x0000;  // the four bytes "ZDM1"
inline constexpr std::size_t kSaveScore = 0x0004;  // copied from work RAM every frame
inline constexpr std::size_t kSavePad1 = 0x0006;   // player 1's pad word, every frame
inline constexpr std::size_t kSavePad2 = 0x0008;   // player 2's pad word, every frame
inline constexpr std::size_t kSaveBoots = 0x000A;  // + 1 at every cold boot
inline constexpr std::uint8_t kMagic[4] = {'Z', 'D', 'M', '1'};

// The sounds: player 1's sound n plays on UM6619 channel n, player 2's on
// channel n + 8.
enum Sound : int { kCoin = 0, kBoop = 1, kNoise = 2, kNoteC = 3, kNoteE = 4, kNoteG = 5 };

// The ball moves this far a frame, inside these bounds (sprite coordinates).
inline constexpr int kSpeed = 2;
inline constexpr int kMinX = 0, kMaxX = 304, kMinY = 56, kMaxY = 200;

// Video RAM: the sprite table (player 1 is entry 5, player 2 entry 4, the
// coins 0-3; four words each, x in word 2 bits 0-8, y in word 0 bits 0-8).
inline constexpr std::size_t kSpriteTable = 0xE000;
inline constexpr int kPlayer1Sprite = 5, kPlayer2Sprite = 4;

}  // namespace qira::test::demo
