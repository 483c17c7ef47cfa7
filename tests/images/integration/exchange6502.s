; Sound-RAM exchange, the 65C02's side (loaded at $1000): keeps a counter
; at $0300 and a sum at $0302 for the 68000 to read, folds the 68000's
; answers at $0304 and $0306 into the sum, logs each result in a ring at
; $2000 and plays it as the pitch of channel 0.
        .setcpu "65SC02"

COUNT    = $0300
SUM      = $0302                ; two bytes
ANSWER   = $0304                ; the 68000's byte
ANSWER_W = $0306                ; the 68000's word
LOG      = $2000                ; 256 bytes

        .segment "ZEROPAGE"
logpos: .res 1

        .include "channels.inc"
configured:
loop:   inc COUNT
        lda ANSWER
        clc
        adc SUM
        sta SUM
        lda ANSWER_W
        adc SUM+1
        sta SUM+1
        eor ANSWER_W+1
        ldx logpos
        sta LOG,x
        inc logpos
        ldx #$20
        stx UM_INDEX
        sta UM_DATA             ; channel 0's pitch, low byte
        bra loop

; UM6619 register writes: register, value. Channel 0: pitch $04xx, a
; 64-byte looping square wave at $8000, full volume on the left, key on.
writes:
        .byte $20, $00, $30, $04, $50, $00, $60, $02, $70, $00, $E0, $F0, $17, $10
        .byte 0
