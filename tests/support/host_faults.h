// Host failures on demand, for the tests of what the program does when a disk is full, a
// device is not ready or a folder is write-protected.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace testing_support {

// Fails host operations of one kind on paths under a prefix, after letting `pass` of them go.
class HostFaults : public platform::FaultInjector {
 public:
  struct Rule {
    platform::HostOp op;
    std::string pathPrefix;
    int hostErrno;
    int pass = 0;
  };
  std::vector<Rule> rules;
  std::optional<int> Fault(platform::HostOp op, const std::string& hostPath) override;
};

}  // namespace testing_support
