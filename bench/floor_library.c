// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The floor library every engine-cycle benchmark sets the engine library against: code,
 * constants, relocated and writable data of the engine library's sizes, read by the build
 * from the engine library it made (floor_build.h, see bench/CMakeLists.txt), and nothing
 * that runs. The benchmarks touch in it the pages the engine library touches in a cycle
 * (floor_pages.h), so that loading, touching and releasing it costs what any library of
 * the engine's make-up costs. Built once more with one byte of each kind, so that the
 * build knows what the floor itself adds. */
#include <stddef.h>

#ifndef FLOOR_CODE_BYTES
#include "floor_build.h"
#endif

#define FLOOR_TEXT(x) #x
#define FLOOR_BYTES(x) FLOOR_TEXT(x)

/* Code: filled with return instructions, never called. */
__asm__(".section .text.ravelstone_floor,\"ax\",@progbits\n"
        ".globl ravelstone_floor_code\n"
        "ravelstone_floor_code:\n"
        ".fill " FLOOR_BYTES(FLOOR_CODE_BYTES) ",1,0xc3\n"
        ".previous\n");

__attribute__((visibility("default")))
const unsigned char ravelstone_floor_constants[FLOOR_CONSTANTS_BYTES] = {1};
/* Written by the loader, then made read-only, as the engine library's tables of addresses. */
__attribute__((visibility("default"), section(".data.rel.ro")))
const unsigned char ravelstone_floor_relocated[FLOOR_RELOCATED_BYTES] = {1};
__attribute__((visibility("default"))) unsigned char ravelstone_floor_data[FLOOR_WRITABLE_BYTES] = {
    1};
