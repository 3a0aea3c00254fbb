#include "Messages.h"

#include <QFile>

#include "AnsiText.h"

namespace settings {
namespace {

QString UnableToWriteText(const std::string& path) {
  return QStringLiteral("Unable to write to ") + FileNameText(path);
}

}  // namespace

QString FileNameText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// The single-byte message stands in where only that is read (a "?" for a character
// that has no single-byte form); the display reads text().
SettingsFileError::SettingsFileError(const std::string& path)
    : EIniFileException(UnableToWriteText(path).toLatin1().toStdString()),
      text_(UnableToWriteText(path)) {}

QString MessageText(const std::exception& e) {
  if (const auto* file = dynamic_cast<const SettingsFileError*>(&e)) return file->text();
  if (const auto* ours = dynamic_cast<const dbe::Exception*>(&e))
    return platform::fromAnsi(ours->message());
  return QString::fromUtf8(e.what());
}

QString DisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
  return message;
}

}  // namespace settings
