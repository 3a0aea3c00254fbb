#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {

class QtMessageBoxes : public MessageBoxes {
 public:
  void showError(const QString& caption, const QString& text) override {
    QMessageBox box(QMessageBox::Critical, caption.isEmpty() ? QStringLiteral("Error") : caption,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> makeMessageBoxes() { return std::make_unique<QtMessageBoxes>(); }

}  // namespace platform
