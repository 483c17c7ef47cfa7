; Sound program of the busy cartridge. The 68000 copies it to $1000 and
; points the reset, IRQ and NMI vectors at the three entries below.
; It builds a different saw wave for each of the 16 channels, starts all of
; them (channels 12-15 report their ends and restart), runs the UM6619 timer
; at about 1 kHz, and then serves three interrupt sources:
;   timer       pitch jitter on one channel at a time
;   channel end counted
;   host        the 68000's frame number is taken from $0300 and answered
;               with host attention (the 68000's level-6 interrupt)
; and, at every vertical blank (NMI), reads both pads through the serial
; port and keys one channel on again, so its envelope starts over.
; What it counts stands at fixed addresses for the tests: TICKS, FRAME,
; ENDS and PADS below.

        .setcpu "65SC02"

PAD1       = $0402
PAD2       = $0403
PAD_PORT   = $0407
HOST       = $040A
IRQ_MASK   = $0410
IRQ_STATUS = $0411
UM_INDEX   = $0420
UM_DATA    = $0422
MAILBOX    = $0300              ; written by the 68000
ANSWER     = $0310              ; read by the 68000
WAVES      = $8000              ; channel n's wave at WAVES + n x 256
TICKS      = $0320              ; timer interrupts (8 bits)
FRAME      = $0321              ; NMIs (8 bits)
ENDS       = $0322              ; channel ends (16 bits)
PADS       = $0324              ; the first byte of both pads

        .segment "ZEROPAGE"
ptr:    .res 2
step:   .res 1
status: .res 1
spin:   .res 2
group:  .res 1

        .segment "CODE"
        jmp reset
        jmp irq
        jmp nmi

reset:  sei
        cld
        ldx #$FF
        txs

; Waves: channel n's bytes climb by n + 1 from $80, wrapping: n + 1 saw
; periods in 256 bytes.
        stz ptr
        lda #>WAVES
        sta ptr+1
        ldx #0
@page:  txa
        inc a
        sta step
        lda #$80
        ldy #0
@byte:  sta (ptr),y
        clc
        adc step
        iny
        bne @byte
        inc ptr+1
        inx
        cpx #16
        bne @page

; Channel registers: for each group, the register base and 16 values.
        lda #<params
        sta ptr
        lda #>params
        sta ptr+1
        stz group
@group: ldy group
        lda param_regs,y
        beq @keys
        sta step
        ldy #0
@value: tya
        ora step
        tax
        lda (ptr),y
        jsr setreg
        iny
        cpy #16
        bne @value
        lda ptr
        clc
        adc #16
        sta ptr
        bcc :+
        inc ptr+1
:       inc group
        bra @group

; Every channel on.
@keys:  ldy #$10
:       tya
        ldx #$17
        jsr setreg
        iny
        cpy #$20
        bne :-

; UM6619 timer: reload $FD34, a period of 716 x 150 ticks (about 1 kHz).
        ldx #$11
        lda #$34
        jsr setreg
        ldx #$12
        lda #$FD
        jsr setreg
        ldx #$14
        lda #$40
        jsr setreg

        lda #$E0                ; timer, channel end, host
        sta IRQ_MASK
        cli
main:   inc spin
        bne main
        inc spin+1
        bra main

; Writes A to UM6619 register X.
setreg: stx UM_INDEX
        sta UM_DATA
        rts

irq:    pha
        phx
        phy
        lda IRQ_STATUS
        sta status
        bit status
        bpl @chend              ; bit 7: timer
        ldx #$14                ; reading the timer register clears it
        stx UM_INDEX
        lda UM_DATA
        inc TICKS
        lda TICKS
        and #$0F
        tay
        ora #$20
        tax
        lda TICKS
        and #$07
        clc
        adc params,y            ; pitch low byte of channel y, jittered
        jsr setreg
@chend: bit status
        bvc @host               ; bit 6: channel end
        ldx #$16                ; reading register 0x16 clears it
        stx UM_INDEX
        lda UM_DATA
        inc ENDS
        bne @host
        inc ENDS+1
@host:  lda status
        and #$20
        beq @done
        lda HOST                ; acknowledge the host interrupt
        lda MAILBOX
        sta ANSWER
        lda #1
        sta HOST                ; host attention
@done:  ply
        plx
        pla
        rti

nmi:    pha
        phx
        phy
        inc FRAME
        lda #$03                ; latch both pads
        sta PAD_PORT
        stz PAD_PORT
        ldy #8                  ; and shift in their first eight bits
:       lda #$0C
        sta PAD_PORT
        stz PAD_PORT
        dey
        bne :-
        lda PAD1
        sta PADS
        lda PAD2
        sta PADS+1
        lda FRAME               ; key one channel on again
        and #$0F
        ora #$10
        ldx #$17
        jsr setreg
        ply
        plx
        pla
        rti

        .segment "RODATA"
; Register bases of the channel groups, 0 ends the list.
param_regs:
        .byte $20, $30, $40, $50, $60, $70, $90, $A0, $B0, $C0, $D0, $E0, 0
; 16 values per group, channels 0-15.
params:
        ; pitch 700 + 60n, low and high bytes
        .byte $BC, $F8, $34, $70, $AC, $E8, $24, $60, $9C, $D8, $14, $50, $8C, $C8, $04, $40
        .byte $02, $02, $03, $03, $03, $03, $04, $04, $04, $04, $05, $05, $05, $05, $06, $06
        ; mode: even channels start their envelope at key-on
        .byte 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0
        ; 256-byte samples, looping
        .byte 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4
        ; start (x 64 bytes): $0200 + 4n, high and low bytes
        .byte 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2
        .byte $00, $04, $08, $0C, $10, $14, $18, $1C, $20, $24, $28, $2C, $30, $34, $38, $3C
        ; end handling: channels 12-15 report their ends and restart
        .byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1
        ; envelope: attack, decay, sustain (hold), decay level and release
        .byte 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20
        .byte 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8
        .byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
        .byte $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63, $63
        ; volume: left level in bits 4-7, right in bits 0-3
        .byte $F4, $4F, $AA, $F4, $4F, $AA, $F4, $4F, $AA, $F4, $4F, $AA, $F4, $4F, $AA, $FF
