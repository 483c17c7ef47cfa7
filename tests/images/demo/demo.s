| Zorv demo cartridge: a small playable scene, the cartridge a new user
| starts with and the fixture of the end-to-end input, save and recording
| tests.
|
| The scene: a sky with clouds and snowy mountains that drift slowly, green
| hills, and grass and earth that scroll faster (the ground scrolls faster
| still from line 192 on, set by a line request in mid-frame); four coins
| float by; each player moves a ball; the text layer in front shows both
| pad words in hexadecimal with a lamp per button, the score and the number
| of boots.
|
| Controls, the same on both pads:
|   up, down, left, right   move the player's ball, 2 pixels a frame
|   A                       score + 1 (each new press) and the coin sound
|   B, C, X, Y, Z           a sound each
|   Start with Select held  score back to 0
| Player 1's sounds play on the left, player 2's on the right.
|
| Pads: the 65C02 program (sound.s) reads both pads through the controller
| port at every vertical blank, posts the two words in sound RAM and raises
| host attention; the level-6 handler here copies them to work RAM, and the
| frame's work follows at once, inside the vertical blank: the pad words to
| the SRAM, what the last frame decided to the chip, the text layer and the
| SRAM, then the game itself on the new pad words.
|
| Work RAM, 0xFC0000 + offset, every word big-endian:
|   0x0000  frames: vertical blanks since the boot
|   0x0002  player 1's pad word as last posted by the sound processor
|   0x0004  player 2's pad word
|   0x0006  player 1's pad word the game last acted on
|   0x0008  player 2's pad word the game last acted on
|   0x000A  byte: new pad words have arrived
|   0x0010  SCORE: + 1 for each new press of A on either pad; cleared by
|           Start with Select held on the same pad; the only copy of the
|           score, read and written back by the game every frame, copied to
|           the SRAM every frame
|   0x0012  boots: this boot's number, from the SRAM
|   0x0014  coin drift, 0-351
|   0x0020  player 1: x, y, horizontal flip (0 or 0x0800)
|   0x0028  player 2: x, y, horizontal flip
|   0x0100  256 bytes used while the background maps are built
| The stack grows down from 0xFFFFF0.
|
| Battery-backed SRAM, byte offsets (the same offsets in the .sav file),
| every word big-endian:
|   0x0000  "ZDM1": the layout is in use (written at the first boot)
|   0x0004  score, copied from work RAM in every frame
|   0x0006  player 1's pad word, written in every frame
|   0x0008  player 2's pad word, written in every frame
|   0x000A  boots: + 1 at every cold boot
| The rest of the SRAM is left as it is. At a boot the score comes back from
| the SRAM, so it survives a restart and a save and load.
|
| tests/images/demo/DemoLayout.h holds these offsets for the tests.

        .equ    VIDEO, 0xF00000
        .equ    PALETTE, 0xF00200
        .equ    VRAM, 0xF40000
        .equ    SOUND, 0xE80000
        .equ    HOST_IRQ, 0xE9000A
        .equ    INT_ENABLE, 0xE90010
        .equ    SYSTEM_CONTROL, 0xE9001C
        .equ    SRAM, 0xEC0001          | SRAM byte n at SRAM + 2n (movep)
        .equ    WORK, 0xFC0000

| Work RAM.
        .equ    FRAMES, WORK+0x00
        .equ    PAD1, WORK+0x02
        .equ    PAD2, WORK+0x04
        .equ    HELD1, WORK+0x06
        .equ    HELD2, WORK+0x08
        .equ    FRESH, WORK+0x0A
        .equ    SCORE, WORK+0x10
        .equ    BOOTS, WORK+0x12
        .equ    DRIFT, WORK+0x14
        .equ    PLAYER1, WORK+0x20
        .equ    PLAYER2, WORK+0x28
        .equ    CHARACTERS, WORK+0x100  | 128 map entries while the maps are built

| SRAM.
        .equ    SAVE_MAGIC, 0
        .equ    SAVE_SCORE, 4
        .equ    SAVE_PAD1, 6
        .equ    SAVE_PAD2, 8
        .equ    SAVE_BOOTS, 10
        .equ    MAGIC, 0x5A444D31       | "ZDM1"

| Sound RAM, shared with the 65C02 program.
        .equ    REQUESTS, SOUND+0x0300  | sounds asked for, player 1 then player 2
        .equ    PAD_WORDS, SOUND+0x0312 | the pad words the 65C02 posts

| Video RAM.
        .equ    TILES, VRAM+0x0000      | 4-bit tiles of layers 0 and 1 and the sprites
        .equ    GLYPHS, VRAM+0x4000     | 2-bit tiles of the text layer (tile 1,024 on)
        .equ    MAP0, VRAM+0x8000       | layer 0, 32 x 32
        .equ    MAP1, VRAM+0x8800       | layer 1, 32 x 32
        .equ    TEXT, VRAM+0xA000       | layer 2, 64 x 32
        .equ    SPRITE_TABLE, VRAM+0xE000
        .equ    SPRITE_MAPS, VRAM+0xE400

| Tiles (art.inc).
        .equ    BALL, 21                | 2 x 2: top left, top right, bottom left, bottom right
        .equ    COIN, 25                | four steps of the spin

| Text colours: palette banks in the map entries of layer 2.
        .equ    WHITE, 0x8000
        .equ    YELLOW, 0x9000
        .equ    GREY, 0xA000
        .equ    ORANGE, 0xB000

        .equ    SPRITES, 6              | four coins and two players
        .equ    SPLIT_LINE, 191         | the ground scrolls faster below this line
        .equ    SPEED, 2
        .equ    MIN_X, 0
        .equ    MAX_X, 304
        .equ    MIN_Y, 56
        .equ    MAX_Y, 200

| A text cell of layer 2.
        .equ    ROW, 128                | bytes per row of 64 cells

        .text
        .long   0x00FFFFF0              | supervisor stack
        .long   entry
        .rept   23                      | vectors 2-24: errors and the spurious interrupt
        .long   halt
        .endr
        .long   ignore, ignore          | levels 1 and 2
        .long   ignore, ignore          | levels 3 and 4: never enabled
        .long   line_request            | level 5
        .long   pads_posted             | level 6
        .long   vertical_blank          | level 7
        .rept   32                      | traps and the rest
        .long   halt
        .endr

entry:
        move.w  #0x2700, sr
        movea.l #0x00FFFFF0, sp
        lea     WORK, a0
        moveq   #63, d0
1:      clr.l   (a0)+
        dbra    d0, 1b
        moveq   #-1, d0
        move.l  d0, PAD1                | both pads released
        move.l  d0, HELD1
        move.l  #(96 << 16) + 128, PLAYER1
        move.l  #(208 << 16) + 128, PLAYER2
        bsr     load_save
        bsr     setup_video
        bsr     start_sound
        move.b  #0x80, INT_ENABLE       | vertical blank: level 7 here, NMI there
        move.w  #0x2000, sr

| The frame's work, once the sound processor has posted the pad words.
main:   tst.b   FRESH
        beq.s   main
        clr.b   FRESH
        bsr     take_pads
        bsr     commit
        bsr     play
        bra.s   main

| Score and boots from the SRAM; a fresh SRAM gets the layout first.
load_save:
        lea     SRAM, a0
        movep.l 2*SAVE_MAGIC(a0), d0
        cmpi.l  #MAGIC, d0
        beq.s   1f
        move.l  #MAGIC, d0
        movep.l d0, 2*SAVE_MAGIC(a0)
        moveq   #0, d0
        movep.w d0, 2*SAVE_SCORE(a0)
        movep.w d0, 2*SAVE_BOOTS(a0)
        moveq   #-1, d0
        movep.l d0, 2*SAVE_PAD1(a0)     | both pad words
1:      movep.w 2*SAVE_SCORE(a0), d0
        move.w  d0, SCORE
        movep.w 2*SAVE_BOOTS(a0), d0
        addq.w  #1, d0
        move.w  d0, BOOTS
        movep.w d0, 2*SAVE_BOOTS(a0)
        rts

setup_video:
        lea     palette, a0
        lea     PALETTE, a1
        move.w  #(palette_end - palette) / 2 - 1, d0
1:      move.w  (a0)+, (a1)+
        dbra    d0, 1b
        lea     tiles, a0
        lea     TILES, a1
        move.w  #(tiles_end - tiles) / 4 - 1, d0
1:      move.l  (a0)+, (a1)+
        dbra    d0, 1b
        bsr     expand_font
        lea     layer0_rows, a0
        lea     MAP0, a1
        lea     layer0_tiles, a2
        bsr     build_map
        lea     layer1_rows, a0
        lea     MAP1, a1
        lea     layer1_tiles, a2
        bsr     build_map
        lea     TEXT, a0
        move.w  #64 * 32 / 2 - 1, d0
1:      clr.l   (a0)+
        dbra    d0, 1b
        lea     texts, a2
        bsr     print_texts
| The players' 2 x 2 tile maps: player 1 in palette bank 4, player 2 in 5.
        lea     SPRITE_MAPS, a0
        move.l  #((0x4000 + BALL) << 16) + 0x4000 + BALL + 1, (a0)+
        move.l  #((0x4000 + BALL + 2) << 16) + 0x4000 + BALL + 3, (a0)+
        move.l  #((0x5000 + BALL) << 16) + 0x5000 + BALL + 1, (a0)+
        move.l  #((0x5000 + BALL + 2) << 16) + 0x5000 + BALL + 3, (a0)+

        move.w  #0x0001, VIDEO+0x1F0    | layers 0 and 1 at 4 bits a pixel
        move.w  #0xE420, VIDEO+0x100    | layer 0: level 7 (furthest back), 32 x 32, wrap
        move.w  #(MAP0 - VRAM) / 4, VIDEO+0x108
        move.w  #0xC420, VIDEO+0x120    | layer 1: level 6, 32 x 32, wrap
        move.w  #(MAP1 - VRAM) / 4, VIDEO+0x128
        move.w  #0x2600, VIDEO+0x140    | layer 2: level 1 (before the sprites), 64 x 32
        move.w  #(TEXT - VRAM) / 4, VIDEO+0x148
        move.w  #0x1000, VIDEO+0x14A    | its tiles from 1,024 on
        move.w  #(SPRITE_TABLE - VRAM) / 4, VIDEO+0x20
        move.w  #SPRITES - 1, VIDEO+0x22
        move.w  #0, VIDEO+0x26          | 4-bit sprites
        bsr     commit
        move.w  #0x01E8, VIDEO+0x08     | 320 x 240, layers 0-2 and the sprites on
        rts

| Each 1-bit glyph row becomes a 2-bit row: 1 where the glyph is, 2 for its
| shadow (right, below, and below right of it), 0 elsewhere.
expand_font:
        lea     font, a0
        lea     GLYPHS, a1
        moveq   #63, d7
1:      moveq   #0, d3                  | the row above
        moveq   #7, d6
2:      move.b  (a0)+, d0
        move.b  d0, d1
        lsr.b   #1, d1
        or.b    d3, d1
        lsr.b   #1, d3
        or.b    d3, d1
        move.b  d0, d3
        moveq   #0, d4
        moveq   #7, d5
3:      lsl.w   #2, d4
        add.b   d1, d1                  | shadow bit
        scs     d2
        add.b   d0, d0                  | glyph bit
        bcs.s   4f
        tst.b   d2
        beq.s   5f
        addq.w  #2, d4
        bra.s   5f
4:      addq.w  #1, d4
5:      dbra    d5, 3b
        move.w  d4, (a1)+
        dbra    d6, 2b
        dbra    d7, 1b
        rts

| A 32 x 32 map from 1,024 characters (a0) through a table of (character,
| entry) words (a2) into video RAM (a1), by way of an entry for every
| character in work RAM.
build_map:
        lea     CHARACTERS, a3
        moveq   #127, d0
1:      clr.w   (a3)+
        dbra    d0, 1b
        lea     CHARACTERS, a3
1:      move.w  (a2)+, d0
        beq.s   2f
        add.w   d0, d0
        move.w  (a2)+, 0(a3,d0.w)
        bra.s   1b
2:      move.w  #32 * 32 - 1, d7
        moveq   #0, d0
3:      move.b  (a0)+, d0
        andi.b  #0x7F, d0
        add.w   d0, d0
        move.w  0(a3,d0.w), (a1)+
        dbra    d7, 3b
        rts

| The fixed texts (a2): cell, colour, characters ending with 0; a cell of
| 0xFFFF ends the list.
print_texts:
        move.w  (a2)+, d0
        bmi.s   9f
        move.w  (a2)+, d1
        lea     TEXT, a1
        add.w   d0, d0
        adda.w  d0, a1
1:      moveq   #0, d2
        move.b  (a2)+, d2
        beq.s   2f
        subi.w  #0x20, d2
        andi.w  #0x3F, d2
        or.w    d1, d2
        move.w  d2, (a1)+
        bra.s   1b
2:      move.l  a2, d0                  | on to the next word
        addq.l  #1, d0
        andi.w  #0xFFFE, d0
        movea.l d0, a2
        bra.s   print_texts
9:      rts

| The 65C02 program to 0x1000 of sound RAM, its vectors (NMI 0x1006, reset
| 0x1000, IRQ 0x1003, low byte first), then the run line.
start_sound:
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
        clr.w   REQUESTS
        move.w  #0x000B, SYSTEM_CONTROL | run line up, both overlays stay off
        rts

| What the last frame's play decided goes to the chip, the text layer and
| the SRAM, early in the vertical blank. Keeps d6 and d7.
commit:
        movem.l d6-d7, -(sp)
        move.w  FRAMES, d0
        move.w  d0, d1
        lsr.w   #2, d1
        move.w  d1, VIDEO+0x104         | layer 0: a pixel every fourth frame
        move.w  d0, VIDEO+0x124         | layer 1 down to the grass: a pixel a frame
        move.w  #0x8000 + SPLIT_LINE, VIDEO+0x0A
        bsr     write_sprites
        move.w  HELD1, d0
        lea     TEXT + 3 * ROW, a1
        bsr     print_pad
        move.w  HELD2, d0
        lea     TEXT + 4 * ROW, a1
        bsr     print_pad
        move.w  SCORE, d0
        lea     TEXT + 6 * ROW + 2 * 12, a1
        bsr     print_decimal
        move.w  BOOTS, d0
        lea     TEXT + 6 * ROW + 2 * 36, a1
        bsr     print_decimal
        lea     SRAM, a0
        move.w  SCORE, d0
        movep.w d0, 2*SAVE_SCORE(a0)
        movem.l (sp)+, d6-d7
        rts

| The sprite table: the coins, player 2, then player 1 (a later entry is
| drawn in front).
write_sprites:
        lea     SPRITE_TABLE, a0
        lea     coins, a1
        lea     sine, a2
        moveq   #3, d7
1:      move.w  (a1)+, d0               | x = (base - drift) mod 352 - 16
        sub.w   DRIFT, d0
        bpl.s   2f
        addi.w  #352, d0
2:      subi.w  #16, d0
        andi.w  #0x1FF, d0
        move.w  (a1)+, d2               | y = base + sin(2 x frames + phase) / 16
        move.w  FRAMES, d1
        add.w   d1, d1
        add.w   (a1)+, d1
        andi.w  #63, d1
        add.w   d1, d1
        move.w  0(a2,d1.w), d1
        asr.w   #4, d1
        add.w   d2, d1
        andi.w  #0x1FF, d1
        ori.w   #0x4000, d1             | one tile high, unscaled
        move.w  d1, (a0)+
        clr.w   (a0)+                   | one tile wide
        ori.w   #0x2E00, d0             | unscaled, priority 3
        move.w  d0, (a0)+
        move.w  FRAMES, d1              | the spin: a step every fourth frame
        lsr.w   #2, d1
        add.w   d7, d1
        andi.w  #7, d1
        add.w   d1, d1
        lea     spin, a3
        move.w  0(a3,d1.w), (a0)+       | the tile itself
        dbra    d7, 1b
        lea     PLAYER2, a1
        move.w  #(SPRITE_MAPS - VRAM + 8) / 4, d3
        bsr.s   player_sprite
        lea     PLAYER1, a1
        move.w  #(SPRITE_MAPS - VRAM) / 4, d3
| A 2 x 2 ball: a1 the player, d3 its tile map.
player_sprite:
        move.w  2(a1), d0
        andi.w  #0x1FF, d0
        ori.w   #0x4200, d0             | two tiles high, unscaled
        move.w  d0, (a0)+
        move.w  4(a1), d0
        ori.w   #0x0001, d0             | two tiles wide, flipped to face left
        move.w  d0, (a0)+
        move.w  (a1), d0
        andi.w  #0x1FF, d0
        ori.w   #0x2E00, d0             | unscaled, priority 3
        move.w  d0, (a0)+
        move.w  d3, (a0)+
        rts

