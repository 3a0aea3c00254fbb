#include "Messages.h"

#include <QFile>
#include <cstring>

#include "AnsiText.h"

namespace settings {
namespace {

// The system's text for an error number, in the user's language.
QString ReasonText(int systemError) { return QString::fromLocal8Bit(std::strerror(systemError)); }

QString UnableToWriteText(const std::string& path, int systemError) {
  QString text = QStringLiteral("Unable to write to ") + FileNameText(path);
  if (systemError != 0) text += QStringLiteral(": ") + ReasonText(systemError);
  return text;
}

QString CannotReadText(const std::string& path, int systemError) {
  return QStringLiteral("cannot read ") + FileNameText(path) + QStringLiteral(": ") +
         ReasonText(systemError);
}

}  // namespace

QString FileNameText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// The single-byte message stands in where only that is read (a "?" for a character
// that has no single-byte form); the display reads text().
SettingsFileError::SettingsFileError(const std::string& path, int systemError)
    : EIniFileException(UnableToWriteText(path, systemError).toLatin1().toStdString()),
      text_(UnableToWriteText(path, systemError)) {}

SettingsFileReadError::SettingsFileReadError(const std::string& path, int systemError)
    : EIniFileException(CannotReadText(path, systemError).toLatin1().toStdString()),
      text_(CannotReadText(path, systemError)) {}

QString MessageText(const std::exception& e) {
  if (const auto* file = dynamic_cast<const SettingsFileError*>(&e)) return file->text();
  if (const auto* file = dynamic_cast<const SettingsFileReadError*>(&e)) return file->text();
  if (const auto* ours = dynamic_cast<const dbe::Exception*>(&e))
    return platform::fromAnsi(ours->message());
  return QString::fromUtf8(e.what());
}

QString DisplayText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
  return message;
}

}  // namespace settings
