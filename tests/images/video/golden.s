| Golden-frame cartridge: sets up every UM6618 layer (three tilemap layers,
| the rotation/zoom layer, sprites and the window span), loads the sprite
| table through sprite DMA, and changes layer 0's scroll in the middle of
| each frame from a line-request interrupt at line 120. At every vertical
| blank the scroll goes back to 0, so each frame shows lines 8-120 unscrolled
| and lines 121-231 scrolled by 48 pixels.

        .equ    VIDEO, 0xF00000
        .equ    PALETTE, 0xF00200
        .equ    VRAM, 0xF40000

        .text
        .long   0x00FFFFF0              | supervisor stack
        .long   entry                   | entry point
        .org    0x74
        .long   line_request            | level 5 autovector

        .org    0x100
entry:
        move.w  #0x2700, sr

| Palette: entry i = i x 0x0123 (15 bits).
        lea     PALETTE, a0
        moveq   #0, d0
        move.w  #255, d1
1:      move.w  d0, (a0)+
        addi.w  #0x0123, d0
        andi.w  #0x7FFF, d0
        dbra    d1, 1b

| Patterns: bytes 0x0000-0x07FF = (i x 0x1D + 0x35) AND 0xFF, with the low
| half of each byte cleared where bit 2 of i is clear and the high half
| where it is set, shared by the 4-bit tiles (tile n at n x 32) and the
| 2-bit ones (tile n at n x 16). Half the pixels are 0 (transparent) in a
| checker, so that every layer shows through the ones in front of it.
        lea     VRAM, a0
        moveq   #0x35, d0
        moveq   #0, d2
        move.w  #0x07FF, d1
1:      move.b  d0, d3
        btst    #2, d2
        bne.s   2f
        andi.b  #0xF0, d3
        bra.s   3f
2:      andi.b  #0x0F, d3
3:      move.b  d3, (a0)+
        addi.b  #0x1D, d0
        addq.w  #1, d2
        dbra    d1, 1b

| Layer maps: 1,024 entries each at bytes 0x8000 (layer 0), 0xA000 (layer 1)
| and 0xC800 (layer 2); entry i = tile (i mod 15) + 1, palette bank i / 7.
        lea     VRAM+0x8000, a0
        bsr     fill_map
        lea     VRAM+0xA000, a0
        bsr     fill_map
        lea     VRAM+0xC800, a0
        bsr     fill_map
| Rotation/zoom map at byte 0xC000, 256 entries.
        lea     VRAM+0xC000, a0
        move.w  #255, d1
        bsr     fill_entries

| Window span table at byte 0xF000: columns 200 to 259.
        move.w  #200, VRAM+0xF000
        move.w  #260, VRAM+0xF002
| Sprite tile map at byte 0xE400: tiles 1-4 in a 2 x 2 block.
        move.l  #0x00010002, VRAM+0xE400
        move.l  #0x00030004, VRAM+0xE404

| Sprite table: 6 entries of 4 words from the cartridge to byte 0xE000.
        move.w  #23, VIDEO+0x10         | 24 words
        move.w  #0x0000, VIDEO+0x12     | write address 0xE000 in the video RAM window
        move.w  #0xE000, VIDEO+0x14
        move.w  #1, VIDEO+0x16
        move.w  #0x0000, VIDEO+0x18     | read address: the table in the cartridge
        move.w  #sprite_table, VIDEO+0x1A
        move.w  #1, VIDEO+0x1C
        move.w  #0xA000, VIDEO+0x1E     | start, video RAM window
        move.w  #0x3800, VIDEO+0x20     | table base 0xE000 / 4
        move.w  #5, VIDEO+0x22          | 6 sprites
        move.w  #0, VIDEO+0x26          | 4 bits per pixel

