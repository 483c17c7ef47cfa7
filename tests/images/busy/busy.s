| Busy cartridge: keeps every chip of the console working in every frame, as
| a game at its busiest would. The workload of the benchmark and of the soak
| and determinism tests.
|   video   three tilemap layers, the rotation/zoom layer (rotated and zoomed),
|           64 sprites and the window colour span, all moved every frame; the
|           sprite table goes to video RAM through sprite DMA and a palette
|           block through DMA channel 0 once a frame; layer 2 is scrolled anew
|           on every line from the line interrupt (level 4), layer 0 from a
|           line request in mid-frame (level 5)
|   timer   the I/O timer (level 3), about 546 times a second
|   sound   the 65C02 program of sound.s, started through the run line, asked
|           once a frame through the host interrupt; it answers with host
|           attention (level 6) and keeps all 16 channels playing
| Counters in work RAM from 0xFF0000 show that every source stays alive.

        .equ    VIDEO, 0xF00000
        .equ    PALETTE, 0xF00200
        .equ    VRAM, 0xF40000
        .equ    SOUND, 0xE80000
        .equ    HOST_IRQ, 0xE9000A
        .equ    INT_ENABLE, 0xE90010
        .equ    TIMER_CONTROL, 0xE90014
        .equ    TIMER_RELOAD, 0xE90016
        .equ    SYSTEM_CONTROL, 0xE9001C
        .equ    DMA0, 0xE90020

        .equ    WORK, 0xFF0000
        .equ    FRAMES, WORK+0x00       | vertical blanks (long)
        .equ    LINES, WORK+0x04        | line interrupts (long)
        .equ    TIMERS, WORK+0x08       | I/O timer interrupts (long)
        .equ    ANSWERS, WORK+0x0C      | host attentions of the 65C02 (long)
        .equ    REQUESTS, WORK+0x10     | line requests (long)
        .equ    SPINS, WORK+0x14        | main-loop rounds spent waiting (long)
        .equ    READY, WORK+0x18        | set by the vertical blank (word)
        .equ    SUM, WORK+0x1C          | the main loop's running sum (long)
        .equ    SPRITES, WORK+0x1000    | sprite table: 64 entries of 4 words

        .text
        .long   0x00FFFFF0              | supervisor stack
        .long   entry
        .org    0x6C                    | autovectors of levels 3 to 7
        .long   io_timer
        .long   line_interrupt
        .long   line_request
        .long   sound_attention
        .long   vertical_blank

        .org    0x100
entry:
        move.w  #0x2700, sr
        lea     WORK, a0
        moveq   #7, d0
1:      clr.l   (a0)+
        dbra    d0, 1b

        lea     palette, a0
        lea     PALETTE, a1
        move.w  #255, d0
1:      move.w  (a0)+, (a1)+
        dbra    d0, 1b

| Patterns: 4-bit tiles 1-4 from byte 0x20 (tile 0 stays transparent), the
| 2-bit tile 64 at byte 0x400.
        lea     tiles, a0
        lea     VRAM+0x20, a1
        moveq   #31, d0
1:      move.l  (a0)+, (a1)+
        dbra    d0, 1b
        lea     VRAM+0x400, a1
        moveq   #7, d0
1:      move.w  (a0)+, (a1)+
        dbra    d0, 1b

| Layer 0 at byte 0x8000: bricks everywhere (tile 1, bank 1).
        lea     VRAM+0x8000, a0
        move.w  #1023, d0
1:      move.w  #0x1001, (a0)+
        dbra    d0, 1b
| Layer 1 at byte 0xA000: diamonds on a checkerboard (tile 2, bank 2).
        lea     VRAM+0xA000, a0
        moveq   #0, d1
1:      move.w  d1, d2
        move.w  d1, d3
        lsr.w   #5, d3
        add.w   d3, d2                  | column + row
        moveq   #0, d3
        btst    #0, d2
        bne.s   2f
        move.w  #0x2002, d3
2:      move.w  d3, (a0)+
        addq.w  #1, d1
        cmpi.w  #1024, d1
        bne.s   1b
