/* Start-up code of the .COM programs: DOS enters at offset 100h with CS = DS = ES = SS =
   the program segment prefix and the program owning its largest free block.
   - the processor is checked first, in 8086 code (cpu_check up to cpu_checked): an 8086
     or 80186 keeps FLAGS bits 12-15 set, an 80286 in real mode keeps them clear; only a
     386 or later can change them. Before a 386 the start ends with the catalogue's
     "Requires a 386 or later" and code 255
   - the stack, 8 KB, goes right above the data, so that the string space above it can be
     lent to a child down to its values (platform/dos/memory.cpp); when the block ends
     sooner the stack ends with the block. Room for the data and 4 KB of stack is the
     least the program needs to start and report an error; with less it ends with
     "Not enough memory" and code 255. With that room but too little for the string space,
     the string space is empty and the start ends with "Out of memory"
   - the zeroed data (.bss) is cleared and the high halves of the 32-bit registers that
     the compiled code uses as addresses are zeroed
   - dos_run (platform/dos/runtime.cpp) copies the environment, runs the constructors,
     calls main and ends through int 21h 4Ch.
   The start-up failures are written as the program's reports are, CR LF, the text, CR LF
   on standard output, by start_failure: 8086 code on DOS's own stack, which needs neither
   the data nor the stack of the program. */
#undef i386  /* the preprocessor's, so that ".arch i386" names the processor */
    .code16
    .section .text.start, "ax"
    .globl _start, cpu_check, cpu_checked, start_failure, start_failure_end
/* Catalogue ids of the start-up failures (services/run_time_error.h). */
    .set not_enough_memory, 0x9805
    .set requires_386, 0x9806
    .weak message_catalogue     /* services/messages.cpp, when the program has it */

    .arch i8086
_start:
cpu_check:
    cld
    pushf
    popw %ax
    andw $0x0FFF, %ax           /* try to clear bits 12-15 */
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je before_386               /* they stay set: 8086, 80186 */
    orw $0xF000, %ax            /* try to set them */
    pushw %ax
    popf
    pushf
    popw %ax
    testw $0xF000, %ax
    jnz cpu_checked             /* they changed: a 386 or later */
before_386:
    movw $requires_386, %bp
    jmp start_failure

/* BP = id of a start-up failure: its text from the catalogue on standard output, then the
   end with code 255. */
start_failure:
    movw $message_catalogue, %bx
    testw %bx, %bx
    jz 3f                       /* a program without the catalogue: no text */
    movw (%bx), %si
    addw $9, %si                /* past "#<<FMSG>>" */
1:  lodsw
    movw %ax, %bx
    cmpw $0xFFFF, %bx
    je 3f                       /* not in the catalogue: end without a text */
    movw %si, %dx
2:  lodsb
    testb %al, %al
    jnz 2b
    cmpw %bp, %bx
    jne 1b
    movw %si, %cx
    subw %dx, %cx
    decw %cx                    /* the text without its NUL */
    pushw %dx
    pushw %cx
    call write_line_end
    popw %cx
    popw %dx
    call write_out
    call write_line_end
3:  movw $0x4CFF, %ax
    int $0x21

write_line_end:
    movw $line_end, %dx
    movw $2, %cx
write_out:                      /* DX, CX bytes to handle 1 */
    movw $1, %bx
    movb $0x40, %ah
    int $0x21
    ret
start_failure_end:

line_end:
    .byte 13, 10

    .arch i386
cpu_checked:
    movw %cs, %ax
    movw 0x02, %bx              /* PSP: segment just past the program's block */
    subw %ax, %bx               /* paragraphs from the PSP to the end of the block */
    movl $0x10000, %ecx
    cmpw $0x1000, %bx
    jae 1f
    movzwl %bx, %ecx
    shll $4, %ecx
1:  andl $0xFFFFFFFC, %ecx       /* the end of the block, at most 64 KB */
    cmpl $__bss_end + 0x1000, %ecx
    jb no_room
    movl $__bss_end + 0x2000, %eax
    cmpl %ecx, %eax
    jbe 2f
    movl %ecx, %eax             /* the block ends within the 8 KB */

2:  cli
    leal -4(%eax), %esp
    sti
    movl %eax, dos_stack_top_early

    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorw %ax, %ax
    rep stosb

    movl dos_stack_top_early, %eax
    movl %eax, dos_stack_top
    xorl %eax, %eax
    xorl %ebx, %ebx
    xorl %ecx, %ecx
    xorl %edx, %edx
    xorl %esi, %esi
    xorl %edi, %edi
    xorl %ebp, %ebp
    calll dos_run

no_room:
    movw $not_enough_memory, %bp
    jmp start_failure

    .section .data
    .align 4
dos_stack_top_early:
    .long 0
