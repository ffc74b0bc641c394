// The observer of an apply: one pointer for the whole process.
#include "platform/apply_observer.h"

namespace device {
namespace {
ApplyObserver* gObserver = nullptr;
}  // namespace

ApplyObserver* applyObserver() { return gObserver; }

ObserverScope::ObserverScope(ApplyObserver* observer) : previous_(gObserver) {
  gObserver = observer;
}

ObserverScope::~ObserverScope() { gObserver = previous_; }

}  // namespace device
