#pragma once
// The UM6618 renderer: one PresentationDescriptor in, one 320x240 picture of
// 0xAARRGGBB pixels out. Three tilemap layers, the rotation/zoom layer and the
// window colour span are drawn level by level with per-pixel priority,
// mosaic and colour addition; the sprite layer is drawn into its own planes
// and composited over them. A pure function of the descriptor and the video
// RAM it points at: all working state lives in the caller's side buffer.

#include <cstdint>

#include "machine/video/PresentationDescriptor.h"

namespace qira::hardware {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 240;
inline constexpr std::uint64_t kFramePixels = 76'800;
inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// The side buffer: planes of 320x240, row-major.
inline constexpr std::size_t kSideBufferBytes = 768'000;
inline constexpr std::size_t kLayerPriorityPlane = 0;       // byte, 15 = nothing drawn
inline constexpr std::size_t kLayerHighPlane = 76'800;      // byte
inline constexpr std::size_t kLayerColourPlane = 153'600;   // u16, 0 = backdrop
inline constexpr std::size_t kSpriteColourPlane = 307'200;  // u16, 0 = none
inline constexpr std::size_t kSpriteBeneathPlane = 460'800; // u16
inline constexpr std::size_t kSpritePriorityPlane = 614'400; // byte, 15 = none
inline constexpr std::size_t kSpriteFlagsPlane = 691'200;   // byte: bit 0 masked, bit 1 half-transparent

// Result codes, in the order they are checked.
inline constexpr std::uint8_t kRenderNoSideBuffer = 8;
inline constexpr std::uint8_t kRenderVideoRamSize = 1;
inline constexpr std::uint8_t kRenderPaletteSize = 2;
inline constexpr std::uint8_t kRenderPixelCount = 3;
inline constexpr std::uint8_t kRenderDisplayWindow = 7;
inline constexpr std::uint8_t kRenderMapOutside = 5;
inline constexpr std::uint8_t kRenderSpriteTable = 6;

// Feature flags (bits 32-63 of the result).
inline constexpr std::uint32_t kFeatureLargeMap = 0x80;       // map size code 4, 7 or bit 8 set
inline constexpr std::uint32_t kFeatureSecondWindow = 0x20;

inline std::uint8_t renderCode(std::uint64_t result) { return static_cast<std::uint8_t>(result & 0xFF); }
inline std::uint32_t renderFeatures(std::uint64_t result) { return static_cast<std::uint32_t>(result >> 32); }

// Renders the whole picture: the low byte of the answer is the result code
// (0 success; on failure nothing is drawn), the upper 32 bits the feature
// flags of the picture.
std::uint64_t renderUm6618Frame(const PresentationDescriptor& descriptor, std::uint32_t* frame,
                                std::uint64_t pixelCount, std::uint8_t* sideBuffer);

// The same render limited to the rows of the descriptor's display window:
// rows outside it, of the picture and of the planes, are not touched. The
// pixels of those rows are exactly those of a whole render of the same
// descriptor, except where mask sprites lie outside the rows (a mask pixel
// changes the sprite composite of every pixel that the render covers).
std::uint64_t renderUm6618WindowRows(const PresentationDescriptor& descriptor, std::uint32_t* frame,
                                     std::uint64_t pixelCount, std::uint8_t* sideBuffer);

// The four sprite planes of a side buffer.
struct SpritePlanes {
    std::uint16_t* colour = nullptr;
    std::uint16_t* beneath = nullptr;
    std::uint8_t* priority = nullptr;
    std::uint8_t* flags = nullptr;

    static SpritePlanes of(std::uint8_t* sideBuffer);
};

class Um6618Renderer {
public:
    // Draws one 8x8 sprite tile at (x, y) into the sprite planes, clipped to
    // the picture and the display window. Modes: 0 normal, 1 half-transparent,
    // 2 and 3 mask.
    static void drawPattern(const PresentationDescriptor& descriptor, const SpritePlanes& planes, int depth,
                            std::uint32_t tile, std::uint32_t paletteBank, bool flipX, bool flipY, int x, int y,
                            std::uint8_t priority, std::uint8_t mode);
};

}  // namespace qira::hardware
