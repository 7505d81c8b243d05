#pragma once
// The run-time library's exception classes that the system raises and catches by kind.
//
// Every exception keeps its message as UTF-16 text; what() gives it as UTF-8. The constructor
// records the call stack, so that the fail log can write where an exception was raised.

#include <QString>
#include <QStringList>

#include <exception>
#include <string>
#include <vector>

class Exception : public std::exception {
 public:
  explicit Exception(const QString& message, int helpContext = 0);
  ~Exception() override = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const char* what() const noexcept override { return utf8_.c_str(); }

  // The message as UTF-16 text.
  const QString& Message() const { return message_; }
  // The message converted to the system code page (Windows-1252); characters outside it are '?'.
  QByteArray AnsiMessage() const;
  int HelpContext() const { return helpContext_; }
  // The call stack at construction, one frame a line, innermost first.
  QStringList StackTrace() const;

 private:
  QString message_;
  std::string utf8_;
  int helpContext_ = 0;
  std::vector<void*> frames_;  // symbolised only when the stack trace is asked for
};

// Declares a class of the tree with the base's constructor.
#define ORL_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  };

// Silent exception: aborts an operation without showing or logging anything.
ORL_DECLARE_EXCEPTION(EAbort, Exception)
ORL_DECLARE_EXCEPTION(EConvertError, Exception)
ORL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ORL_DECLARE_EXCEPTION(EListError, Exception)
ORL_DECLARE_EXCEPTION(ERegistryError, Exception)
ORL_DECLARE_EXCEPTION(EOSError, Exception)
ORL_DECLARE_EXCEPTION(EStreamError, Exception)
ORL_DECLARE_EXCEPTION(EFilerError, EStreamError)
ORL_DECLARE_EXCEPTION(EReadError, EFilerError)
ORL_DECLARE_EXCEPTION(EWriteError, EFilerError)
ORL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
ORL_DECLARE_EXCEPTION(EFCreateError, EStreamError)

// Raises EAbort with an empty message (the run-time library's Abort).
[[noreturn]] void Abort();
