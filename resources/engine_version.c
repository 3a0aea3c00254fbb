// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The engine library's version record. */
#include "VersionRecord.h"

RAVELSTONE_VERSION_RECORD(
    "FIXED 1.0.0.0\n"
    "TRANSLATION 0409 04E4\n"
    "STRING 040904E4 CompanyName=The Ravelstone project\n"
    "STRING 040904E4 FileDescription=Database engine stand-in\n"
    "STRING 040904E4 FileVersion=1.0.0.0\n"
    "STRING 040904E4 LegalCopyright=Copyright (C) 2026 The Ravelstone developers\n");
