// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The program's exception types. Each carries the message the user sees and can name
// its own class for the start-up report of an unexpected exception.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace dbe {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }
  virtual const char* className() const noexcept { return "Exception"; }

 private:
  std::string message_;  // single-byte text
};

class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "EDatabaseError"; }
};

// A failure status of the engine. Its message is the engine's fixed text; what the status
// means, its known cause and what to do about it are its detail, for whoever shows more.
class EDBEngineError : public EDatabaseError {
 public:
  explicit EDBEngineError(std::uint16_t status, std::string cause = {});
  std::uint16_t status() const noexcept { return status_; }
  const std::string& cause() const noexcept { return cause_; }
  // The status's explanation, one line each: meaning, cause, what to do (UTF-8).
  std::string detail() const;
  const char* className() const noexcept override { return "EDBEngineError"; }

 private:
  std::uint16_t status_;
  std::string cause_;
};

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "ERegistryException"; }
};

// A silent abort: the default display shows nothing for it.
class EAbort : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "EAbort"; }
};

// A text that should be a whole number and is not.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "EConvertError"; }
};

// A settings-file key that could not be written.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
  const char* className() const noexcept override { return "EIniFileException"; }
};

// The class name of any exception, for reports: ours name themselves, others give their
// readable C++ name ("std::bad_alloc"), never the compiler's encoding of it.
std::string ExceptionClassName(const std::exception& e);

// "An error occurred while attempting to initialize the Database Engine
// (error $XXXX)" for a status.
std::string EngineErrorMessage(std::uint16_t status);

}  // namespace dbe
