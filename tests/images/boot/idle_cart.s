| Idle cartridge: the entry falls into a two-instruction loop of its own, so
| the loop never branches back to the entry (with the cold-boot watch on,
| such a branch clears work RAM, as boot_cart's loop does on every round).
| The whole-machine benchmark's idle workload.

        .text
        .long   0x00FFFFF0              | supervisor stack
        .long   entry                   | entry point

        .org    0x100
entry:
        moveq   #0, d0
idle:
        addq.l  #1, d0
        bra.s   idle
