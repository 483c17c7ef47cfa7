; A mixed 65C02 workload for cycle traces: arithmetic in both modes, every
; addressing mode family, the stack, calls, branches across pages, and
; interrupt handlers. The entry points stand at fixed addresses:
;   $0200 start, $0203 IRQ, $0206 NMI (the test writes the vectors).
; Zero page $10-$1F and the page at $0300 are scratch.

        .setcpu "65SC02"
        .segment "CODE"
        .res $0200              ; zero page and stack

        jmp start
        jmp irq
        jmp nmi

start:  ldx #$FF
        txs
        cld
        cli
        stz $10
        lda #$34
        sta $11
        lda #$03
        sta $12                 ; ($11) points at $0334
        ldy #$00
loop:   lda table,y             ; absolute,Y
        clc
        adc $10                 ; zero page
        sta ($11),y             ; (zero page),Y
        sed
        sec
        sbc #$19
        adc $0300,x             ; absolute,X across a page (x = $FF)
        cld
        pha
        tsb $13
        trb $13
        inc $10
        ror a
        eor ($11)               ; (zero page)
        plx
        phx
        pla
        bit #$40
        jsr sub
        iny
        cpy #$08
        bne loop                ; taken back across no page
        lda $10
        cmp #$40
        bcc far                 ; forward across a page
        stz $10
far:    ldx #$FF
        bra start2
start2: inc $14
        jmp (vec,x)             ; x = $FF: reads vec+$FF
sub:    asl $15
        rol $15,x
        lsr $0316
        dec $0317,x
        rts
irq:    pha
        inc $16
        lda $17
        pla
        rti
nmi:    inc $18
        rti
table:  .byte $01, $23, $45, $67, $89, $99, $10, $00
vec:    .res $FF                ; jmp (vec,x) with x = $FF reads the word after it
        .word loop2
loop2:  ldx #$00
        lda ($11,x)             ; (zero page,X)
        ldy #$00
        jmp loop
