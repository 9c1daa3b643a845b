/* Start-up code of the .COM programs: DOS enters at offset 100h with CS = DS = ES = SS =
   the program segment prefix and the program owning its largest free block.
   - the stack goes to the top of the 64 KB segment, or to the end of the block when DOS
     had less. Room for the data and 4 KB of stack is the least the program needs to start
     and report an error; with less it ends at once with code 255 and no message. With
     that room but too little for the string space, the string space is empty
     (platform/dos/memory.cpp) and the start ends with "Out of memory"
   - the zeroed data (.bss) is cleared and the high halves of the 32-bit registers that
     the compiled code uses as addresses are zeroed
   - dos_run (platform/dos/runtime.cpp) copies the environment, runs the constructors,
     calls main and ends through int 21h 4Ch. */
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    movw 0x02, %bx              /* PSP: segment just past the program's block */
    subw %ax, %bx               /* paragraphs from the PSP to the end of the block */
    movl $0x10000, %ecx
    cmpw $0x1000, %bx
    jae 1f
    movzwl %bx, %ecx
    shll $4, %ecx
1:  andl $0xFFFFFFFC, %ecx
    cmpl $__bss_end + 0x1000, %ecx
    jb no_room

    cli
    leal -4(%ecx), %esp
    sti
    movl %ecx, dos_stack_top_early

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
    movw $0x4CFF, %ax
    int $0x21

    .section .data
    .align 4
dos_stack_top_early:
    .long 0
