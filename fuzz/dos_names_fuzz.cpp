// Fuzz target of the DOS names of a host folder: for any set of host names, every DOS name
// given is a valid 8.3 name, no two are alike, each types back as itself, the assignment does
// not depend on the order the host lists the folder in, and through the DOS layer each name
// leads back to its own host file. Then the same over a remembered folder: listed once, changed
// (some names gone, others new), and listed again by another process, every name still there
// keeps its DOS name, and a third process reaches each file by its name without listing.
// Each input is taken under one code page, chosen by its length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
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

using Listing = std::map<std::string, std::string>;  // host name -> DOS name

Listing ListFolder(const platform::Dos& dos) {
  Listing listing;
  for (const platform::DirEntry& e : dos.List("C:\\R", "*.*", platform::attr::kHidden)) {
    Check(listing.emplace(e.hostName, e.dosName).second);
  }
  return listing;
}

void CheckNames(const Listing& listing, platform::CodePage page) {
  std::set<std::string> dosNames;
  for (const auto& [host, dos] : listing) {
    Check(dosnames::IsShortName(dos) && dosNames.insert(dos).second);
    const dosnames::TypedName typed = dosnames::CanonicalName(dos, page);
    Check(typed.kind == dosnames::Typed::Name && typed.name == dos);
  }
}

// The input after its first NUL: a byte whose bits keep the first listing's names (by place),
// then the names that come.
void FuzzRememberedFolder(const std::vector<std::string>& first, const std::uint8_t* data, std::size_t size,
                          platform::CodePage page) {
  static fuzz_support::TempFolder root;
  const std::filesystem::path drive = std::filesystem::path(root.path()) / "c";
  const std::filesystem::path folder = drive / "R";
  std::filesystem::remove_all(root.path() + "/state");
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(folder);
  platform::DosSettings settings;
  settings.driveFolders['C' - 'A'] = drive.string();
  settings.stateFolder = root.path() + "/state";
  settings.codePage = page;
  for (const std::string& name : first) std::ofstream(folder / name) << name;
  const Listing before = ListFolder(platform::Dos(settings));
  CheckNames(before, page);
  const std::uint8_t keep = size > 0 ? data[0] : 0xFF;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i < 8 && (keep & (1u << i)) == 0) {
      std::filesystem::remove(folder / first[i]);
    } else {
      kept.push_back(first[i]);
    }
  }
  for (const std::string& name : HostNames(data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0)) {
    std::ofstream(folder / name) << name;
  }
  const Listing after = ListFolder(platform::Dos(settings));
  CheckNames(after, page);
  for (const std::string& name : kept) Check(after.at(name) == before.at(name));
  platform::Dos third(settings);
  for (const auto& [host, dos] : after) Check(third.HostPath("C:\\R\\" + dos) == (folder / host).string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const int> known = platform::CodePage::Known();
  const std::size_t pageIndex = size % known.size();
  const platform::CodePage page = *platform::CodePage::OfNumber(known[pageIndex]);
  static std::vector<std::unique_ptr<fuzz_support::OneDrive>> drives(known.size());
  if (!drives[pageIndex]) drives[pageIndex] = std::make_unique<fuzz_support::OneDrive>(page);
  fuzz_support::OneDrive& drive = *drives[pageIndex];
  const std::uint8_t* const end = data + size;
  const std::uint8_t* const nul = std::find(data, end, std::uint8_t{0});
  const std::vector<std::string> hostNames = HostNames(data, static_cast<std::size_t>(nul - data));
  if (nul != end) FuzzRememberedFolder(hostNames, nul + 1, static_cast<std::size_t>(end - nul - 1), page);
  const std::vector<std::string> dosNames = dosnames::AssignShortNames(hostNames, page);
  Check(dosNames.size() == hostNames.size());
  Check(std::set<std::string>(dosNames.begin(), dosNames.end()).size() == dosNames.size());
  for (std::size_t i = 0; i < dosNames.size(); ++i) {
    Check(dosnames::IsShortName(dosNames[i]) && !dosnames::NamesDevice(dosNames[i]));
    const dosnames::TypedName typed = dosnames::CanonicalName(dosNames[i], page);
    Check(typed.kind == dosnames::Typed::Name && typed.name == dosNames[i]);
    // A name that is an 8.3 name without loss keeps it, unless another name is that too.
    const std::optional<std::string> plain = dosnames::PlainName(hostNames[i], page);
    const bool twin = std::count_if(hostNames.begin(), hostNames.end(), [&](const std::string& other) {
                        return dosnames::PlainName(other, page) == plain;
                      }) > 1;
    if (plain && !twin) Check(dosNames[i] == *plain);
  }
  std::vector<std::string> reversed(hostNames.rbegin(), hostNames.rend());
  const std::vector<std::string> reversedNames = dosnames::AssignShortNames(reversed, page);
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
