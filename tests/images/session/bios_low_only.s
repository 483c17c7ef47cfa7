| A BIOS that switches only the low overlay off before it jumps to the
| cartridge entry: the hand-over is never complete.

        .equ    HIGH_COPY, 0xF80000
        .equ    SYSTEM_CONTROL, 0xE9001C

        .text
        .long   0x00FFFFF0
        .long   start

        .org    0x100
start:
        jmp     (HIGH_COPY + high_start).l
high_start:
        move.w  #0x0002, SYSTEM_CONTROL
        movea.l 0x000004, a0
        jmp     (a0)
