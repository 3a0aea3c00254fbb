// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The statuses the engine link produces itself, beside the engine's own in dbe32.h.
#pragma once

#include "dbe32.h"

namespace dbe {

// Statuses the engine link produces itself.
inline constexpr DBIResult kStatusLibraryNotFound = 0x2108;
inline constexpr DBIResult kStatusOutOfMemory = DBIERR_NO_MEMORY;
inline constexpr DBIResult kStatusLibraryLoadFailed = 0x2109;
inline constexpr DBIResult kStatusNoEntryPoint = 0x2A06;
inline constexpr DBIResult kStatusNotLoaded = 0x274F;
// A start refused because 65535 starts are already waiting for their stop.
inline constexpr DBIResult kStatusTooManyStarts = 0x2502;

}  // namespace dbe
