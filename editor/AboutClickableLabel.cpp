// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AboutClickableLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace editor::about {
namespace {

// What a screen reader is told of a link: its role, its text, and that pressing it
// opens it.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Link()->text();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      emit Link()->clicked();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  LinkLabel* Link() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* LinkAccessibleFactory(const QString&, QObject* object) {
  auto* link = qobject_cast<LinkLabel*>(object);
  return link != nullptr ? new LinkAccessible(link) : nullptr;
}

void InstallLinkAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(LinkAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

// A click counts when the button is let go over the label it was pressed on.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (click) emit clicked();
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit doubleClicked();
}

LinkLabel::LinkLabel(QWidget* parent) : ClickableLabel(parent) {
  InstallLinkAccessibleFactory();
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette linkColours = palette();
  linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Link));
  setPalette(linkColours);
  setCursor(Qt::PointingHandCursor);
  // Reached by Tab only, so that a click leaves Enter with the box's default button.
  setFocusPolicy(Qt::TabFocus);
}

// Enter and Space open a focused link, as a click does; the key goes no further, so the
// box's default button does not take Enter as well.
void LinkLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  if (!opens || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QLabel::keyPressEvent(event);
    return;
  }
  event->accept();
  if (!event->isAutoRepeat()) emit clicked();
}

// The focus frame goes round the link's text, not round the whole width of its line.
void LinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.rect = style()
                   ->itemTextRect(fontMetrics(), contentsRect(), alignment(), isEnabled(), text())
                   .adjusted(-2, 0, 2, 0)
                   .intersected(rect());
  frame.backgroundColor = palette().color(backgroundRole());
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

}  // namespace editor::about
