; Tone program of the sound integration test: square waves of 64 bytes on
; four channels, two on each side (left: 699 Hz loud and 1,398 Hz soft;
; right: 350 Hz loud and 699 Hz soft), then one host attention for the
; 68000, then an idle loop. Loaded at $1000.
        .setcpu "65SC02"

HOST     = $040A

        .include "channels.inc"
configured:
        lda #1
        sta HOST                ; host attention
idle:   bra idle

; UM6619 register writes: register, value.
writes:
        .byte $20, $00, $30, $04        ; pitch 1,024: one byte per native sample
        .byte $21, $00, $31, $02        ; 512
        .byte $22, $00, $32, $08        ; 2,048
        .byte $23, $00, $33, $04        ; 1,024
        .byte $50, $00, $51, $00, $52, $00, $53, $00    ; 64-byte samples, looping
        .byte $60, $02, $61, $02, $62, $02, $63, $02    ; all start at $8000
        .byte $70, $00, $71, $00, $72, $00, $73, $00
        .byte $E0, $F0, $E1, $0F, $E2, $40, $E3, $04    ; left loud, right loud, left soft, right soft
        .byte $17, $10, $17, $11, $17, $12, $17, $13    ; key on
        .byte 0