| Layer 2 at byte 0xC800: a cross on every fourth cell of every fourth row
| (2-bit tile 64, bank 9).
        lea     VRAM+0xC800, a0
        moveq   #0, d1
1:      moveq   #0, d3
        move.w  d1, d2
        andi.w  #0x63, d2               | column and row both multiples of 4
        bne.s   2f
        move.w  #0x9040, d3
2:      move.w  d3, (a0)+
        addq.w  #1, d1
        cmpi.w  #1024, d1
        bne.s   1b
| Rotation/zoom map at byte 0xC000, 16 x 16: tile 3 on every other cell of
| every other row (bank 0: this layer's colour index includes the bank, so
| only bank 0 leaves pixel 0 transparent).
        lea     VRAM+0xC000, a0
        moveq   #0, d1
1:      moveq   #0, d3
        move.w  d1, d2
        andi.w  #0x11, d2
        bne.s   2f
        moveq   #3, d3
2:      move.w  d3, (a0)+
        addq.w  #1, d1
        cmpi.w  #256, d1
        bne.s   1b
| Tile map of the 2 x 2 sprites at byte 0xE400: tile 4 in banks 4-7.
        move.l  #0x40045004, VRAM+0xE400
        move.l  #0x60047004, VRAM+0xE404
| Window span table at byte 0xF000: columns 0 to 11, moved by the offset.
        move.w  #0, VRAM+0xF000
        move.w  #12, VRAM+0xF002

| Sound: the 65C02 program to 0x1000 of sound RAM, its vectors (NMI 0x1006,
| reset 0x1000, IRQ 0x1003, low byte first), then the run line.
        lea     sound_program, a0
        lea     SOUND+0x1000, a1
        move.w  #(sound_program_end - sound_program) / 2 - 1, d0
1:      move.w  (a0)+, (a1)+
        dbra    d0, 1b
        lea     SOUND+0xFFFA, a1
        move.b  #0x06, (a1)+
        move.b  #0x10, (a1)+
        move.b  #0x00, (a1)+
        move.b  #0x10, (a1)+
        move.b  #0x03, (a1)+
        move.b  #0x10, (a1)+
        move.w  #0x000B, SYSTEM_CONTROL | run line up, both overlays stay off

| Video registers.
        move.w  #0x0001, VIDEO+0x1F0    | depth mode 1: layers 0 and 1 at 4 bits
        move.w  #0xE420, VIDEO+0x100    | layer 0: level 7, 32 x 32, wrap
        move.w  #0x2000, VIDEO+0x108
        move.w  #0xA420, VIDEO+0x120    | layer 1: level 5
        move.w  #0x2800, VIDEO+0x128
        move.w  #0x8460, VIDEO+0x140    | layer 2: level 4, colour addition
        move.w  #0x3200, VIDEO+0x148
        move.w  #0xC222, VIDEO+0x180    | rotation/zoom: level 6, 4 bits, 16 x 16, wrap
        move.w  #0x3000, VIDEO+0x194
        move.w  #0x6021, VIDEO+0x1D0    | window span: level 3, colour 0x21
        move.w  #0x3C00, VIDEO+0x1D2
        move.w  #0x3800, VIDEO+0x20     | sprite table at byte 0xE000
        move.w  #63, VIDEO+0x22         | 64 sprites, 4 bits
        move.w  #0, VIDEO+0x26
        bsr     compute_sprites
        move.w  #0x01EE, VIDEO+0x08     | timing set B (320 x 240), every element on
        move.w  #0x8078, VIDEO+0x0A     | line request at line 120

| I/O timer: control 0xA201, reload 15: 16 x 1,024 periods of 8,948,862 Hz.
        move.w  #15, TIMER_RELOAD
        move.w  #0xA201, TIMER_CONTROL
        move.b  #0x90, INT_ENABLE       | line interrupt and vertical blank
        move.w  #0x2000, sr

| The main loop: the frame's work once the vertical blank says so, busy
| arithmetic while it waits.
main:
        tst.w   READY
        bne.s   2f
        addq.l  #1, SPINS
        move.l  SUM, d0
        rol.l   #3, d0
        add.l   SPINS, d0
        move.l  d0, SUM
        bra.s   main
