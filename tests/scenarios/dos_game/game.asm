; A DOS program that plays the game's part in the menu's cycle, for the
; emulator scenario: it reads ZZT.CFG, opens the world file it names, saves
; over the first saved game in the directory (one byte changed: the low
; byte of the score at offset 27 becomes 42) and writes a new saved game
; NEWSAVE.SAV: the world's bytes with the world's name in the header's name
; field (length byte at offset 29, the characters from 30) and the saved-game
; flag at offset 264, as the game saves. It exits with errorlevel 0, or 1
; when a step fails. Assemble with: nasm -f bin -o GAME.COM game.asm
        cpu 8086
        org 100h

start:
        ; ZZT.CFG: its first line is the world's name.
        mov ax, 3D00h                   ; open for reading
        mov dx, cfg_name
        int 21h
        jc failed
        mov bx, ax
        mov ah, 3Fh                     ; read
        mov cx, 64
        mov dx, cfg_text
        int 21h
        jc failed
        mov [cfg_length], ax
        mov ah, 3Eh                     ; close
        int 21h

        ; The name runs to the first CR, LF or Ctrl-Z, at most 20 characters.
        xor di, di
scan_name:
        cmp di, [cfg_length]
        jae name_done
        cmp di, 20
        jae name_done
        mov al, [cfg_text + di]
        cmp al, 13
        je name_done
        cmp al, 10
        je name_done
        cmp al, 26
        je name_done
        mov [world_file + di], al
        inc di
        jmp scan_name
name_done:
        mov ax, di
        mov [name_length], al
        mov word [world_file + di], '.Z'
        mov word [world_file + di + 2], 'ZT'
        mov byte [world_file + di + 4], 0

        ; Saved over: the first *.SAV of the directory, one byte changed.
        mov ah, 4Eh                     ; find first; the entry goes to the DTA at 80h
        xor cx, cx
        mov dx, saves_pattern
        int 21h
        jc saved_over_done
        mov ax, 3D02h                   ; open for reading and writing
        mov dx, 80h + 1Eh               ; the name found
        int 21h
        jc failed
        mov bx, ax
        mov dx, 27
        call write_byte_at
        mov ah, 3Eh
        int 21h
saved_over_done:

        ; The new saved game: a copy of the world ...
        mov ax, 3D00h
        mov dx, world_file
        int 21h
        jc failed
        mov [world_handle], ax
        mov ah, 3Ch                     ; create
        xor cx, cx
        mov dx, new_save
        int 21h
        jc failed
        mov [save_handle], ax
copy_block:
        mov ah, 3Fh
        mov bx, [world_handle]
        mov cx, buffer_size
        mov dx, buffer
        int 21h
        jc failed
        or ax, ax
        jz copy_done
        mov cx, ax
        mov ah, 40h                     ; write
        mov bx, [save_handle]
        mov dx, buffer
        int 21h
        jc failed
        jmp copy_block
copy_done:
        ; ... with the world's name in its header and the saved-game flag.
        mov bx, [save_handle]
        mov ax, 4200h                   ; seek from the start to 29
        xor cx, cx
        mov dx, 29
        int 21h
        jc failed
        mov ah, 40h
        xor ch, ch
        mov cl, [name_length]
        inc cx                          ; the length byte and the characters
        mov dx, name_length
        int 21h
        jc failed
        mov byte [one_byte], 1
        mov dx, 264
        call write_one_byte
        mov ah, 3Eh
        int 21h
        mov bx, [world_handle]
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h

failed:
        mov ax, 4C01h
        int 21h

; Writes 42 at offset dx of the file bx.
write_byte_at:
        mov byte [one_byte], 42
; Writes [one_byte] at offset dx of the file bx.
write_one_byte:
        mov ax, 4200h
        xor cx, cx
        int 21h
        jc failed
        mov ah, 40h
        mov cx, 1
        mov dx, one_byte
        int 21h
        jc failed
        ret

cfg_name        db "ZZT.CFG", 0
saves_pattern   db "*.SAV", 0
new_save        db "NEWSAVE.SAV", 0

        section .bss
cfg_length      resw 1
world_handle    resw 1
save_handle     resw 1
one_byte        resb 1
name_length     resb 1                  ; the name field as written: length, then
world_file      resb 28                 ; the name; here followed by ".ZZT", 0
cfg_text        resb 64
buffer_size     equ 4096
buffer          resb buffer_size
