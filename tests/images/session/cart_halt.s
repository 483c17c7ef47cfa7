| A cartridge that points the supervisor stack at an odd address and then
| takes a trap: building the exception frame faults, and so does building
| the address-error frame, which halts the 68000.

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x100
entry:
        lea     0xFFFFF1, a7
        trap    #0
        bra.s   entry
