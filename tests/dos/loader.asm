; A small DOS program that carries a settings block in its data and, run, writes that block from
; its memory to BLOCK.OUT. The block comes in as block.bin (628 bytes) from the directory nasm
; runs in; a second copy stands after the load image, where no loader and no brander may look.
; Built with nasm -f bin: the MZ header is written out here by hand.

        bits 16
        cpu 8086

kHeader   equ 32                 ; two paragraphs
kBlock    equ 628
kPadding  equ 17000              ; more data, so the block lies over a search window below the end

section header start=0
        db 'MZ'
        dw (kHeader + image_size) % 512          ; bytes in the last page
        dw (kHeader + image_size + 511) / 512    ; pages, header included
        dw 0                                     ; relocations
        dw kHeader / 16                          ; header paragraphs
        dw 0                                     ; extra paragraphs needed
        dw 0xFFFF                                ; extra paragraphs wanted
        dw 0                                     ; SS, from the image start
        dw stack_top                             ; SP
        dw 0                                     ; checksum
        dw start                                 ; IP
        dw 0                                     ; CS, from the image start
        dw 0x1C                                  ; relocation table (empty)
        dw 0                                     ; overlay
        times kHeader - ($ - $$) db 0

section image follows=header vstart=0
start:
        mov ax, cs
        mov ds, ax
        mov ah, 0x3C                    ; create the file
        xor cx, cx
        mov dx, out_name
        int 0x21
        jc failed
        mov bx, ax
        mov ah, 0x40                    ; write the block as it stands in memory
        mov cx, kBlock
        mov dx, block
        int 0x21
        jc failed
        cmp ax, kBlock
        jne failed
        mov ah, 0x3E                    ; close
        int 0x21
        jc failed
        mov ax, 0x4C00
        int 0x21
failed:
        mov ax, 0x4C01
        int 0x21

out_name db 'BLOCK.OUT', 0
        align 16
block:  incbin "block.bin"
        times kPadding db 0
        times 256 db 0
stack_top:
image_end:
image_size equ image_end - start

; Data appended to the file after the load image: a block that branding must leave alone.
section appended follows=image
decoy:  incbin "block.bin"
