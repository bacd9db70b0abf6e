// The base of the installer's own exceptions: a class name and a message,
// which the top level reports in an "Application Error" box.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // The name of the concrete class, as the error report shows it.
  virtual const char* ClassName() const { return "Exception"; }

 private:
  std::string message_;
};

// A failed checked operation on a runtime file; Code() is the system's error
// (or the runtime's own code), Path() the file's name as it was opened or
// created ("" when no file is named).
class EInOutError : public Exception {
 public:
  EInOutError(int code, const std::string& message, std::string path = {})
      : Exception(message), code_(code), path_(std::move(path)) {}
  const char* ClassName() const override { return "EInOutError"; }
  int Code() const { return code_; }
  const std::string& Path() const { return path_; }

 private:
  int code_;
  std::string path_;
};
