#pragma once
// A snapshot of the UM6618 display state from which the renderer draws one
// picture: the layer, sprite, rotation/zoom and window registers in the
// renderer's units, the display window of the beam, and pointers to the
// video RAM and palette it reads.

#include <array>
#include <cstdint>

namespace qira::hardware {

struct Um6618Registers;
struct Um6618Timing;

struct PresentationTilemapLayer {
    bool enabled = false;
    std::uint16_t control = 0;
    std::uint16_t flags = 0;
    std::uint16_t bank = 0;
    std::uint32_t mapBase = 0;  // words
    std::uint16_t scrollX = 0;
    std::uint16_t scrollY = 0;
    std::uint16_t lineScrollXTable = 0;  // register value; byte address x4
    std::uint16_t lineScrollYTable = 0;

    bool operator==(const PresentationTilemapLayer&) const = default;
};

struct PresentationSprites {
    bool enabled = false;
    bool eightBit = false;
    std::uint32_t tableBase = 0;  // words
    std::uint32_t count = 0;

    bool operator==(const PresentationSprites&) const = default;
};

struct PresentationRotationZoom {
    bool enabled = false;
    std::uint16_t control = 0;
    std::uint16_t flags = 0;
    std::uint32_t startX = 0;  // 24-bit signed, 8 fraction bits
    std::uint32_t startY = 0;
    std::int16_t stepXX = 0;   // signed 8.8
    std::int16_t stepXY = 0;
    std::int16_t stepYX = 0;
    std::int16_t stepYY = 0;
    std::uint32_t mapBase = 0;  // words
    std::uint16_t bank = 0;
    std::uint32_t lineStepTable = 0;    // words
    std::uint32_t lineStartXTable = 0;  // words
    std::uint32_t lineStartYTable = 0;  // words
    std::uint8_t startWritten = 0;

    bool operator==(const PresentationRotationZoom&) const = default;
};

struct PresentationWindow {
    bool enabled = false;
    std::array<std::uint16_t, 4> words{};

    bool operator==(const PresentationWindow&) const = default;
};

// Display window indices.
enum : std::size_t { kWindowX0 = 0, kWindowX1 = 1, kWindowY0 = 2, kWindowY1 = 3 };

struct PresentationDescriptor {
    const std::uint8_t* videoRam = nullptr;
    std::uint64_t videoRamSize = 0;
    const std::uint16_t* palette = nullptr;
    std::uint64_t paletteSize = 0;
    std::array<PresentationTilemapLayer, 3> layer{};
    PresentationSprites sprites{};
    PresentationRotationZoom roz{};
    PresentationWindow window{};
    PresentationWindow secondWindow{};
    std::array<std::uint16_t, 4> displayWindow{0, 320, 0, 240};  // x0, x1, y0, y1
    std::uint16_t displayControl = 0;
    std::uint8_t rozBitmapSelect = 0;  // register 0x1F0 bits 3-4, in place
    std::uint8_t layerDepthMode = 0;

    bool operator==(const PresentationDescriptor&) const = default;
};

// The descriptor of the register file's current state; the display window
// is the beam's when the timing generator runs, else the whole picture.
PresentationDescriptor buildPresentationDescriptor(const Um6618Registers& chip, const Um6618Timing& timing);

}  // namespace qira::hardware