2:      clr.w   READY
        bsr     compute_sprites
        bra.s   main

| The sprite table for the next frame, in work RAM: sprite i moves on a
| Lissajous path, x = 152 + sin(frame + 4i) / 2, y = 112 + sin(frame + 7i + 16) / 2
| (sin as 8.8), with the attribute bits of its template.
compute_sprites:
        movem.l d0-d5/a0-a2, -(sp)
        lea     SPRITES, a0
        lea     sprite_templates, a1
        lea     sine, a2
        move.w  FRAMES+2, d4
        moveq   #0, d5
1:      move.w  d5, d0
        lsl.w   #2, d0
        add.w   d4, d0
        andi.w  #63, d0
        add.w   d0, d0
        move.w  (a2,d0.w), d1
        asr.w   #1, d1
        addi.w  #152, d1
        andi.w  #0x1FF, d1
        move.w  d5, d0
        mulu    #7, d0
        add.w   d4, d0
        addi.w  #16, d0
        andi.w  #63, d0
        add.w   d0, d0
        move.w  (a2,d0.w), d2
        asr.w   #1, d2
        addi.w  #112, d2
        andi.w  #0x1FF, d2
        or.w    (a1)+, d2
        move.w  d2, (a0)+               | word 0: y
        move.w  (a1)+, (a0)+            | word 1
        or.w    (a1)+, d1
        move.w  d1, (a0)+               | word 2: x
        move.w  (a1)+, (a0)+            | word 3
        addq.w  #1, d5
        cmpi.w  #64, d5
        bne.s   1b
        movem.l (sp)+, d0-d5/a0-a2
        rts

io_timer:
        addq.l  #1, TIMERS
        rte

| Every line: layer 2 sways by up to 8 pixels.
line_interrupt:
        movem.l d0/a0, -(sp)
        addq.l  #1, LINES
        move.w  VIDEO+0x02, d0          | the current line
        add.w   FRAMES+2, d0
        andi.w  #63, d0
        add.w   d0, d0
        lea     sine, a0
        move.w  (a0,d0.w), d0
        asr.w   #5, d0
        move.w  d0, VIDEO+0x144
        movem.l (sp)+, d0/a0
        rte

| Line 120: the lower part of layer 0 jumps by 64 lines; armed again for the
| next frame.
line_request:
        addq.l  #1, REQUESTS
        addi.w  #64, VIDEO+0x106
        move.w  #0x8078, VIDEO+0x0A
        rte

sound_attention:
        addq.l  #1, ANSWERS
        rte

| The frame's register work: scrolling, rotation/zoom, the window span, both
| DMA transfers, and the question to the sound processor.
vertical_blank:
        movem.l d0-d4/a0, -(sp)
        tst.w   VIDEO                   | status read
        addq.l  #1, FRAMES
        move.w  FRAMES+2, d0

        move.w  d0, VIDEO+0x104         | layer 0: right 1, down 1/2
        move.w  d0, d1
        lsr.w   #1, d1
        move.w  d1, VIDEO+0x106
        move.w  d0, d1                  | layer 1: left 2, down 1
        add.w   d1, d1
        neg.w   d1
        move.w  d1, VIDEO+0x124
        move.w  d0, VIDEO+0x126
        move.w  d0, d1                  | layer 2: up 1
        neg.w   d1
        move.w  d1, VIDEO+0x146
        move.w  d0, d1                  | window span: right 2, within 256
        add.w   d1, d1
        andi.w  #0xFF, d1
        move.w  d1, VIDEO+0x1D4

