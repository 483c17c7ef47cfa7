; Sound program of the demo cartridge. The 68000 copies it to $1000 of sound
; RAM and points the reset, IRQ and NMI vectors at the three entries below.
;
; NMI (every vertical blank): reads both pads through the serial controller
; port, posts the two pad words at PAD_WORDS and raises host attention, the
; 68000's level-6 interrupt, which takes them.
; IRQ (host interrupt from the 68000): plays the sounds asked for in
; REQUEST1 and REQUEST2.
;
; Six sounds, one channel each per player (player 1 on channels 0-5, player
; 2 on channels 8-13, panned to the left and to the right):
;   0 coin (A)   1 boop (B)   2 noise burst (C)
;   3 C5 (X)     4 E5 (Y)     5 G5 (Z)
; Each starts at full level, fades out through its envelope and then stops
; its channel.

        .setcpu "65SC02"

PAD1       = $0402
PAD2       = $0403
PAD_PORT   = $0407
HOST       = $040A
IRQ_MASK   = $0410
UM_INDEX   = $0420
UM_DATA    = $0422

REQUEST1   = $0300              ; sounds asked for player 1: bit n = sound n
REQUEST2   = $0301              ; and for player 2
PAD_COUNT  = $0310              ; pad readings so far (8 bits)
PAD_WORDS  = $0312              ; player 1's word (high byte first), player 2's at $0314

SQUARE     = $8000              ; 64-byte square wave
TRIANGLE   = $8040              ; 64-byte triangle wave
NOISE      = $8100              ; 256 bytes of noise

        .segment "ZEROPAGE"
bits:   .res 1
chan:   .res 1
seed:   .res 1
sound:  .res 1

        .segment "CODE"
        jmp reset
        jmp irq
        jmp nmi

reset:  sei
        cld
        ldx #$FF
        txs

; The three waves.
        ldx #0
@square:
        lda #$F0
        cpx #32
        bcc :+
        lda #$10
:       sta SQUARE,x
        inx
        cpx #64
        bne @square

        ldx #0
@triangle:
        txa
        cmp #32
        bcc :+
        eor #$3F                ; 63 - x on the way down
:       asl a
        asl a
        asl a
        ora #4
        sta TRIANGLE,x
        inx
        cpx #64
        bne @triangle

        lda #$A5
        sta seed
        ldx #0
@noise: lda seed                ; eight-bit Galois shift register
        asl a
        bcc :+
        eor #$1D
:       sta seed
        sta NOISE,x
        inx
        bne @noise

; Channel registers of every sound, for both players.
        stz sound
@sound: ldy sound
        lda #0
        jsr setup               ; player 1: channel = sound
        ldy sound
        lda #8
        jsr setup               ; player 2: channel = sound + 8
        inc sound
        lda sound
        cmp #6
        bne @sound

        lda #$20                ; the host interrupt only
        sta IRQ_MASK
        cli
idle:   jmp idle                ; (a taken branch to itself would never let the NMI in)

; Sets up channel A + Y for sound Y.
setup:  sta chan
        tya
        clc
        adc chan
        sta chan                ; the channel
        lda #$20                ; pitch, low byte
        ldx pitch_low,y
        jsr chanreg
        lda #$30                ; pitch, high byte
        ldx pitch_high,y
        jsr chanreg
        lda #$40                ; mode: the envelope starts at key-on
        ldx #2
        jsr chanreg
        lda #$50                ; length, looping
        ldx length,y
        jsr chanreg
        lda #$60                ; start in 64-byte units, high and low byte
        ldx start_high,y
        jsr chanreg
        lda #$70
        ldx start_low,y
        jsr chanreg
        lda #$90                ; no end handling
        ldx #0
        jsr chanreg
        lda #$A0                ; instant attack
        ldx #31
        jsr chanreg
        lda #$B0                ; decay rate
        ldx decay,y
        jsr chanreg
        lda #$C0                ; sustain: decaying, so that the channel
        ldx #$0F                ; stops once the decay has reached silence
        jsr chanreg
        lda #$D0                ; fast decay down to silence
        ldx #$F0
        jsr chanreg
        ldx #$F8                ; volume, left level in the high nibble:
        lda chan                ; player 1 to the left, player 2 to the right
        and #8
        beq :+
        ldx #$8F
:       lda #$E0
        jmp chanreg

; Writes X to register A + chan of the UM6619.
chanreg:
        ora chan
        sta UM_INDEX
        stx UM_DATA
        rts

irq:    pha
        phx
        lda HOST                ; acknowledge the host interrupt
        lda REQUEST1
        ldx #0
        jsr play
        lda REQUEST2
        ldx #8
        jsr play
        plx
        pla
        rti

; Keys on channel X + n for every set bit n of A's low six bits.
play:   and #$3F
        sta bits
        stx chan
@next:  lda bits
        beq @done
        lsr bits
        bcc @skip
        lda #$17
        sta UM_INDEX
        lda chan
        ora #$10
        sta UM_DATA
@skip:  inc chan
        bra @next
@done:  rts

nmi:    pha
        phx
        phy
        lda #$03                ; latch both pads
        sta PAD_PORT
        stz PAD_PORT
        ldx #0                  ; x = 0: high bytes, x = 1: low bytes
@byte:  ldy #8
@bit:   lda #$0C                ; shift one bit of each pad in
        sta PAD_PORT
        stz PAD_PORT
        dey
        bne @bit
        lda PAD1
        sta PAD_WORDS,x
        lda PAD2
        sta PAD_WORDS+2,x
        inx
        cpx #2
        bne @byte
        inc PAD_COUNT
        lda #1
        sta HOST                ; host attention: the words are there
        ply
        plx
        pla
        rti

        .segment "RODATA"
; By sound: coin, boop, noise, C5, E5, G5. A 64-byte wave plays
; pitch x 44,744 / 65,536 Hz.
pitch_low:  .byte <1931, <574, <4096, <766, <966, <1148
pitch_high: .byte >1931, >574, >4096, >766, >966, >1148
length:     .byte 0, 0, 4, 0, 0, 0              ; 64 << (value / 2) bytes
start_high: .byte >(SQUARE / 64), >(SQUARE / 64), >(NOISE / 64), >(TRIANGLE / 64), >(TRIANGLE / 64), >(TRIANGLE / 64)
start_low:  .byte <(SQUARE / 64), <(SQUARE / 64), <(NOISE / 64), <(TRIANGLE / 64), <(TRIANGLE / 64), <(TRIANGLE / 64)
decay:      .byte 12, 8, 20, 4, 4, 4
