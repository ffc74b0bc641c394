// What the manager does with a loaded document: finds its CONFIGURATION element and the
// registered components in it, and hands the document to each component's apply entry; and
// for an export, to each registered component's save entry.
#pragma once

#include "manager/call_report.h"
#include "manager/components.h"
#include "platform/xmldom.h"

// Applies `document` (read from `file`, named in the messages) with every registered component
// it holds. False, with the report's error saying why, when the document holds no
// CONFIGURATION element or no registered component: then nothing was applied.
bool applyDocument(IXMLDOMDocument* document, const WCHAR* file, CallReport& report);

// Hands the export document to the component's save entry, asking for its newest version.
void saveComponent(const Component& component, IXMLDOMDocument* document, CallReport& report);
