// The RELAX NG grammar of the documents that carry the desktop component, generated from the
// plug-in's built-in tables and the frame tables its list handlers build, so that an XML editor
// completes and validates a document with the device's own names, types, ids and values.
#pragma once

#include <cstddef>
#include <string>

#include "plugin/schema/schema.h"

// The grammar (RELAX NG's XML syntax) of a configuration document whose component is written
// in one of the component's schema versions `versions` (newest first: the record a component
// without VERSION is read with), or only in `only` when that is not null.
std::string relaxNgGrammar(const SchemaVersion* versions, std::size_t count,
                           const SchemaVersion* only);
