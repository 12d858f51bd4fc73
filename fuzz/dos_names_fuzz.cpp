// Fuzz target of the DOS names of a host folder: for any set of host names, every DOS name
// given is a valid 8.3 name, no two are alike, each types back as itself, the assignment does
// not depend on the order the host lists the folder in, and through the DOS layer each name
// leads back to its own host file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

namespace {

using fuzz_support::Check;
namespace dosnames = platform::dosnames;

// Host names from the input: separated by '/', which no host name holds; at most 12, each at
// most 255 bytes, without "." and "..", each once.
std::vector<std::string> HostNames(const std::uint8_t* data, std::size_t size) {
  std::set<std::string> names;
  std::string name;
  const auto take = [&] {
    if (!name.empty() && name != "." && name != ".." && name.size() <= 255 && names.size() < 12) names.insert(name);
    name.clear();
  };
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '/') {
      take();
    } else if (data[i] != 0) {
      name.push_back(static_cast<char>(data[i]));
    }
  }
  take();
  return {names.begin(), names.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::OneDrive drive;
  const std::vector<std::string> hostNames = HostNames(data, size);
  const std::vector<std::string> dosNames = dosnames::AssignShortNames(hostNames);
  Check(dosNames.size() == hostNames.size());
  Check(std::set<std::string>(dosNames.begin(), dosNames.end()).size() == dosNames.size());
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    Check(dosnames::IsShortName(dosNames[i]));
    const dosnames::TypedName typed = dosnames::CanonicalName(dosNames[i]);
    Check(typed.kind == dosnames::Typed::Name && typed.name == dosNames[i]);
    // A name that is an 8.3 name without loss keeps it, unless another name is that too.
    const std::optional<std::string> plain = dosnames::PlainName(hostNames[i]);
    const bool twin = std::count_if(hostNames.begin(), hostNames.end(), [&](const std::string& other) {
                        return dosnames::PlainName(other) == plain;
                      }) > 1;
    if (plain && !twin) Check(dosNames[i] == *plain);
  }
  std::vector<std::string> reversed(hostNames.rbegin(), hostNames.rend());
  const std::vector<std::string> reversedNames = dosnames::AssignShortNames(reversed);
  for (std::size_t i = 0; i < dosNames.size(); ++i) Check(reversedNames[dosNames.size() - 1 - i] == dosNames[i]);

  // The same names in a real folder, reached by their DOS names.
  const std::filesystem::path folder = std::filesystem::path(drive.folder.path()) / "F";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const std::string& name : hostNames) {
    std::ofstream(folder / name) << name;
  }
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    Check(drive.dos->HostPath("C:\\F\\" + dosNames[i]) == (folder / hostNames[i]).string());
  }
  return 0;
}