| Tilemap layers (depth mode 1: layers 0 and 1 at 4 bits, layer 2 at 2).
        move.w  #0x0001, VIDEO+0x1F0
        move.w  #0x8420, VIDEO+0x100    | layer 0: level 4, 32 x 32, wrap
        move.w  #0x2000, VIDEO+0x108    | map word 0x4000
        move.w  #0xA444, VIDEO+0x120    | layer 1: level 5, 32 x 32, mosaic 2, colour addition
        move.w  #0x0200, VIDEO+0x122    | high palette half
        move.w  #0x2800, VIDEO+0x128
        move.w  #0x0010, VIDEO+0x124    | scroll x 16
        move.w  #0xE422, VIDEO+0x140    | layer 2: level 7, 32 x 32, wrap, flipped
        move.w  #0x3200, VIDEO+0x148
        move.w  #0x0008, VIDEO+0x146    | scroll y 8
| Rotation/zoom layer: level 6, 4 bits, 16 x 16 tiles, wrap, rotated and zoomed.
        move.w  #0xC222, VIDEO+0x180
        move.w  #0x0000, VIDEO+0x184
        move.w  #0x1000, VIDEO+0x186    | start x 16.0
        move.w  #0x0000, VIDEO+0x188
        move.w  #0x0800, VIDEO+0x18A    | start y 8.0
        move.w  #0x00E0, VIDEO+0x18C
        move.w  #0x0040, VIDEO+0x18E
        move.w  #0xFFC0, VIDEO+0x190
        move.w  #0x00E0, VIDEO+0x192
        move.w  #0x3000, VIDEO+0x194    | map word 0x6000
| Window colour span: level 3, colour 0x21, from the table at 0xF000.
        move.w  #0x6021, VIDEO+0x1D0
        move.w  #0x3C00, VIDEO+0x1D2

| Timing set A with every element on; line request at line 120; level 5 on.
        move.w  #0x02EE, VIDEO+0x08
        move.w  #0x8078, VIDEO+0x0A
        move.w  #0x2000, sr

main:
        move.w  VIDEO, d0               | status: bit 15 in vertical blank
        bpl.s   main
        clr.w   VIDEO+0x104             | scroll back to 0 for the next frame
1:      move.w  VIDEO, d0
        bmi.s   1b
        bra.s   main

line_request:
        move.w  #0x0030, VIDEO+0x104    | layer 0 scrolled by 48 from the next line
        move.w  #0x8078, VIDEO+0x0A     | and the same line again next frame
        rte

| Fills 1,024 map entries from a0.
fill_map:
        move.w  #1023, d1
| Fills d1 + 1 map entries from a0: tile (i mod 15) + 1, palette bank i / 7.
fill_entries:
        moveq   #0, d2                  | i
        moveq   #1, d3                  | tile
        moveq   #0, d4                  | bank
        moveq   #0, d5                  | i mod 7
1:      move.w  d4, d0
        lsl.w   #8, d0
        lsl.w   #4, d0
        or.w    d3, d0
        move.w  d0, (a0)+
        addq.w  #1, d3
        cmpi.w  #16, d3
        bne.s   2f
        moveq   #1, d3
2:      addq.w  #1, d5
        cmpi.w  #7, d5
        bne.s   3f
        moveq   #0, d5
        addq.w  #1, d4
        andi.w  #15, d4
3:      dbra    d1, 1b
        rts

        .balign 4
| Six sprites: single tile, 2 x 2 map flipped, half-transparent, scaled,
| mosaic, and one partly off the left edge.
sprite_table:
        .word   0x4028, 0x0000, 0x2828, 0x2005   | (40, 40) tile 5, bank 2, priority 0
        .word   0x4232, 0x0C01, 0x2A50, 0x3900   | (80, 50) 2 x 2 map, both flips, priority 1
        .word   0x4046, 0x0100, 0x2C64, 0x3006   | (100, 70) half-transparent, priority 2
        .word   0x2050, 0x0000, 0x1096, 0x1007   | (150, 80) scaled: e 2, k 1
        .word   0x405A, 0x0008, 0x28C8, 0x4008   | (200, 90) mosaic 2
        .word   0x4014, 0x0000, 0x29FC, 0x5009   | (-4, 20) partly off the left edge
