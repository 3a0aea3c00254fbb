// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AboutIcon.h"

#include <QApplication>

#include "Embedded.h"

namespace editor {
namespace {

QPixmap PixmapOf(const resources::EmbeddedIcon& icon) {
  QPixmap pixmap;
  pixmap.loadFromData(icon.data, static_cast<uint>(icon.bytes), "PNG");
  return pixmap;
}

}  // namespace

QPixmap ProgramIconPixmap() {
  for (const auto& icon : resources::kProgramIcons)
    if (icon.size == 32) return PixmapOf(icon);
  return {};
}

void UseProgramIconOnEveryWindow() {
  // Every size, so that the title bar, the task switcher and the panel each get a sharp one.
  QIcon icon;
  for (const auto& each : resources::kProgramIcons) icon.addPixmap(PixmapOf(each));
  QApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

}  // namespace editor
