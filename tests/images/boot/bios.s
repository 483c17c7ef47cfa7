| Minimal console BIOS: starts in the low copy, continues in the high copy at
| 0xF80000, switches the low overlay off, reads the cartridge entry and then
| switches the high overlay off with a word store followed directly by
| JMP (A0), which the 68000 has already prefetched from the BIOS.

        .equ    HIGH_COPY, 0xF80000
        .equ    SYSTEM_CONTROL, 0xE9001C

        .text
vectors:
        .long   0x00FFFFF0              | supervisor stack at the top of work RAM
        .long   start                   | reset PC in the low copy

        .org    0x100
start:
        jmp     (HIGH_COPY + high_start).l

high_start:
        move.w  #0x0002, SYSTEM_CONTROL | low overlay off: 0x000000 is the cartridge now
        movea.l 0x000004, a0            | cartridge entry from its reset vector
        move.w  #0x000A, SYSTEM_CONTROL | high overlay off as well
        jmp     (a0)
