// Keeps a window's position and size per user: restored just after the window is first
// shown, saved when it goes away.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <optional>

class QWidget;

namespace platform {
class PlacementStore;
}

namespace editor {

class FormPlacement : public QObject {
 public:
  // Starts the 10 ms timer whose first tick restores the stored placement.
  FormPlacement(QWidget& window, platform::PlacementStore& store);

  void Restore();
  void Save();

 private:
  QString ValueName(const char* suffix) const;
  std::optional<int> Stored(const char* suffix) const;
  void CentreOnScreen();

  QWidget& window_;
  platform::PlacementStore& store_;
  QTimer timer_;
};

// Whether a stored left/top lies off a screen of the given size.
bool IsOffScreen(int left, int top, QSize screen);

// The top-left corner that centres a window of `window` size on a screen of `screen`
// size, truncating toward zero.
QPoint CentredPosition(QSize window, QSize screen);

}  // namespace editor
