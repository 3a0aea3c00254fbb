// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The about box, built anew at every showing.
#pragma once

class QWidget;

namespace editor {

struct AboutBoxServices;

// Shows the application-modal about box and returns when it is closed. Throws
// dbe::EConvertError ("'%s' is not a valid integer value") before anything is shown
// when the program's version text has four pieces and the fourth is not a number.
void ShowAboutBox(QWidget* parent, const AboutBoxServices& services);

}  // namespace editor
