; A DOS sort program, for the sort scenario: it reads standard input to its
; end (or a Ctrl-Z), sorts the lines with capitals and small letters alike,
; and writes them to standard output, each ending with CR LF, as MS-DOS
; SORT does. At most 32 KB of input and 2000 lines; errorlevel 1 when
; reading or writing fails. Assemble with: nasm -f bin -o SORT.COM sort.asm
        cpu 8086
        org 100h

start:
        ; Standard input into the buffer, to its end.
        mov di, buffer
read_more:
        mov cx, buffer_end
        sub cx, di
        jz read_done
        mov ah, 3Fh
        xor bx, bx
        mov dx, di
        int 21h
        jc failed
        or ax, ax
        jz read_done
        add di, ax
        jmp read_more
read_done:
        mov [text_end], di

        ; Each line's start goes into the table; its end (CR, LF, CR LF) becomes a 0.
        mov si, buffer
        mov bx, lines
next_line:
        cmp si, [text_end]
        jae split_done
        cmp byte [si], 26
        je split_done
        cmp bx, lines_end
        jae failed
        mov [bx], si
        add bx, 2
scan:
        cmp si, [text_end]
        jae last_line
        mov al, [si]
        cmp al, 26
        je last_line
        cmp al, 10
        je line_feed
        cmp al, 13
        je carriage_return
        inc si
        jmp scan
carriage_return:
        mov byte [si], 0
        inc si
        cmp si, [text_end]
        jae split_done
        cmp byte [si], 10
        jne next_line
        inc si
        jmp next_line
line_feed:
        mov byte [si], 0
        inc si
        jmp next_line
last_line:
        mov byte [si], 0
split_done:
        mov [lines_used], bx

        ; Insertion sort of the table.
        mov bx, lines + 2
sort_next:
        cmp bx, [lines_used]
        jae sorted
        mov dx, [bx]                    ; the line to place
        mov bp, bx
sort_shift:
        cmp bp, lines
        jbe sort_place
        mov si, [bp - 2]
        mov di, dx
        call compare
        jbe sort_place                  ; the one before is not greater
        mov ax, [bp - 2]
        mov [bp], ax
        sub bp, 2
        jmp sort_shift
sort_place:
        mov [bp], dx
        add bx, 2
        jmp sort_next
sorted:

        ; Each line to standard output, with CR LF.
        mov bp, lines
write_next:
        cmp bp, [lines_used]
        jae done
        mov dx, [bp]
        mov di, dx
        xor cx, cx
measure:
        cmp byte [di], 0
        je measured
        inc di
        inc cx
        jmp measure
measured:
        call write_out
        mov dx, new_line
        mov cx, 2
        call write_out
        add bp, 2
        jmp write_next
done:
        mov ax, 4C00h
        int 21h
failed:
        mov ax, 4C01h
        int 21h

; Writes CX bytes at DX to standard output.
write_out:
        jcxz written
        mov ah, 40h
        mov bx, 1
        int 21h
        jc failed
written:
        ret

; Compares the lines at SI and DI, capitals and small letters alike; the
; flags as of an unsigned CMP of the first differing bytes.
compare:
        mov al, [si]
        mov ah, [di]
        cmp al, 'a'
        jb compare_upper_al
        cmp al, 'z'
        ja compare_upper_al
        sub al, 20h
compare_upper_al:
        cmp ah, 'a'
        jb compare_upper_ah
        cmp ah, 'z'
        ja compare_upper_ah
        sub ah, 20h
compare_upper_ah:
        cmp al, ah
        jne compared
        or al, al
        jz compared
        inc si
        inc di
        jmp compare
compared:
        ret

new_line db 13, 10
text_end dw 0
lines_used dw 0

buffer equ $
buffer_end equ buffer + 8000h
lines equ buffer_end + 2
lines_end equ lines + 4000
