// The administrator's desktop tools where they are not built: each says so.
#include <iostream>

#include "tools/qrvdevice/admin/admin_commands.h"
#include "tools/qrvdevice/emulator/commands.h"

namespace {

int notBuilt(const char* command) {
  std::cerr << "qrvdevice: " << command
            << " is not built for this target; the administrator's tools (check, plan, schema,"
               " encode-password) come with the build for the emulated device\n";
  return kExitFailed;
}

}  // namespace

// The parameters are unnamed because nothing is read from them; neither the documents nor the
// target is looked at before the refusal.
int commandCheck(const std::vector<std::string>&, const Target&, bool) {
  return notBuilt("check");
}
int commandPlan(const std::vector<std::string>&, const Target&, bool) { return notBuilt("plan"); }
int commandSchema(const std::string*, SchemaFormat) { return notBuilt("schema"); }
int commandEncodePassword(const std::string&, const std::string*) {
  return notBuilt("encode-password");
}
