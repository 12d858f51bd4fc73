/*
 * Lets a test choose which host operations fail: the first matching rule with its passes used up
 * supplies the error number.
 */
#include "support/host_faults.h"

namespace testing_support {

std::optional<int> HostFaults::Fault(platform::HostOp op, const std::string& hostPath) {
  for (Rule& rule : rules) {
    if (rule.op != op || hostPath.rfind(rule.pathPrefix, 0) != 0) continue;
    if (rule.pass > 0) {
      --rule.pass;
      continue;
    }
    return rule.hostErrno;
  }
  return std::nullopt;
}

}  // namespace testing_support
