| A cartridge that enables the line interrupt (level 4) and the vertical
| blank interrupt (level 7) and counts them: D1 line interrupts, D2
| vertical blanks.

        .equ    INTERRUPT_ENABLE, 0xE90010

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x70                    | autovectors of levels 4 to 7
        .long   line_interrupt
        .long   unexpected
        .long   unexpected
        .long   vertical_blank

        .org    0x100
entry:
        moveq   #0, d1
        moveq   #0, d2
        move.b  #0x90, INTERRUPT_ENABLE
        move.w  #0x2000, sr             | supervisor, interrupt mask 0
idle:
        bra.s   idle

line_interrupt:
        addq.l  #1, d1
        rte

vertical_blank:
        addq.l  #1, d2
        rte

unexpected:
        addq.l  #1, d3
        rte
