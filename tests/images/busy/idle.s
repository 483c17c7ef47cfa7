; An 8 KiB sound-processor BIOS image for the test BIOS set: an idle loop.
; Cartridges bring their own sound programs.
        .setcpu "65SC02"
        .segment "CODE"
idle:   jmp idle
