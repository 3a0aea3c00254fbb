// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FormPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "ExceptionDisplay.h"
#include "PlacementStore.h"

namespace editor {
namespace {

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize();
}

bool IsOnTheScreen(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle != nullptr && handle->isExposed();
}

}  // namespace

bool IsOffScreen(int left, int top, QSize screen) {
  return left < 0 || top < 0 || left > screen.width() || top > screen.height();
}

QPoint CentredPosition(QSize window, QSize screen) {
  return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

FormPlacement::FormPlacement(QWidget& window, platform::PlacementStore& store)
    : QObject(&window), window_(window), store_(store) {
  setObjectName(QStringLiteral("FormPlacement1"));
}

// The names begin with the application title, so they are only complete once the
// window's creation has set it.
QString FormPlacement::ValueName(const char* suffix) const {
  return ApplicationTitle() + QLatin1Char('_') + window_.objectName() + QLatin1Char('_') +
         QLatin1String(suffix);
}

std::optional<int> FormPlacement::Stored(const char* suffix) const {
  return store_.readInt(ValueName(suffix));
}

void FormPlacement::Restore() {
  const std::optional<int> left = Stored("left");
  const std::optional<int> top = Stored("top");
  storedPlace_.reset();
  if (left && top && !IsOffScreen(*left, *top, ScreenSize())) {
    storedPlace_ = QPoint(*left, *top);
    const std::optional<int> width = Stored("width");
    const std::optional<int> height = Stored("height");
    if (width && height) window_.resize(*width, *height);
  }
  // A top-level widget's position is its frame's; asked for before the window exists,
  // the window manager puts the frame there.
  window_.move(WantedFramePosition());
  if (IsOnTheScreen(window_)) {
    Settle();
  } else if (QWindow* handle = window_.windowHandle()) {
    handle->installEventFilter(this);
  } else {
    window_.installEventFilter(this);
  }
}

// Until the window manager has framed the window, its frame is taken to be the window
// itself, so a centred place is a first guess.
QPoint FormPlacement::WantedFramePosition() const {
  if (storedPlace_) return *storedPlace_;
  return CentredPosition(window_.frameGeometry().size(), ScreenSize());
}

// Waits for the window to come on the screen: its native window exists once it is
// shown, and is on the screen, framed, at its first exposure.
bool FormPlacement::eventFilter(QObject* watched, QEvent* event) {
  QWindow* handle = window_.windowHandle();
  if (watched == &window_ && event->type() == QEvent::Show && handle != nullptr) {
    window_.removeEventFilter(this);
    handle->installEventFilter(this);
  } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
    handle->removeEventFilter(this);
    RunHandler([this] { Settle(); });
  }
  return QObject::eventFilter(watched, event);
}

// Now that the frame's size is known, the frame goes where it was meant to be, no
// larger than the screen's work area: a window closed maximised kept the work area's
// size for its client area alone, and reopens framed within it.
void FormPlacement::Settle() {
  if (const QScreen* screen = window_.screen()) {
    const QSize border = window_.frameGeometry().size() - window_.size();
    const QSize fitting = window_.size().boundedTo(screen->availableGeometry().size() - border);
    if (fitting != window_.size()) window_.resize(fitting);
  }
  const QPoint wanted = WantedFramePosition();
  if (window_.pos() != wanted) window_.move(wanted);
}

// A maximised window's frame fills the screen's work area. Its place is taken from there
// and not from the window's own frame position: that one is the window's place less the
// frame's border as last measured, and a window manager that changes the border on
// maximising may report the new border only after the window has moved, so the measured
// border can stay that of the unmaximised frame and put the place off the screen.
QPoint FormPlacement::SavedFramePosition() const {
  if (window_.isMaximized()) {
    if (const QScreen* screen = window_.screen()) return screen->availableGeometry().topLeft();
  }
  return window_.pos();
}

void FormPlacement::Save() {
  const QPoint place = SavedFramePosition();
  store_.writeInt(ValueName("left"), place.x());
  store_.writeInt(ValueName("top"), place.y());
  store_.writeInt(ValueName("width"), window_.width());
  store_.writeInt(ValueName("height"), window_.height());
}

}  // namespace editor