| Rotation by the frame number (64 steps a turn) and a zoom of 7/8 to
| 11/8; the map point (64, 64), drifting right, stays at the centre (160, 120).
        lea     sine, a0
        move.w  d0, d1
        andi.w  #63, d1
        add.w   d1, d1
        move.w  (a0,d1.w), d2           | sin
        move.w  d0, d1
        addi.w  #16, d1
        andi.w  #63, d1
        add.w   d1, d1
        move.w  (a0,d1.w), d3           | cos
        move.w  d0, d1
        lsr.w   #1, d1
        andi.w  #63, d1
        add.w   d1, d1
        move.w  (a0,d1.w), d1
        asr.w   #2, d1
        addi.w  #288, d1                | zoom
        muls    d1, d2
        asr.l   #8, d2
        muls    d1, d3
        asr.l   #8, d3
        move.w  d3, VIDEO+0x18C         | x per x: cos
        move.w  d2, d1
        neg.w   d1
        move.w  d1, VIDEO+0x18E         | x per line: -sin
        move.w  d2, VIDEO+0x190         | y per x: sin
        move.w  d3, VIDEO+0x192         | y per line: cos
        move.w  d3, d4                  | start x = 64.0 + frame / 8 - 160 cos + 120 sin
        muls    #-160, d4
        move.w  d2, d1
        muls    #120, d1
        add.l   d1, d4
        addi.l  #0x4000, d4
        moveq   #0, d1
        move.w  d0, d1
        lsl.l   #5, d1
        add.l   d1, d4
        swap    d4
        move.w  d4, VIDEO+0x184
        swap    d4
        move.w  d4, VIDEO+0x186
        move.w  d2, d4                  | start y = 64.0 - 160 sin - 120 cos
        muls    #-160, d4
        move.w  d3, d1
        muls    #-120, d1
        add.l   d1, d4
        addi.l  #0x4000, d4
        swap    d4
        move.w  d4, VIDEO+0x188
        swap    d4
        move.w  d4, VIDEO+0x18A

| Sprite DMA: the table from work RAM to video RAM byte 0xE000.
        move.w  #255, VIDEO+0x10
        move.w  #0x0000, VIDEO+0x12
        move.w  #0xE000, VIDEO+0x14
        move.w  #1, VIDEO+0x16
        move.w  #0x00FF, VIDEO+0x18
        move.w  #0x1000, VIDEO+0x1A
        move.w  #1, VIDEO+0x1C
        move.w  #0xA000, VIDEO+0x1E     | start, video RAM window

| DMA channel 0: 16 colours of the cycle table into palette bank 6.
        move.w  d0, d1
        andi.w  #15, d1
        add.w   d1, d1
        lea     cycle, a0
        adda.w  d1, a0
        move.l  a0, d1
        swap    d1
        move.w  d1, DMA0+0
        swap    d1
        move.w  d1, DMA0+2
        move.w  #0x00F0, DMA0+4
        move.w  #0x02C0, DMA0+6
        move.w  #15, DMA0+8
        move.w  #0x9000, DMA0+10        | start, word copy

        move.b  d0, SOUND+0x0300        | the sound processor's mailbox
        move.w  d0, HOST_IRQ            | and its host interrupt
        move.w  #1, READY
        movem.l (sp)+, d0-d4/a0
        rte

        .balign 2
| 4-bit tiles, rows of 8 pixels: 1 brick, 2 diamond, 3 two squares, 4 ball.
tiles:
        .long   0x33333333, 0x11121111, 0x11121111, 0x11121111
        .long   0x33333333, 0x21111111, 0x21111111, 0x21111111
        .long   0x00055000, 0x00566500, 0x05600650, 0x56000065
        .long   0x56000065, 0x05600650, 0x00566500, 0x00055000
        .long   0x77770000, 0x77770000, 0x77770000, 0x77770000
        .long   0x00008888, 0x00008888, 0x00008888, 0x00008888
        .long   0x00AAAA00, 0x0ABBBBA0, 0xABBCCBBA, 0xABCCCCBA
        .long   0xABCCCCBA, 0xABBCCBBA, 0x0ABBBBA0, 0x00AAAA00
| 2-bit tile 64: a cross.
        .word   0x0140, 0x0140, 0x0280, 0x5BE5, 0x5BE5, 0x0280, 0x0140, 0x0140

