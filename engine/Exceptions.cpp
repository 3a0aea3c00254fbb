#include "Exceptions.h"

#include <cstdio>
#include <typeinfo>

namespace bde {

namespace {

// The status for which the engine's own error texts are shown; this engine has none to
// give, so its short form stands.
constexpr std::uint16_t kEngineTextsStatus = 0x2F01;

}  // namespace

std::string EngineErrorMessage(std::uint16_t status) {
  char text[96];
  if (status == kEngineTextsStatus) {
    std::snprintf(text, sizeof text, "BDE error $%.4X", static_cast<unsigned>(status));
    return text;
  }
  std::snprintf(text, sizeof text,
                "An error occurred while attempting to initialize the Borland Database Engine "
                "(error $%.4X)",
                static_cast<unsigned>(status));
  return text;
}

EDBEngineError::EDBEngineError(std::uint16_t status)
    : EDatabaseError(EngineErrorMessage(status)), status_(status) {}

const char* ExceptionClassName(const std::exception& e) noexcept {
  if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->className();
  return typeid(e).name();
}

}  // namespace bde
