#include "AboutIcon.h"

#include <QApplication>

#include "Embedded.h"

namespace editor {

QPixmap ProgramIconPixmap() {
  QPixmap pixmap;
  pixmap.loadFromData(resources::kProgramIcon, static_cast<uint>(resources::kProgramIconSize),
                      "PNG");
  return pixmap;
}

void UseProgramIconOnEveryWindow() {
  QApplication::setWindowIcon(QIcon(ProgramIconPixmap()));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

}  // namespace editor