| sin(2 pi i / 64) x 256.
sine:
        .word   0, 25, 50, 74, 98, 121, 142, 162
        .word   181, 198, 213, 226, 237, 245, 251, 255
        .word   256, 255, 251, 245, 237, 226, 213, 198
        .word   181, 162, 142, 121, 98, 74, 50, 25
        .word   0, -25, -50, -74, -98, -121, -142, -162
        .word   -181, -198, -213, -226, -237, -245, -251, -255
        .word   -256, -255, -251, -245, -237, -226, -213, -198
        .word   -181, -162, -142, -121, -98, -74, -50, -25

| Sprite templates: words 0-3 with x and y left 0. 0-47 single balls in
| banks 4-7 at priorities 0-3; 48-55 2 x 2 maps, flipped four ways; 56-59
| single balls scaled to 16 x 16 (59 with mosaic); 60-63 half-transparent
| 2 x 2 maps.
sprite_templates:
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4000, 0x0000, 0x2800, 0x4004, 0x4000, 0x0000, 0x2A00, 0x5004
        .word   0x4000, 0x0000, 0x2C00, 0x6004, 0x4000, 0x0000, 0x2E00, 0x7004
        .word   0x4200, 0x0001, 0x2A00, 0x3900, 0x4200, 0x0801, 0x2A00, 0x3900
        .word   0x4200, 0x0401, 0x2A00, 0x3900, 0x4200, 0x0C01, 0x2A00, 0x3900
        .word   0x4200, 0x0001, 0x2A00, 0x3900, 0x4200, 0x0801, 0x2A00, 0x3900
        .word   0x4200, 0x0401, 0x2A00, 0x3900, 0x4200, 0x0C01, 0x2A00, 0x3900
        .word   0x2000, 0x0000, 0x1000, 0x5004, 0x2000, 0x0000, 0x1000, 0x5004
        .word   0x2000, 0x0000, 0x1000, 0x5004, 0x2000, 0x0008, 0x1000, 0x5004
        .word   0x4200, 0x0101, 0x2800, 0x3900, 0x4200, 0x0101, 0x2800, 0x3900
        .word   0x4200, 0x0101, 0x2800, 0x3900, 0x4200, 0x0101, 0x2800, 0x3900

| The palette: the colours the tiles and sprites use, a ramp elsewhere.
palette:
        .word   0x2042, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x6094
        .word   0x7304, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x10D6, 0x086C, 0x4A52, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x03FF, 0x28CE, 0x3D35, 0x519C, 0x1B04, 0x33EA, 0x0EB1
        .word   0x2318, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x6094
        .word   0x7304, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x014A, 0x0294, 0x03FF, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x294A, 0x5294, 0x7FFF, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x00AA, 0x0154, 0x021F, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x188A, 0x3514, 0x519F, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x7FFF, 0x7E08, 0x211F, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9
        .word   0x0000, 0x1467, 0x28CE, 0x3D35, 0x519C, 0x65E3, 0x7A4A, 0x0EB1
        .word   0x2318, 0x377F, 0x4BC6, 0x5C2D, 0x7094, 0x04FB, 0x1942, 0x2DA9
        .word   0x4210, 0x5677, 0x6ADE, 0x7F25, 0x138C, 0x27F3, 0x385A, 0x4CA1
        .word   0x6108, 0x756F, 0x09D6, 0x1E3D, 0x3284, 0x46EB, 0x5B52, 0x6FB9

| Colour cycle of palette bank 6, twice, so that any 16 in a row can be copied.
cycle:
        .word   0x7FCF, 0x7794, 0x6F39, 0x669C, 0x5DFD, 0x553C, 0x4C99, 0x4434
        .word   0x3C0F, 0x3429, 0x2C84, 0x2521, 0x1DC0, 0x1681, 0x0F24, 0x0789
        .word   0x7FCF, 0x7794, 0x6F39, 0x669C, 0x5DFD, 0x553C, 0x4C99, 0x4434
        .word   0x3C0F, 0x3429, 0x2C84, 0x2521, 0x1DC0, 0x1681, 0x0F24, 0x0789

| The 65C02 program (sound.s).
sound_program:
        .incbin "busy_sound.bin"
        .balign 2
sound_program_end:
