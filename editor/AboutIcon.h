// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The program's icon, compiled into the program: shown in the about box and, through the
// application, on every window the program opens.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace editor {

// The desktop's name for the program: its desktop entry, metadata and menu icon.
inline constexpr char kApplicationId[] = RAVELSTONE_APP_ID;

QPixmap ProgramIconPixmap();

// Gives every top-level window (main window, about box, message boxes) the program's
// icon and ties the windows to the installed desktop entry.
void UseProgramIconOnEveryWindow();

}  // namespace editor
