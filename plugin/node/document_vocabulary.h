// The attributes the device reads from the elements of a configuration document, each compared
// letter for letter: a document that writes "ID" or "value" gives the device no id or value.
#pragma once

#include "platform/text.h"

namespace vocabulary {

constexpr const WCHAR* kId = WSTR("id");
constexpr const WCHAR* kName = WSTR("NAME");
constexpr const WCHAR* kType = WSTR("TYPE");
constexpr const WCHAR* kValue = WSTR("VALUE");
constexpr const WCHAR* kVersion = WSTR("VERSION");
constexpr const WCHAR* kMimeType = WSTR("MIMETYPE");
constexpr const WCHAR* kStringType = WSTR("STRINGTYPE");

constexpr const WCHAR* kAttributes[] = {kId, kName, kType, kValue, kVersion, kMimeType, kStringType};

}  // namespace vocabulary
