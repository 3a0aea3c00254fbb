// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Exceptions.h"

#include "StatusCatalogue.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace dbe {

namespace {

// The status for which the engine's own error texts are shown; this engine has none to
// give, so its short form stands.
constexpr std::uint16_t kEngineTextsStatus = 0x2F01;

}  // namespace

std::string EngineErrorMessage(std::uint16_t status) {
  char text[96];
  if (status == kEngineTextsStatus) {
    std::snprintf(text, sizeof text, "DBE error $%.4X", static_cast<unsigned>(status));
    return text;
  }
  std::snprintf(text, sizeof text,
                "An error occurred while attempting to initialize the Database Engine "
                "(error $%.4X)",
                static_cast<unsigned>(status));
  return text;
}

EDBEngineError::EDBEngineError(std::uint16_t status, std::string cause)
    : EDatabaseError(EngineErrorMessage(status)), status_(status), cause_(std::move(cause)) {}

std::string EDBEngineError::detail() const { return StatusExplanation(status_, cause_); }

std::string ExceptionClassName(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->className();
  const char* encoded = typeid(e).name();
  int status = -1;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(encoded, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(encoded);
}

}  // namespace dbe
