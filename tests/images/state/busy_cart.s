| The busy test cartridge: keeps every part of the console working at once
| so that saved states are taken from a machine in full flight. It starts
| the sound processor (whose program plays two channels and runs the UM6619
| timer), shows two scrolling tilemap layers and the window colour block,
| runs the I/O timer (level 3), the line interrupt (level 4), a line request
| at line 100 (level 5), host attention from the sound processor (level 6)
| and the vertical blank (level 7), copies to video RAM through both DMA
| channels, writes the SRAM, raises the sound processor's host interrupt,
| and holds the sound processor for one frame in every 64.
| Counters: D3 timer, D4 lines, D5 line requests, D6 host attentions,
| D7 vertical blanks.

        .equ    SOUND, 0xE80000
        .equ    HOST_IRQ, 0xE9000A
        .equ    INTERRUPT_ENABLE, 0xE90010
        .equ    TIMER_CONTROL, 0xE90014
        .equ    TIMER_RELOAD, 0xE90016
        .equ    SYSTEM_CONTROL, 0xE9001C
        .equ    DMA0, 0xE90020
        .equ    DMA1, 0xE90030
        .equ    SRAM, 0xEC0000
        .equ    VIDEO, 0xF00000
        .equ    PALETTE, 0xF00200
        .equ    VRAM, 0xF40000
        .equ    WORK, 0xFF0000

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x6C                    | autovectors of levels 3 to 7
        .long   timer
        .long   line
        .long   line_request
        .long   attention
        .long   vertical_blank

        .org    0x100
entry:
        moveq   #0, d3
        moveq   #0, d4
        moveq   #0, d5
        moveq   #0, d6
        moveq   #0, d7
        | sound processor vectors: NMI 0x0803, reset 0x0800, IRQ 0x0806
        lea     SOUND+0xFFFA, a0
        move.b  #0x03, (a0)+
        move.b  #0x08, (a0)+
        move.b  #0x00, (a0)+
        move.b  #0x08, (a0)+
        move.b  #0x06, (a0)+
        move.b  #0x08, (a0)+
        move.w  #0x000B, SYSTEM_CONTROL | overlays off, sound processor running
        | palette: a colour ramp
        lea     PALETTE, a0
        move.w  #255, d0
        moveq   #0, d1
1:      move.w  d1, (a0)+
        addi.w  #0x0421, d1
        dbra    d0, 1b
        | video RAM: 2 KiB of this cartridge through DMA channel 0 (word copy),
        | then 256 zero words through its fill mode
        lea     DMA0, a0
        move.w  #0x0000, (a0)           | source 0x000000
        move.w  #0x0000, 2(a0)
        move.w  #0x00F4, 4(a0)          | destination 0xF40000
        move.w  #0x0000, 6(a0)
        move.w  #1023, 8(a0)
        move.w  #0x9000, 10(a0)
        move.w  #0x00F4, 4(a0)
        move.w  #0x0800, 6(a0)
        move.w  #255, 8(a0)
        move.w  #0xA800, 10(a0)
        | layers 0 and 1 and the window colour block
        move.w  #0x0010, VIDEO+0x108    | layer 0 map base
        move.w  #0x0200, VIDEO+0x100
        move.w  #0x0020, VIDEO+0x128    | layer 1 map base
        move.w  #0x0400, VIDEO+0x120
        move.w  #0x1234, VIDEO+0x1D0
        move.w  #0x00C2, VIDEO+0x08
        move.w  #0x8064, VIDEO+0x0A     | line request at line 100
        | I/O timer: reload period of 4 x 1,024 clocks (level 3)
        move.w  #0x0003, TIMER_RELOAD
        move.w  #0xA201, TIMER_CONTROL
        move.w  #0x0098, INTERRUPT_ENABLE
        move.w  #0x2000, sr
        lea     SRAM+1, a2
        moveq   #0, d2
main:
        addq.l  #1, d2
        move.b  d2, (a2)                | SRAM on the odd byte lane
        addq.l  #2, a2
        cmpa.l  #SRAM+0x10000, a2
        bne.s   2f
        lea     SRAM+1, a2
2:      move.w  d2, d0
        andi.w  #0x0FFF, d0
        bne.s   3f
        move.w  d0, HOST_IRQ            | the sound processor's host interrupt
3:      lea     WORK, a0
        move.w  d2, d0
        andi.w  #0x00FF, d0
        add.w   d0, d0
        move.w  d2, (a0, d0.w)
        bra.s   main

timer:
        addq.l  #1, d3
        rte

line:
        addq.l  #1, d4
        move.l  d0, -(sp)
        move.w  d4, d0
        andi.w  #0x000F, d0
        bne.s   1f
        move.w  d4, VIDEO+0x104         | layer 0 scroll X, mid-frame
1:      move.l  (sp)+, d0
        rte

line_request:
        addq.l  #1, d5
        rte

attention:
        addq.l  #1, d6
        rte

vertical_blank:
        addq.l  #1, d7
        movem.l d0/a0, -(sp)
        tst.w   VIDEO                   | status read
        move.w  #0x8064, VIDEO+0x0A
        move.w  d7, VIDEO+0x126         | layer 1 scroll Y
        move.w  d7, d0
        andi.w  #0x3F, d0
        cmpi.w  #0x10, d0
        bne.s   2f
        move.w  #0x000A, SYSTEM_CONTROL | frame 16 of every 64: the sound processor held
2:      cmpi.w  #0x11, d0
        bne.s   3f
        move.w  #0x000B, SYSTEM_CONTROL | and started again from its reset program
3:      andi.w  #3, d0
        bne.s   1f
        | every fourth frame: 64 words of work RAM to video RAM through channel 1
        lea     DMA1, a0
        move.w  #0x00FF, (a0)
        move.w  #0x0000, 2(a0)
        move.w  #0x00F4, 4(a0)
        move.w  d7, d0
        andi.w  #0x0F00, d0
        move.w  d0, 6(a0)
        move.w  #63, 8(a0)
        move.w  #0x9000, 10(a0)
1:      movem.l (sp)+, d0/a0
        rte