| Pad word d0 in the text row at a1: in hexadecimal from column 4, as lamps
| from column 10.
print_pad:
        movea.l a1, a4
        lea     2 * 4(a4), a1
        bsr.s   print_hex
        lea     2 * 10(a4), a1
        bra.s   print_buttons

| Four hexadecimal digits of d0 from the cell at a1 (d0 comes back whole).
print_hex:
        lea     hex_digits, a3
        moveq   #3, d2
1:      rol.w   #4, d0
        move.w  d0, d1
        andi.w  #15, d1
        move.b  0(a3,d1.w), d1
        subi.w  #0x20, d1
        ori.w   #WHITE, d1
        move.w  d1, (a1)+
        dbra    d2, 1b
        rts

| Five decimal digits of d0 ending before the cell at a1.
print_decimal:
        moveq   #0, d1
        move.w  d0, d1
        moveq   #4, d2
1:      divu    #10, d1
        swap    d1
        move.w  d1, d3
        addi.w  #WHITE + 0x10, d3       | the glyph of the digit
        move.w  d3, -(a1)
        clr.w   d1
        swap    d1
        dbra    d2, 1b
        rts

| A lamp for each button of pad word d0 in the row from a1: yellow while
| held, grey while released.
print_buttons:
        lea     buttons, a2
        moveq   #11, d7
1:      move.w  (a2)+, d1               | the button's bit
        move.w  (a2)+, d2               | its cell
        move.w  #YELLOW, d3
        and.w   d0, d1
        beq.s   2f
        move.w  #GREY, d3
2:      lea     0(a1,d2.w), a3
        moveq   #1, d4
3:      moveq   #0, d1
        move.b  (a2)+, d1
        subi.w  #0x20, d1
        or.w    d3, d1
        move.w  d1, (a3)+
        dbra    d4, 3b
        dbra    d7, 1b
        rts

| The pad words of this frame, into d6 and d7 and the SRAM.
take_pads:
        move.w  #0x2700, sr             | both words from one posting
        move.w  PAD1, d6
        move.w  PAD2, d7
        move.w  #0x2000, sr
        lea     SRAM, a0
        movep.w d6, 2*SAVE_PAD1(a0)
        movep.w d7, 2*SAVE_PAD2(a0)
        rts

| The game: score, sounds and movement from the pad words in d6 and d7.
play:
        move.w  HELD1, d0               | pressed now, released before
        move.w  d6, d1
        not.w   d1
        and.w   d1, d0
        move.w  d6, HELD1
        move.w  HELD2, d1
        move.w  d7, d2
        not.w   d2
        and.w   d2, d1
        move.w  d7, HELD2

        move.w  SCORE, d2
        btst    #15, d0                 | A
        beq.s   1f
        addq.w  #1, d2
1:      btst    #15, d1
        beq.s   1f
        addq.w  #1, d2
1:      btst    #13, d0                 | Start, with Select held
        beq.s   1f
        btst    #12, d6
        bne.s   1f
        moveq   #0, d2
1:      btst    #13, d1
        beq.s   1f
        btst    #12, d7
        bne.s   1f
        moveq   #0, d2
1:      move.w  d2, SCORE

        move.w  d0, d2
        bsr.s   sound_bits
        move.b  d3, d5                  | player 1's
        move.w  d1, d2
        bsr.s   sound_bits              | player 2's
        move.b  d5, d4
        or.b    d3, d4
        beq.s   1f
        move.b  d5, REQUESTS
        move.b  d3, REQUESTS+1
        move.w  d4, HOST_IRQ            | the sound processor's host interrupt
1:
        lea     PLAYER1, a1
        move.w  d6, d0
        bsr.s   move_player
        lea     PLAYER2, a1
        move.w  d7, d0
        bsr.s   move_player

        move.w  DRIFT, d0
        addq.w  #1, d0
        cmpi.w  #352, d0
        bcs.s   1f
        moveq   #0, d0
1:      move.w  d0, DRIFT
        rts

| The sounds (bit n = sound n) of the newly pressed buttons in d2, into d3.
sound_bits:
        moveq   #0, d3
        lea     sound_buttons, a0
1:      move.w  (a0)+, d4
        beq.s   2f
        add.b   d3, d3
        and.w   d2, d4
        beq.s   1b
        addq.b  #1, d3
        bra.s   1b
