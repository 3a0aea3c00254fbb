// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The program's version record. */
#include "VersionRecord.h"

RAVELSTONE_VERSION_RECORD(
    "FIXED 1.0.1.0\n"
    "TRANSLATION 0409 04E4\n"
    "STRING 040904E4 CompanyName=The Ravelstone project\n"
    "STRING 040904E4 FileDescription=Ravelstone database engine configuration editor\n"
    "STRING 040904E4 FileVersion=1.0.1.0\n"
    "STRING 040904E4 LegalCopyright=Copyright (C) 2026 The Ravelstone project\n"
    "STRING 040904E4 ProductName=Ravelstone\n"
    "STRING 040904E4 ProductVersion=1.0.1.0\n");
