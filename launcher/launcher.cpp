// One run of the launcher: install the plug-in, bind the manager, apply or export, unbind.
#include "launcher/launcher.h"

#include "launcher/command_line.h"
#include "launcher/device_paths.h"
#include "launcher/manager_binding.h"
#include "launcher/package_files.h"
#include "platform/files.h"

namespace {

constexpr std::int32_t kExchangeCapacity = 512;

struct Run {
  ArgumentTable arguments;
  ManagerBinding manager;
  WCHAR exchange[kExchangeCapacity] = {};
  // The settings of an applied file could not be stored: the run applies nothing more.
  bool stopped = false;

  // Applies the file and deletes it, whatever the manager reported, except when the manager
  // could not store its settings: deleted, the document would be lost. Such a file stays where
  // it is, as if the device had been switched off before its apply, rather than being moved
  // aside: keeping it needs no room on a full disk, the next start applies it without anyone's
  // help once the storage is mended, and the files after it wait with it, so that the next
  // start applies them all in their order (a general file never lands after the device-family
  // file that should override it).
  void applyAndDelete(const WCHAR* path) {
    if (manager.applyConfiguration(path) == kApplyNotStored) {
      stopped = true;
      return;
    }
    DeleteFileW(path);
  }

  void clearExchange() {
    for (WCHAR& unit : exchange) unit = 0;
  }

  // Applies the file named by argument 2 and deletes it; a path that names nothing, or one
  // that was cut to fit its slot, is left alone.
  void importFile() {
    const WCHAR* path = arguments[2];
    if (arguments.cut[2] || path[0] == 0 || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
      return;
    }
    applyAndDelete(path);
  }

  // Copies the manager's export to argument 2 and deletes the manager's file. Nothing is
  // copied or deleted when the manager named no file, named the target itself (the delete
  // would then remove the only copy), or left the buffer without a terminator: cut to fit,
  // that path would name another file, which the delete would destroy.
  void exportFile() {
    const WCHAR* target = arguments[2];
    if (arguments.cut[2]) return;
    clearExchange();
    manager.getInfo(exchange, kExchangeCapacity);
    clearExchange();
    manager.getConfiguration(exchange, kExchangeCapacity);
    if (exchange[kExchangeCapacity - 1] != 0) return;
    if (exchange[0] == 0 || sameDevicePath(exchange, target)) return;
    CopyFileW(exchange, target, FALSE);
    DeleteFileW(exchange);
  }

  void dispatchOption() {
    if (arguments.count <= 2) return;
    switch (optionOf(arguments[1])) {
      case LauncherOption::Export: exportFile(); break;
      case LauncherOption::Import: importFile(); break;
      case LauncherOption::None: break;
    }
  }

  void applyPackageFiles() {
    for (const WCHAR* name : kGeneralFiles) {
      if (FindPackageFile(name, arguments)) {
        applyAndDelete(arguments[2]);
        if (stopped) return;
      }
    }
    arguments.count = 1;
    arguments.slots[1][0] = 0;

    for (const WCHAR* name : kDeviceFamilyFiles) {
      if (FindPackageFile(name, arguments)) {
        dispatchOption();
        return;
      }
    }
    // No device-family file: the manager's export is made and left where the manager put it.
    clearExchange();
    manager.getInfo(exchange, kExchangeCapacity);
    manager.getConfiguration(exchange, kExchangeCapacity);
  }
};

}  // namespace

void installPlugin() {
  CopyFileW(WSTR("\\QRVConfig.dll"), WSTR("\\Windows\\QRVConfig.dll"), FALSE);
}

int runLauncher(const WCHAR* commandLine) {
  Run run;
  splitCommandLine(commandLine, run.arguments);

  // On every start, before the manager looks for it, so that it finds the shipped plug-in.
  installPlugin();

  if (!run.manager.bind()) return 0;
  if (run.arguments.count <= 1) {
    run.applyPackageFiles();
  } else {
    run.dispatchOption();
  }
  run.manager.unbind();
  return 0;
}
