| Sound-RAM exchange cartridge: the 68000 and the 65C02 (exchange6502.s)
| keep reading each other's writes to sound RAM, byte and word both ways.
| The 68000 folds the 65C02's counter and sum into its own value, answers
| with it, logs it in work RAM from 0xFF0000 and shows it as the backdrop
| colour; a stored UM6618 register written first draws the lines the beam
| has passed with the colour before, so the picture keeps the value line by
| line. Interrupts stay off on both sides.

        .equ    VIDEO, 0xF00000
        .equ    PALETTE, 0xF00200
        .equ    SOUND, 0xE80000
        .equ    COUNT, SOUND+0x0300
        .equ    SUM, SOUND+0x0302
        .equ    ANSWER, SOUND+0x0304
        .equ    ANSWER_W, SOUND+0x0306
        .equ    LOG, 0xFF0000           | ring of 4,096 words

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x100
entry:
        move.w  #0x2700, sr
        bsr     start_sound
| Layer 0 over the empty video RAM: transparent everywhere, so the backdrop
| colour shows.
        move.w  #0xE420, VIDEO+0x100
        move.w  #0x0080, VIDEO+0x08

        moveq   #0, d1
        lea     LOG, a0
loop:
        move.b  COUNT, d0
        add.b   d0, d1
        move.w  SUM, d2
        add.w   d2, d1
        move.b  d1, ANSWER
        ror.w   #3, d1
        move.w  d1, ANSWER_W
        move.w  d1, VIDEO+0x24
        move.w  d1, PALETTE
        move.w  d1, (a0)+
        cmpa.l  #LOG+0x2000, a0
        bne.s   loop
        lea     LOG, a0
        bra.s   loop

        .include "start_sound.inc"

program:
        .incbin "exchange_sound.bin"
program_end:
