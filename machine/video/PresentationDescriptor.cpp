/*
 * Translates the decoded UM6618 register fields into a PresentationDescriptor. It copies each
 * layer, sprite, rotation/zoom and window field, and takes each part's enable from one bit of
 * displayControl. The descriptor holds pointers into the chip's video RAM and palette rather than
 * copies, so the renderer reads whatever those hold when it runs.
 */
#include "machine/video/PresentationDescriptor.h"

#include "machine/video/Um6618Registers.h"
#include "machine/video/Um6618Timing.h"
#include "machine/video/VideoRamAddress.h"

namespace qira::hardware {

PresentationDescriptor buildPresentationDescriptor(const Um6618Registers& chip, const Um6618Timing& timing) {
    const Um6618DecodedFields& f = chip.decoded;
    PresentationDescriptor d;
    d.videoRam = chip.videoRam.data();
    d.videoRamSize = chip.videoRam.size();
    d.palette = chip.palette.data();
    d.paletteSize = chip.palette.size();
    d.displayControl = f.displayControl;

    for (std::size_t n = 0; n < 3; ++n) {
        const Um6618TilemapLayerFields& from = f.layers[n];
        PresentationTilemapLayer& to = d.layer[n];
        // Layer 0 is enabled by bit 0x80, layer 1 by 0x40 and layer 2 by 0x20.
        to.enabled = (f.displayControl & (0x80 >> n)) != 0;
        to.control = from.control;
        to.flags = from.flags;
        to.bank = from.bank;
        to.mapBase = from.mapBase;
        to.scrollX = from.scrollX;
        to.scrollY = from.scrollY;
        to.lineScrollXTable = from.lineScrollXTable;
        to.lineScrollYTable = from.lineScrollYTable;
    }

    d.sprites.enabled = (f.displayControl & 0x08) != 0;
    d.sprites.eightBit = (f.spriteFormat & 1) != 0;
    // The sprite table address and the three rotation/zoom table addresses are converted from
    // bytes to words. The tilemap layers' map bases are copied as decoded.
    d.sprites.tableBase = bytesToWords(f.spriteTableBase);
    d.sprites.count = f.spriteCount;

    PresentationRotationZoom& roz = d.roz;
    roz.enabled = (f.displayControl & 0x04) != 0;
    roz.control = f.rozControl;
    roz.flags = f.rozFlags;
    roz.startX = f.rozStartX;
    roz.startY = f.rozStartY;
    // Each step is taken as a signed 16-bit value; for example, 0xFF00 becomes -256, which is -1.0
    // in 8.8.
    roz.stepXX = static_cast<std::int16_t>(f.rozStepXX);
    roz.stepXY = static_cast<std::int16_t>(f.rozStepXY);
    roz.stepYX = static_cast<std::int16_t>(f.rozStepYX);
    roz.stepYY = static_cast<std::int16_t>(f.rozStepYY);
    roz.mapBase = f.rozMapBase;
    roz.bank = f.rozBank;
    roz.lineStepTable = bytesToWords(f.rozLineStepTable);
    roz.lineStartXTable = bytesToWords(f.rozLineStartXTable);
    roz.lineStartYTable = bytesToWords(f.rozLineStartYTable);
    roz.startWritten = f.rozStartWritten;

    d.window.enabled = (f.displayControl & 0x02) != 0;
    d.window.words = f.window;
    d.secondWindow.enabled = (f.displayControl & 0x01) != 0;
    d.secondWindow.words = f.secondWindow;

    // When the timing generator is stopped, the default whole-picture window stays. Otherwise the
    // window spans the active width and the lines from the first display line up to, but not
    // including, the display end line.
    if (timing.isRunning()) {
        d.displayWindow = {0, timing.timing[kActiveWidth], timing.timing[kFirstDisplayLine],
                           timing.timing[kDisplayEndLine]};
    }
    d.rozBitmapSelect = f.rozBitmapSelect;
    d.layerDepthMode = f.layerDepthMode;
    return d;
}

}  // namespace qira::hardware
