| Sound integration cartridge: copies the 65C02 program of tone6502.s and
| its vectors into sound RAM with DMA channel 0 (byte copies), starts it
| through the run line and then waits in STOP for the sound processor's
| host attention (level 6), which it counts at 0xFF0000.

        .equ    SYSTEM_CONTROL, 0xE9001C
        .equ    DMA0, 0xE90020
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
        lea     program, a0
        movea.l #0xE81000, a1
        move.w  #program_end - program - 1, d0
        bsr.s   dma_copy
        lea     vectors, a0
        movea.l #0xE8FFFA, a1
        moveq   #5, d0
        bsr.s   dma_copy
        move.w  #0x000B, SYSTEM_CONTROL | run line up, both overlays stay off
        move.w  #0x2000, sr
wait:   stop    #0x2000
        bra.s   wait

attention:
        addq.l  #1, ATTENTIONS
        rte

| DMA channel 0: d0 + 1 bytes from a0 to a1.
dma_copy:
        move.l  a0, d1
        swap    d1
        move.w  d1, DMA0+0
        swap    d1
        move.w  d1, DMA0+2
        move.l  a1, d1
        swap    d1
        move.w  d1, DMA0+4
        swap    d1
        move.w  d1, DMA0+6
        move.w  d0, DMA0+8
        move.w  #0x8000, DMA0+10        | start, byte copy
        rts

| NMI and IRQ: the RTI at 0x1003; reset: 0x1000 (low byte first).
vectors:
        .byte   0x03, 0x10, 0x00, 0x10, 0x03, 0x10
program:
        .incbin "tone_sound.bin"
program_end:
