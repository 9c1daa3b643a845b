/* Flat .COM image: loaded at offset 100h of the program segment, CS = DS = ES = SS.
   The start-up code comes first; the stack sits right above the data. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
        *(.data .data.*)
    }
    /* Not part of the file: zeroed by the start-up code. */
    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    __image_end = .;
    /* Above the data: 8 KB of stack, the environment copy, then the string space up to the
       end of the segment. */
    ASSERT(__bss_end <= 0xD000, "image and data leave too little room for string space and stack")

    /DISCARD/ : {
        *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*)
    }
}
