// CVCException: the plug-in's one exception type, carrying a formatted UTF-16 message and the
// kind of failure it is, so that whoever catches it learns what happened without reading the
// message.
#pragma once

#include "platform/apply_observer.h"
#include "platform/text.h"

#include <cstdarg>

class CVCException {
 public:
  // Longest message, terminator included; a longer one is cut.
  static constexpr std::size_t kCapacity = 2048;

  using Kind = device::Refusal;

  // printf-style: %s UTF-16 text, %c one code unit, %i signed, %u unsigned.
  CVCException(Kind kind, const WCHAR* format, ...);
  // A failure of the document's or the tables' structure.
  explicit CVCException(const WCHAR* format, ...);
  CVCException(const CVCException& other);
  CVCException& operator=(const CVCException&) = delete;
  ~CVCException();

  // Borrowed from the exception; never null.
  const WCHAR* getMessage() const;
  Kind kind() const { return kind_; }

 private:
  void format(const WCHAR* format, va_list args);

  Kind kind_;
  WCHAR* message_;
};
