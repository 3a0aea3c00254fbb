// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The labels of the about box that react to the mouse: the links and the icon; the links
// answer the keyboard as well.
#pragma once

#include <QLabel>

namespace editor::about {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;  // a left press began on this label
};

// A line of the about box drawn as a link: underlined, with the hand cursor. It is
// reached with Tab, drawn with a focus frame while it has the focus, opened with Enter
// or Space as with a click, and announced to screen readers as a link.
class LinkLabel : public ClickableLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace editor::about
