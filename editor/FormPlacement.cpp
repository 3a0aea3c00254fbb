#include "FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ExceptionDisplay.h"
#include "PlacementStore.h"

namespace editor {
namespace {

constexpr int kRestoreDelayMs = 10;

QSize ScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize();
}

}  // namespace

bool IsOffScreen(int left, int top, QSize screen) {
  return left < 0 || top < 0 || left > screen.width() || top > screen.height();
}

QPoint CentredPosition(QSize window, QSize screen) {
  return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

FormPlacement::FormPlacement(QWidget& window, platform::PlacementStore& store)
    : QObject(&window), window_(window), store_(store), timer_(this) {
  setObjectName(QStringLiteral("FormPlacement1"));
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { RunHandler([this] { Restore(); }); });
  timer_.start(kRestoreDelayMs);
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

void FormPlacement::CentreOnScreen() {
  window_.move(CentredPosition(window_.frameGeometry().size(), ScreenSize()));
}

void FormPlacement::Restore() {
  timer_.stop();
  const std::optional<int> left = Stored("left");
  const std::optional<int> top = Stored("top");
  if (!left || !top || IsOffScreen(*left, *top, ScreenSize())) {
    CentreOnScreen();
    return;
  }
  window_.move(*left, *top);
  const std::optional<int> width = Stored("width");
  const std::optional<int> height = Stored("height");
  if (width && height) window_.resize(*width, *height);
}

void FormPlacement::Save() {
  store_.writeInt(ValueName("left"), window_.x());
  store_.writeInt(ValueName("top"), window_.y());
  store_.writeInt(ValueName("width"), window_.width());
  store_.writeInt(ValueName("height"), window_.height());
}

}  // namespace editor
