// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The floor library every engine-cycle benchmark sets the engine library against: code,
 * constants and writable data of about the engine library's sizes (set by the build; see
 * bench/CMakeLists.txt), and nothing that runs. The benchmarks touch in it the pages the
 * engine library touches in a cycle (floor_pages.h), so that loading, touching and
 * releasing it costs what any library of the engine's make-up costs. */
#include <stddef.h>

#define FLOOR_TEXT(x) #x
#define FLOOR_BYTES(x) FLOOR_TEXT(x)

/* Code: filled with return instructions, never called. */
__asm__(".section .text.ravelstone_floor,\"ax\",@progbits\n"
        ".globl ravelstone_floor_code\n"
        "ravelstone_floor_code:\n"
        ".fill " FLOOR_BYTES(RAVELSTONE_FLOOR_CODE_BYTES) ",1,0xc3\n"
        ".previous\n");

__attribute__((visibility("default")))
const unsigned char ravelstone_floor_constants[RAVELSTONE_FLOOR_CONSTANT_BYTES] = {1};
__attribute__((
    visibility("default"))) unsigned char ravelstone_floor_data[RAVELSTONE_FLOOR_DATA_BYTES] = {1};
