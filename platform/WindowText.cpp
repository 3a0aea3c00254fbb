// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "WindowText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

// Converts text between QString and the UTF-8 or single-byte strings used elsewhere. Each call is
// complete in itself, and incoming lengths come from the view, so no terminating NUL is needed.
QString ToQString(std::string_view text) {
  // ConvertInitialBom is what keeps a leading U+FEFF, which the decoder would otherwise drop.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
  return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

std::string ToUtf8(const QString& text) {
  QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  return QByteArray(encoder(text)).toStdString();
}

QString AnsiToQString(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace platform
