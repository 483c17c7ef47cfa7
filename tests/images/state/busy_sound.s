; Sound program of the busy test cartridge. It fills a 512-byte sample at
; 0x4000 with a ramp, plays it on channel 0 with end reports (channel-end
; IRQ) and on channel 1 once, runs the UM6619 timer (timer IRQ), retunes
; channel 0 at every timer IRQ, shifts the two pads in through the
; controller port, answers the 68000's host interrupt and now and then
; raises the host-attention flag (68000 level 6). The vertical-blank NMI
; counts frames.

IRQ_MASK   = $0410
IRQ_STATUS = $0411
PAD1       = $0402
PAD_PORT   = $0407
HOST_FLAG  = $040A
UM_INDEX   = $0420
UM_DATA    = $0422
SAMPLE     = $4000

.zeropage
frames:     .res 1
timers:     .res 1
ends:       .res 1
hosts:      .res 1
loops:      .res 2
pad:        .res 1
pitch:      .res 1

.code
        jmp reset               ; 0x0800: the reset vector the 68000 installs
        jmp nmi                 ; 0x0803: NMI
        jmp irq                 ; 0x0806: IRQ
reset:
        sei
        cld
        ldx #$FF
        txs
        ldx #0
ramp:   txa
        sta SAMPLE,x
        eor #$80
        sta SAMPLE+$100,x
        inx
        bne ramp
        ; channel 0: pitch, 512-byte looping sample at 0x4000, end reports, full volume
        ldx #$20
        lda #$00
        jsr put
        ldx #$30
        lda #$04
        jsr put
        ldx #$50
        lda #$06                ; 64 << 3 = 512 bytes, loop
        jsr put
        ldx #$60
        lda #$01                ; start 0x0100 x 64 = 0x4000
        jsr put
        ldx #$70
        lda #$00
        jsr put
        ldx #$90
        lda #$01                ; report the end and restart
        jsr put
        ldx #$E0
        lda #$F8
        jsr put
        ldx #$17
        lda #$10                ; key channel 0 on
        jsr put
        ; channel 1: the same sample once, with the envelope
        ldx #$21
        lda #$80
        jsr put
        ldx #$31
        lda #$02
        jsr put
        ldx #$51
        lda #$07                ; 512 bytes, stop at the end
        jsr put
        ldx #$61
        lda #$01
        jsr put
        ldx #$41
        lda #$02                ; envelope at key-on
        jsr put
        ldx #$A1
        lda #$40
        jsr put
        ldx #$B1
        lda #$20
        jsr put
        ldx #$C1
        lda #$80
        jsr put
        ldx #$E1
        lda #$8F
        jsr put
        ldx #$17
        lda #$11
        jsr put
        ; UM6619 timer: reload 0xF000, start
        ldx #$11
        lda #$00
        jsr put
        ldx #$12
        lda #$F0
        jsr put
        ldx #$14
        lda #$40
        jsr put
        lda #$E0                ; timer, channel end and host interrupts
        sta IRQ_MASK
        cli
main:
        inc loops
        bne :+
        inc loops+1
        lda loops+1
        and #$03
        bne :+
        lda #1
        sta HOST_FLAG           ; 68000 level 6
:       lda loops
        and #$3F
        bne main
        ; latch both pads (bits 0-1 falling), then shift player 1 once (bit 2 falling)
        lda #$07
        sta PAD_PORT
        lda #$04
        sta PAD_PORT
        lda #$00
        sta PAD_PORT
        lda PAD1
        sta pad
        bra main

put:    stx UM_INDEX
        sta UM_DATA
        rts

irq:    pha
        phx
        lda IRQ_STATUS
        bit #$80
        beq :+
        inc timers
        ldx #$14                ; reading register 0x14 clears the timer flag
        stx UM_INDEX
        ldx UM_DATA
        inc pitch
        ldx #$20
        stx UM_INDEX
        ldx pitch
        stx UM_DATA
:       bit #$40
        beq :+
        inc ends
        ldx #$16                ; reading register 0x16 clears the channel-end flag
        stx UM_INDEX
        ldx UM_DATA
:       bit #$20
        beq :+
        inc hosts
        ldx HOST_FLAG           ; acknowledges the host interrupt
:       plx
        pla
        rti

nmi:    inc frames
        rti
