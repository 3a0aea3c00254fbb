// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A bare Qt main window of the same make-up as the program's, for the start-up
// comparison: a menu bar, a tool bar of 4 buttons, 27 labels, 16 line edits, 11 combo
// boxes and a status bar, and nothing behind them. Given a floor library, the pages to
// touch in it (ravelstone_floor_touches) and a published copy, it first makes the floor
// cycles the window's start needs (floor_pages.h, floor_lookup.h): the start-up floor.
//   ravelstone_bare_window [FLOOR_LIBRARY TOUCHES COPY CYCLES]
#include <dlfcn.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "floor_catalogue.h"
#include "floor_lookup.h"
#include "floor_pages.h"

namespace {

// `cycles` floor cycles, each reading the next of the catalogue's values. False when one
// failed.
bool floorCycles(const char* library, const char* touchesFile, const char* copy, int cycles) {
  auto touches = std::make_unique<FloorTouches>();
  std::FILE* in = std::fopen(touchesFile, "rb");
  const bool read = in != nullptr && std::fread(touches.get(), sizeof *touches, 1, in) == 1;
  if (in != nullptr) std::fclose(in);
  if (!read) return false;
  auto pages = std::make_unique<LibraryPages>();
  for (int i = 0; i < cycles; ++i) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr || !floor_library_pages(handle, pages.get())) return false;
    floor_touch(pages.get(), touches.get());
    const auto& row = kFloorCatalogue[static_cast<std::size_t>(i) % std::size(kFloorCatalogue)];
    char value[512];
    const bool found = floor_look_up(copy, row.node, row.entry, value, sizeof value);
    dlclose(handle);
    if (!found) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !floorCycles(argv[1], argv[2], argv[3], std::atoi(argv[4]))) {
    std::fprintf(stderr, "the floor cycles failed\n");
    return 1;
  }
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
  window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
  QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
  for (const char* name : {"Get Config", "Set Config", "Write Ini", "Read Ini"})
    tools->addAction(QString::fromLatin1(name));

  auto* central = new QWidget;
  auto* grid = new QGridLayout(central);
  for (int i = 0; i < 27; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i)), i, 0);
    if (i < 16) {
      grid->addWidget(new QLineEdit, i, 1);
    } else {
      auto* choice = new QComboBox;
      choice->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
      grid->addWidget(choice, i, 1);
    }
  }
  window.setCentralWidget(central);
  window.statusBar()->showMessage(QStringLiteral("Ready"));
  window.show();
  return QApplication::exec();
}
