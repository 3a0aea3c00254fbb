// A label of the about box that reacts to the mouse: the links and the icon.
#pragma once

#include <QLabel>

namespace editor::about {

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

  // Draws the label as a link: underlined, with the hand cursor.
  void showAsLink();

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

}  // namespace editor::about
