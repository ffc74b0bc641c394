// The configuration manager's three entry points: apply a configuration file, export the
// device's configuration, and describe itself.
#include "manager/config_manager.h"

#include "manager/applied_files.h"
#include "manager/call_report.h"
#include "manager/components.h"
#include "manager/configuration_document.h"
#include "manager/document_apply.h"
#include "platform/device.h"
#include "platform/export.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = -1;

// The call's registry writes become durable here, in the call's one commit, before the call
// returns (its caller may then delete the file it applied). A failure is the call's error,
// with the file and the system's reason, never lost in silence.
device::Result storeSettings(device::Lock& lock) { return lock.commit(); }

std::int32_t finish(const CallReport& report, std::int32_t result = kOk) {
  report.writeLogEntry();
  if (result != kOk) return result;
  return report.hasErrors() ? kFailed : kOk;
}

Text problemText(const device::Result& result) { return textFromUtf8(result.problem()); }

// A file whose settings cannot be stored is kept: its caller leaves it for the next start.
std::int32_t keep(CallReport& report) {
  report.setOutcome(kOutcomeKept);
  return finish(report, kApplyNotStored);
}

std::int32_t applyFile(const WCHAR* path) {
  device::Lock lock;
  const WCHAR* file = path ? path : WSTR("");
  CallReport report("applyConfiguration", file);
  if (!lock.held()) {
    report.addError(WSTR("Cannot lock the device (%s); '%s' was not applied and is kept for the ")
                        WSTR("next start"),
                    problemText(lock.status()).c_str(), file);
    return keep(report);
  }

  // The record of applied files is read first: it also tells whether the registry can be read
  // at all, and a damaged registry is said as such, never blamed on the document.
  std::vector<AppliedFile> applied;
  device::Result registry = readAppliedFiles(applied);
  if (!registry) {
    report.addError(WSTR("The device's registry is damaged (%s); '%s' was not applied and is ")
                        WSTR("kept for the next start"),
                    problemText(registry).c_str(), file);
    return keep(report);
  }
  // Loaded first: a file too large for a document is refused before it is read at all.
  ComRef<IXMLDOMDocument> document = loadConfigurationFile(file, report);
  if (!document) return finish(report);

  AppliedFile identified;
  identified.path = file;
  const bool known = device::readFileIdentity(file, identified.identity).ok();
  if (known && holdsFile(applied, file, identified.identity)) {
    report.addNote(WSTR("'%s' was applied already: it is the very file an earlier call applied, ")
                       WSTR("which a crash or a power cut kept from being deleted; nothing was ")
                       WSTR("applied again"),
                   file);
    report.setOutcome(kOutcomeAppliedAlready);
    return finish(report);
  }

  if (!applyDocument(document.get(), file, report)) return finish(report);
  // Recorded in the call's transaction: the record lands with the settings, or neither does.
  device::Result stored = known ? recordAppliedFile(applied, identified) : device::Result();
  if (stored) stored = storeSettings(lock);
  if (!stored) {
    report.addError(WSTR("The settings of '%s' could not be stored (%s); nothing of it was ")
                        WSTR("applied, and the file is kept for the next start"),
                    file, problemText(stored).c_str());
    return keep(report);
  }
  report.setOutcome(kOutcomeApplied);
  return finish(report);
}

std::int32_t exportConfiguration(WCHAR* buffer, std::int32_t capacity) {
  device::Lock lock;
  const std::size_t room = buffer != nullptr && capacity > 0 ? std::size_t(capacity) : 0;
  if (room > 0) buffer[0] = 0;
  CallReport report("getConfiguration", WSTR(""));
  if (!lock.held()) {
    report.addError(WSTR("Cannot lock the device; the configuration was not exported"));
    return finish(report);
  }

  ComRef<IXMLDOMDocument> document = newExportDocument(report);
  if (!document) return finish(report);
  std::vector<Component> components = registeredComponents();
  if (components.empty()) report.addWarning(WSTR("No component is registered"));
  for (const Component& component : components) saveComponent(component, document.get(), report);
  device::Result stored = storeSettings(lock);
  if (!stored) {
    report.addError(WSTR("The settings changed by this call could not be stored (%s)"),
                    problemText(stored).c_str());
  }

  CreateDirectoryW(WSTR("\\Temp"), nullptr);
  Variant destination;
  destination.setString(QRV_EXPORT_FILE);
  if (FAILED(document->save(destination.get()))) {
    report.addError(WSTR("Cannot write '%s'"), QRV_EXPORT_FILE);
    return finish(report);
  }
  report.setFile(QRV_EXPORT_FILE);
  // A path cut to fit would name another file: the caller gets all of it or nothing.
  if (room > 0 && !textCopy(buffer, room, QRV_EXPORT_FILE)) buffer[0] = 0;
  return finish(report);
}

std::int32_t describe(WCHAR* buffer, std::int32_t capacity) {
  device::Lock lock;
  CallReport report("getInfo", WSTR(""));
  Text line = WSTR("CVConfigManager 1.0");
  std::vector<Component> components = registeredComponents();
  if (components.empty()) line += WSTR(": no components");
  for (std::size_t i = 0; i < components.size(); ++i) {
    line += i == 0 ? WSTR(": ") : WSTR("; ");
    line += components[i].id;
    if (!components[i].name.empty()) line += WSTR(" ") + components[i].name;
  }
  if (buffer != nullptr && capacity > 0) textCopy(buffer, std::size_t(capacity), line.c_str());
  return finish(report);
}

// Runs an entry point's body: nothing thrown inside (the manager's own allocations) leaves an
// entry point.
template <typename Body>
std::int32_t guardedEntry(Body body) {
  try {
    return body();
  } catch (...) {
    return kFailed;
  }
}

}  // namespace

QRV_EXPORT std::int32_t applyConfiguration(const WCHAR* path) {
  return guardedEntry([&] { return applyFile(path); });
}

QRV_EXPORT std::int32_t getConfiguration(WCHAR* buffer, std::int32_t capacity) {
  return guardedEntry([&] { return exportConfiguration(buffer, capacity); });
}

QRV_EXPORT std::int32_t getInfo(WCHAR* buffer, std::int32_t capacity) {
  return guardedEntry([&] { return describe(buffer, capacity); });
}
