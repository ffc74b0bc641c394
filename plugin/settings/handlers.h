// The parameter handlers that the built-in schema names.
#pragma once

#include "plugin/schema/schema.h"

#include <cstdint>
#include <vector>

int GeneralParamHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int BrowserParamHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int ApplicationListHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int ApplicationFrameHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int ApplicationPropertyHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int HotkeyListHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int HotkeyFrameHandler(ConfigNode* node, ConfigNode* parent, Direction direction);
int HotkeyPropertyHandler(ConfigNode* node, ConfigNode* parent, Direction direction);

// Where the device keeps a switch parameter: the number of its setting, shown by the view
// setting of the same number when `view` is set (a browser bar is written to both).
struct SwitchPlace {
  std::int32_t id;
  std::int32_t number;
  bool view;
};
// Every switch the handlers move, and the Application Selector's, which the store commits.
std::vector<SwitchPlace> SwitchPlaces();
