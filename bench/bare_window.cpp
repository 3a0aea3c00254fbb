// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A bare Qt main window of the same make-up as the program's, for the start-up
// comparison: a menu bar, a tool bar of 4 buttons, 27 labels, 16 line edits, 11 combo
// boxes and a status bar, and nothing behind them.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char** argv) {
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
