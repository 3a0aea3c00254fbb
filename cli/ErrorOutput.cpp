#include "ErrorOutput.h"

#include <cstdio>

namespace cli {

void PrintError(const QString& text) {
  const QByteArray line = kMessagePrefix + text.toLocal8Bit() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

}  // namespace cli
