// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The application object's title and its default display of an exception that leaves
// an event handler.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

namespace platform {
class MessageBoxes;
}

namespace editor {

// The application title; empty until the main window's creation sets it.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Where the default display shows its boxes; the start-up sets the real boxes, tests a fake.
void SetExceptionMessageBoxes(platform::MessageBoxes* boxes);

// The boxes the default display shows its boxes in, for the window's other boxes.
platform::MessageBoxes& MessageBoxesInUse();

// Shows `e` in an error box captioned with the application title, an engine failure's
// meaning, cause and remedy as the box's details; nothing for EAbort.
void ShowException(const std::exception& e);

// Shows `text` (UTF-8) in an information box captioned with the application title: the
// report of something done that the user should know of, which is no failure.
void ShowReport(const std::string& text);

// Runs `handler`; an exception that leaves it goes to ShowException and stops there.
void RunHandler(const std::function<void()>& handler);

}  // namespace editor
