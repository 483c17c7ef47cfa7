| A cartridge whose first instruction writes an unsupported DMA control
| word (0x0001): the bus refuses the word write at 0xE9002A.

        .text
        .long   0x00FFFFF0
        .long   entry

        .org    0x100
entry:
        move.w  #0x0001, 0xE9002A
        bra.s   entry
