// Handlers of the launcher applications: the list of twenty frames, one frame, and the
// properties of the frame being walked.
#include "plugin/settings/handlers.h"

#include "plugin/entry/cvc_exception.h"
#include "plugin/node/config_node.h"
#include "plugin/schema/builtin_schema.h"
#include "plugin/settings/field_moves.h"
#include "plugin/settings/frame_tables.h"
#include "plugin/settings/settings_store.h"
#include "plugin/settings/text_fields.h"

// Each text row of QRV_APPLICATION_FIELDS expands to a test of `id` that returns that member of
// `record`; any other id gives an empty TextField, which tests false.
TextField ApplicationTextField(AppEntry& record, std::int32_t id) {
  QRV_APPLICATION_FIELDS(QRV_TEXT_FIELD_OF, QRV_NO_FIELD)
  return TextField();
}

// Slot 2, for example, gets id kFirstApplicationFrameId + 2 and the type string "FRAME Application
// 3".
void BuildApplicationFrames(FrameList<kApplicationCapacity>& frames) {
  for (int slot = 0; slot < kApplicationCapacity; ++slot) {
    frames.add(kFirstApplicationFrameId + slot, ApplicationFrameHandler,
               WSTR("FRAME Application %i"), slot + 1);
  }
}

// The table is rebuilt on each call and walked as the node's single version "1.0.0".
int ApplicationListHandler(ConfigNode* node, ConfigNode* /*parent*/, Direction direction) {
  FrameList<kApplicationCapacity> frames;
  BuildApplicationFrames(frames);
  return frames.walk(node, direction);
}

int ApplicationFrameHandler(ConfigNode* node, ConfigNode* /*parent*/, Direction direction) {
  if (direction == Apply) {
    // The slot comes from the frame's own id; the observer learns whether that record had a title
    // before this Apply.
    const std::int32_t slot = node->getId() - kFirstApplicationFrameId;
    tellFrameSlot(node, device::RecordKind::Application, slot,
                  settingsStore().applications[slot].title[0] != 0);
  }
  return walkFrame(node, kFirstApplicationFrameId, settingsStore().currentApplication,
                   ApplicationFrameVersions, direction);
}

int ApplicationPropertyHandler(ConfigNode* node, ConfigNode* /*parent*/, Direction direction) {
  const std::int32_t slot = settingsStore().currentApplication;
  // Throws when no application frame is being walked, because walkFrame sets currentApplication
  // back to -1 when its walk ends.
  AppEntry& record =
      frameRecord(settingsStore().applications, slot, node,
                  WSTR("Application property '%s' is outside an application frame"));
  const std::int32_t id = node->getId();
  const device::StoreTarget target{device::StoreKind::Application, slot, id};
  if (TextField field = ApplicationTextField(record, id)) {
    moveText(node, direction, field);
    tellStored(node, direction, target, 0, field.text);
    return 0;
  }
  // Number rows move and report their field, then return 0; a hidden row or an unknown id reaches
  // the throw, which the walker turns into a warning.
  QRV_APPLICATION_FIELDS(QRV_NO_FIELD, QRV_MOVE_NUMBER)
  throw CVCException(WSTR("Unknown application property '%s'"), node->getName());
}
