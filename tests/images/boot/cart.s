| Minimal cartridge: valid reset vectors and an entry that loops for ever.

        .text
        .long   0x00FFFFF0              | supervisor stack
        .long   entry                   | entry point

        .org    0x100
entry:
        addq.l  #1, d0
        bra.s   entry
