// Fuzz target of the alias memory's parser, which reads whatever bytes lie in the state
// folder: any bytes, as a memory of this format or of the one before, give a memory that is
// missing, another program's or read, and a memory read holds only pairs of an 8.3 DOS name
// as DOS types it (no device's) and a plain host name, its holders sorted, its look-ups each
// other's inverse.
// Dealt over, it gives names that, written and read back, deal the same names again.
// The first byte picks the code page and how the rest is framed: as the whole file, after a
// head of this format (the folder's own identity, or its inode born at another time), or after
// a head of the format before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_alias_memory.h"
#include "platform/dos/dos_names.h"

namespace {

using fuzz_support::Check;
using platform::CodePage;
using platform::RememberedFolder;
namespace dosnames = platform::dosnames;

const std::string kKey = "fs 00000000000000aa inode 0000000000000010 born 0000000063000000.00000000";
const std::string kRebornKey = "fs 00000000000000aa inode 0000000000000010 born 0000000064000000.00000000";
const std::string kFile = "00000000000000aa-437";
const std::string kHint = "/srv/folder";
constexpr std::string_view kResolved = "/srv/folder";

// A head of this format for `key` under `page`, up to the holders' count (which the input
// gives).
std::string Head(const std::string& key, CodePage page) {
  std::string head = RememberedFolder::Encode(key, kHint, page, {}, dosnames::ShortNames());
  head.resize(head.size() - 16);
  return head;
}

void CheckRead(const RememberedFolder& folder, CodePage page) {
  const dosnames::Remembered& remembered = folder.remembered();
  Check(std::is_sorted(remembered.holders.begin(), remembered.holders.end()));
  if (folder.kind() != RememberedFolder::Kind::Read) {
    Check(remembered.aliases.empty() && remembered.holders.empty());
    return;
  }
  for (const auto& [host, dos] : remembered.aliases) {
    Check(dosnames::IsShortName(dos) && !dosnames::NamesDevice(dos));
    const dosnames::TypedName typed = dosnames::CanonicalName(dos, page);
    Check(typed.kind == dosnames::Typed::Name && typed.name == dos);
    Check(!host.empty() && host != "." && host != ".." && host.find('/') == std::string_view::npos);
    Check(host.find('\0') == std::string_view::npos);
  }
  for (const auto& [host, dos] : remembered.aliases) {
    const auto back = folder.HostOf(dos);
    const auto alias = folder.DosNameOf(host);
    if (folder.reborn()) {
      Check(!back && !alias);
      continue;
    }
    if (back) Check(folder.DosNameOf(*back) == dos);
    if (alias) Check(folder.HostOf(*alias) == host);
  }
}

// The names dealt over the memory to its own host names, written and read again, deal the
// same names: none moves.
void CheckDealtAgain(const RememberedFolder& folder, CodePage page) {
  std::vector<std::string> hostNames;
  std::set<std::string_view> seen;
  for (const auto& [host, dos] : folder.remembered().aliases) {
    if (seen.insert(host).second) hostNames.emplace_back(host);
  }
  dosnames::Remembered scratch;
  const dosnames::Remembered& over = folder.For(hostNames, scratch);
  const dosnames::ShortNames names = dosnames::AssignShortNames(hostNames, over, page);
  Check(names.dosNames.size() == hostNames.size());
  std::set<std::string> unique;
  for (const std::string& name : names.dosNames) {
    Check(name.empty() || (dosnames::IsShortName(name) && unique.insert(name).second));
  }
  if (!names.changed) return;
  const std::string bytes = RememberedFolder::Encode(kKey, kHint, page, hostNames, names);
  const std::shared_ptr<RememberedFolder> again = RememberedFolder::FromBytes(kKey, kFile, kHint, page, bytes);
  Check(again->kind() == RememberedFolder::Kind::Read && !again->reborn());
  CheckRead(*again, page);
  Check(dosnames::AssignShortNames(hostNames, again->remembered(), page).dosNames == names.dosNames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const int> known = CodePage::Known();
  const CodePage page = *CodePage::OfNumber(known[(data[0] >> 2) % known.size()]);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::shared_ptr<RememberedFolder> folder;
  switch (data[0] & 3) {
    case 0:
      folder = RememberedFolder::FromBytes(kKey, kFile, kHint, page, std::string(rest));
      break;
    case 1:
      folder = RememberedFolder::FromBytes(kKey, kFile, kHint, page, Head(kKey, page).append(rest));
      Check(folder->kind() != RememberedFolder::Kind::None && !folder->reborn());
      break;
    case 2:
      folder = RememberedFolder::FromBytes(kRebornKey, kFile, kHint, page, Head(kKey, page).append(rest));
      Check(folder->kind() != RememberedFolder::Kind::None);
      Check(folder->kind() != RememberedFolder::Kind::Read || folder->reborn());
      break;
    default: {
      std::string bytes("LUMAVEX-ALIASES 1\0", 18);
      bytes.append(32, '0').append(kResolved).push_back('\0');
      folder = RememberedFolder::FromOlder(kKey, kFile, kHint, "older", kResolved, bytes.append(rest));
      Check(folder->kind() != RememberedFolder::Kind::None);
      Check(folder->kind() != RememberedFolder::Kind::Read || folder->remembered().rewrite);
      break;
    }
  }
  // A memory of the format before holds code page 437's names.
  const CodePage namesPage = (data[0] & 3) == 3 ? *CodePage::OfNumber(437) : page;
  CheckRead(*folder, namesPage);
  if (folder->kind() == RememberedFolder::Kind::Read) CheckDealtAgain(*folder, namesPage);
  return 0;
}
