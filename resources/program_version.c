// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The program's version record. RAVELSTONE_VERSION and RAVELSTONE_COPYRIGHT_HOLDER come
 * from the build (the project's version and holder in CMakeLists.txt). */
#include "VersionRecord.h"

RAVELSTONE_VERSION_RECORD(
    "FIXED " RAVELSTONE_VERSION
    "\n"
    "TRANSLATION 0409 04E4\n"
    "STRING 040904E4 CompanyName=The Ravelstone project\n"
    "STRING 040904E4 FileDescription=Ravelstone database engine configuration editor\n"
    "STRING 040904E4 FileVersion=" RAVELSTONE_VERSION
    "\n"
    "STRING 040904E4 LegalCopyright=Copyright (C) 2026 " RAVELSTONE_COPYRIGHT_HOLDER
    "\n"
    "STRING 040904E4 ProductName=Ravelstone\n"
    "STRING 040904E4 ProductVersion=" RAVELSTONE_VERSION "\n");
