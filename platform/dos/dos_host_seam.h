// What every host operation of the DOS layer asks first, and what its caches and readers
// look at to know their bytes may be old: the fault injector (tests make the host fail
// through it) and the count of the program's waits for input, after which another program
// may have changed any file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos.h"

namespace platform {

class HostSeam {
 public:
  void SetInjector(FaultInjector* injector) { injector_ = injector; }
  // Raises the errno the injector answers for the operation, if any.
  void Check(HostOp op, const std::string& hostPath) const { CheckFault(injector_, op, hostPath); }
  // The errno the injector answers for the operation, 0 for none.
  int Fault(HostOp op, const std::string& hostPath) const {
    return injector_ != nullptr ? injector_->Fault(op, hostPath).value_or(0) : 0;
  }
  // The injector now, and the slot that holds it for a reader that asks it later.
  FaultInjector* injector() const { return injector_; }
  FaultInjector* const& injectorSlot() const { return injector_; }

  void AfterWait() { ++waits_; }
  const std::uint64_t& waits() const { return waits_; }

 private:
  FaultInjector* injector_ = nullptr;
  std::uint64_t waits_ = 0;
};

}  // namespace platform
