// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Keeps a window's position and size per user: restored as the window is first shown,
// saved when it goes away. The position is that of the window's frame, as the user sees
// the window on the screen.
#pragma once

#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

namespace platform {
class PlacementStore;
}

namespace editor {

class FormPlacement : public QObject {
 public:
  FormPlacement(QWidget& window, platform::PlacementStore& store);

  // Applies the stored placement, or centres the window when none is stored or the
  // stored one lies off the screen. Called once the window's creation has set the
  // application title and before the window is first shown: only a frame position asked
  // for before then is one the window manager places the frame at, whatever the frame's
  // size. The window is settled again once it is first on the screen, when the size of
  // its frame is known.
  void Restore();
  void Save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString ValueName(const char* suffix) const;
  std::optional<int> Stored(const char* suffix) const;
  QPoint WantedFramePosition() const;
  QPoint SavedFramePosition() const;
  void Settle();

  QWidget& window_;
  platform::PlacementStore& store_;
  std::optional<QPoint> storedPlace_;  // empty: the window is centred
};

// Whether a stored left/top lies off a screen of the given size.
bool IsOffScreen(int left, int top, QSize screen);

// The top-left corner that centres a window of `window` size on a screen of `screen`
// size, truncating toward zero.
QPoint CentredPosition(QSize window, QSize screen);

}  // namespace editor
