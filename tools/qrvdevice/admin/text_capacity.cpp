// How much of a text parameter the device keeps, from the handlers' own field look-ups.
#include "tools/qrvdevice/admin/text_capacity.h"

#include "hzkcore/document_ids.h"
#include "plugin/settings/handlers.h"
#include "plugin/settings/text_fields.h"

// Only these handler cases have a text field: the password's capacity is a fixed constant, and the
// other three read the capacity from an object built over a static record and this id. Any other
// handler, or the general handler with another id, gives 0.
std::size_t textCapacity(const SchemaNode& node) {
  static AppEntry application;
  static HotkeyEntry hotkey;
  static ErrorPageTable pages;
  const std::int32_t id = node.entry->id;
  const ParamHandler handler = node.entry->handler;
  if (handler == GeneralParamHandler && id == kPasswordId) return kPasswordCapacity;
  if (handler == BrowserParamHandler) return ErrorPageTextField(pages, id).capacity;
  if (handler == ApplicationPropertyHandler) return ApplicationTextField(application, id).capacity;
  if (handler == HotkeyPropertyHandler) return HotkeyTextField(hotkey, id).capacity;
  return 0;
}
