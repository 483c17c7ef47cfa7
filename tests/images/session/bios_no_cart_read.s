| A BIOS that reads the cartridge space at once; without a cartridge the
| byte read at 0x001000 faults.

        .text
        .long   0x00FFFFF0
        .long   start

        .org    0x100
start:
        move.b  0x001000, d0
        bra.s   start