2:      rts

| Moves the player at a1 by the directions held in pad word d0.
move_player:
        move.w  (a1), d1
        btst    #9, d0                  | left
        bne.s   1f
        subq.w  #SPEED, d1
        move.w  #0x0800, 4(a1)
1:      btst    #8, d0                  | right
        bne.s   1f
        addq.w  #SPEED, d1
        clr.w   4(a1)
1:      move.w  #MIN_X, d2
        move.w  #MAX_X, d3
        bsr.s   clamp
        move.w  d1, (a1)
        move.w  2(a1), d1
        btst    #11, d0                 | up
        bne.s   1f
        subq.w  #SPEED, d1
1:      btst    #10, d0                 | down
        bne.s   1f
        addq.w  #SPEED, d1
1:      move.w  #MIN_Y, d2
        move.w  #MAX_Y, d3
        bsr.s   clamp
        move.w  d1, 2(a1)
        rts

| d1 kept from d2 to d3.
clamp:  cmp.w   d2, d1
        bge.s   1f
        move.w  d2, d1
1:      cmp.w   d3, d1
        ble.s   2f
        move.w  d3, d1
2:      rts

vertical_blank:
        tst.w   VIDEO                   | status read
        addq.w  #1, FRAMES
        rte

| Host attention: the 65C02 has posted both pad words.
pads_posted:
        move.w  PAD_WORDS, PAD1
        move.w  PAD_WORDS+2, PAD2
        st      FRESH
        rte

| The ground from the grass down scrolls two pixels a frame.
line_request:
        move.l  d0, -(sp)
        move.w  FRAMES, d0
        add.w   d0, d0
        move.w  d0, VIDEO+0x124
        move.l  (sp)+, d0
        rte

ignore: rte

halt:   bra.s   halt

        .balign 2
hex_digits:
        .ascii  "0123456789ABCDEF"

| Sounds 5 to 0 by their buttons: Z, Y, X, C, B, A.
sound_buttons:
        .word   0x0010, 0x0020, 0x0040, 0x0080, 0x4000, 0x8000, 0

| The lamps: button bit, column in the row, two characters.
        .macro  lamp bit, column, characters
        .word   \bit, 2 * \column
        .ascii  "\characters"
        .endm
buttons:
        lamp    0x0800, 0, "^ "
        lamp    0x0400, 2, "\\ "
        lamp    0x0200, 4, "[ "
        lamp    0x0100, 6, "] "
        lamp    0x8000, 9, "A "
        lamp    0x4000, 11, "B "
        lamp    0x0080, 13, "C "
        lamp    0x0040, 15, "X "
        lamp    0x0020, 17, "Y "
        lamp    0x0010, 19, "Z "
        lamp    0x2000, 22, "ST"
        lamp    0x1000, 25, "SE"

| The fixed texts: cell (row x 64 + column), colour, characters.
        .macro  text row, column, colour, characters
        .word   \row * 64 + \column, \colour
        .asciz  "\characters"
        .balign 2
        .endm
texts:
        text    1, 10, ORANGE, "ZORV DEMO CARTRIDGE"
        text    3, 1, WHITE, "P1"
        text    4, 1, WHITE, "P2"
        text    6, 1, WHITE, "SCORE"
        text    6, 26, WHITE, "BOOT"
        text    26, 1, WHITE, "A: SCORE +1     B C X Y Z: SOUNDS"
        text    27, 1, WHITE, "PAD: MOVE       SELECT+START: SCORE 0"
        .word   0xFFFF

| Coins: base x, base y, phase of the bob.
coins:
        .word   40, 112, 0
        .word   128, 136, 16
        .word   216, 100, 32
        .word   304, 128, 48

| The coin's spin: four steps, then the same mirrored (palette bank 6).
spin:
        .word   0x6000 + COIN, 0x6000 + COIN + 1, 0x6000 + COIN + 2, 0x6000 + COIN + 3
        .word   0x6800 + COIN + 3, 0x6800 + COIN + 2, 0x6800 + COIN + 1, 0x6800 + COIN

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

        .include "art.inc"

| The 65C02 program (sound.s).
        .balign 2
sound_program:
        .incbin "demo_sound.bin"
        .balign 2
sound_program_end:
