| Sound integration cartridge: starts the 65C02 program of tone6502.s and
| then waits in STOP for the sound processor's host attention (level 6),
| which it counts at 0xFF0000.

        .equ    ATTENTIONS, 0xFF0000

        .text
        .long   0x00FFFFF0
        .long   entry
        .org    0x78                    | level 6 autovector
        .long   attention

        .org    0x100
entry:
        move.w  #0x2700, sr
        clr.l   ATTENTIONS
        bsr.s   start_sound
        move.w  #0x2000, sr
wait:   stop    #0x2000
        bra.s   wait

attention:
        addq.l  #1, ATTENTIONS
        rte

        .include "start_sound.inc"

program:
        .incbin "tone_sound.bin"
program_end:
