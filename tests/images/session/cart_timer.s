| A cartridge that programs the I/O timer (1,024-clock units, reload 0)
| and waits.

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x100
entry:
        move.w  #0xA201, 0xE90014
idle:
        bra.s   idle
