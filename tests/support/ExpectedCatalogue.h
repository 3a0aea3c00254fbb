// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The catalogue as the tests expect it, written out by hand rather than taken from the
// table under test, so that a row moved, renamed or renumbered there shows.
#pragma once

#include <string>
#include <vector>

namespace expected {

// The settings-file keys in the order every transfer walks.
inline const std::vector<std::string> kFileKeys = {"LANGDRIVER",
                                                   "LOCALSHARE",
                                                   "MAXBUFSIZE",
                                                   "MAXFILEHANDLES",
                                                   "MEMSIZE",
                                                   "MINBUFSIZE",
                                                   "SHAREDMEMLOCATION-95",
                                                   "SHAREDMEMLOCATION-NT",
                                                   "SHAREDMEMSIZE",
                                                   "TABLENETDIR",
                                                   "TABLELANGDRIVER",
                                                   "TABLELEVEL",
                                                   "FOURDIGITYEAR",
                                                   "LEADINGZEROD",
                                                   "LEADINGZEROM",
                                                   "MODE",
                                                   "SEPARATOR",
                                                   "YEARBIASED",
                                                   "AMSTRING",
                                                   "MILSECONDS",
                                                   "PMSTRING",
                                                   "SECONDS",
                                                   "TWELVEHOUR",
                                                   "DECIMALDIGITS",
                                                   "DECIMALSEPARATOR",
                                                   "LEADINGZERON",
                                                   "THOUSANDSEPARATOR"};

// The engine transfer's 26 addresses in order; the shared-memory location is the one
// entry that either platform's box reaches.
inline const std::vector<std::string> kEngineAddresses = {
    "\\SYSTEM\\INIT\\;LANGDRIVER",
    "\\SYSTEM\\INIT\\;LOCAL SHARE",
    "\\SYSTEM\\INIT\\;MAXBUFSIZE",
    "\\SYSTEM\\INIT\\;MAXFILEHANDLES",
    "\\SYSTEM\\INIT\\;MEMSIZE",
    "\\SYSTEM\\INIT\\;MINBUFSIZE",
    "\\SYSTEM\\INIT\\;SHAREDMEMLOCATION",
    "\\SYSTEM\\INIT\\;SHAREDMEMSIZE",
    "\\DRIVERS\\TABLE\\INIT\\;NET DIR",
    "\\DRIVERS\\TABLE\\INIT\\;LANGDRIVER",
    "\\DRIVERS\\TABLE\\TABLE CREATE\\;LEVEL",
    "\\SYSTEM\\FORMATS\\DATE\\;FOURDIGITYEAR",
    "\\SYSTEM\\FORMATS\\DATE\\;LEADINGZEROD",
    "\\SYSTEM\\FORMATS\\DATE\\;LEADINGZEROM",
    "\\SYSTEM\\FORMATS\\DATE\\;MODE",
    "\\SYSTEM\\FORMATS\\DATE\\;SEPARATOR",
    "\\SYSTEM\\FORMATS\\DATE\\;YEARBIASED",
    "\\SYSTEM\\FORMATS\\TIME\\;AMSTRING",
    "\\SYSTEM\\FORMATS\\TIME\\;MILSECONDS",
    "\\SYSTEM\\FORMATS\\TIME\\;PMSTRING",
    "\\SYSTEM\\FORMATS\\TIME\\;SECONDS",
    "\\SYSTEM\\FORMATS\\TIME\\;TWELVEHOUR",
    "\\SYSTEM\\FORMATS\\NUMBER\\;DECIMALDIGITS",
    "\\SYSTEM\\FORMATS\\NUMBER\\;DECIMALSEPARATOR",
    "\\SYSTEM\\FORMATS\\NUMBER\\;LEADINGZERON",
    "\\SYSTEM\\FORMATS\\NUMBER\\;THOUSANDSEPARATOR"};

}  // namespace expected
