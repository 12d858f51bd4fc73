// The state folder as a hostile environment leaves it: links planted inside, a FIFO or a huge
// sparse file where a memory lies, host names that lead out of the folder, a folder others
// may write, a damaged memory, one of the format before, one of another folder whose identity
// hashed alike. Each case: a folder of two long names listed once (its memory written), the
// state folder tampered with, a third name added, and the folder listed by a new process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/memory_names.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using platform::Dos;
using testing_support::ErrorOf;
using testing_support::MemoryHash;
using testing_support::TempDrives;
using Names = std::map<std::string, std::string>;

const std::string kOne = "report number one.txt";
const std::string kTwo = "report number two.txt";
const std::string kNew = "report number a.txt";  // sorts first: by itself it would take ~1

Names Aliases(const Dos& dos) {
  Names names;
  for (const platform::DirEntry& e : dos.List("C:\\", "*.*", platform::attr::kHidden)) names[e.dosName] = e.hostName;
  return names;
}

// The memory kept the first two names and gave the newcomer the next one.
const Names kRemembered = {{"REPORT~1.TXT", kOne}, {"REPORT~2.TXT", kTwo}, {"REPORT~3.TXT", kNew}};
// The folder alone, as with no memory.
const Names kFolderAlone = {{"REPORT~1.TXT", kNew}, {"REPORT~2.TXT", kOne}, {"REPORT~3.TXT", kTwo}};

class Tampered {
 public:
  Tampered() {
    drives.Write('C', kOne, "ONE");
    drives.Write('C', kTwo, "TWO");
    Aliases(Dos(drives.settings()));
    for (const auto& entry : fs::directory_iterator(aliases())) {
      if (entry.path().filename().string().front() != '.') memory = entry.path().string();
    }
    EXPECT_FALSE(memory.empty());
    original = TempDrives::ReadHostFile(memory);
  }
  std::string aliases() const { return drives.stateFolder() + "/aliases"; }
  std::string outside(const std::string& name) const { return drives.outside() + "/" + name; }
  // The memory with a piece of its text replaced, as it is to stay.
  void Replace(const std::string& piece, const std::string& by) {
    const std::size_t at = original.find(piece);
    ASSERT_NE(at, std::string::npos) << piece;
    original.replace(at, piece.size(), by);
    TempDrives::WriteHostFile(memory, original);
  }

  TempDrives drives;
  std::string memory;
  std::string original;
  std::unique_ptr<Dos> lister;  // the process that lists after the tampering
};

// The memory of the format before this one, as its writer named and wrote it.
std::string OlderMemory(const std::string& resolvedFolder, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string bytes("LUMAVEX-ALIASES 1\0", 18);
  bytes += std::string(32, '0') + resolvedFolder + std::string(1, '\0');
  for (const auto& [dos, host] : pairs) bytes += dos + std::string(1, '\0') + host + std::string(1, '\0');
  return bytes;
}

struct Case {
  const char* what;
  std::function<void(Tampered&)> tamper;
  Names expected;  // the new process's listing
  std::function<void(Tampered&)> check;
};

TEST(AliasMemoryTrust, TheStateFolderIsUsedOnlyAsFarAsItCanBeTrusted) {
  const auto rememberedAfter = [](Tampered& t) {
    // What the new process wrote is a memory the next one reads.
    EXPECT_EQ(Aliases(Dos(t.drives.settings())), kRemembered);
  };
  const auto untouched = [](Tampered& t) { EXPECT_EQ(TempDrives::ReadHostFile(t.memory), t.original); };
  const auto replacedByAMemory = [](Tampered& t) {
    struct stat st;
    ASSERT_EQ(::lstat(t.memory.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_LT(st.st_size, 4096);
    // A memory of the names as they were listed: none of them moves for a newcomer.
    t.drives.Write('C', "report number 0.txt", "0");
    Names later = kFolderAlone;
    later["REPORT~4.TXT"] = "report number 0.txt";
    EXPECT_EQ(Aliases(Dos(t.drives.settings())), later);
  };
  const std::vector<Case> cases = {
      {"a link at the writer's temporary name",
       [](Tampered& t) {
         // Planted after the process wrote a memory already (and cleared what it found).
         t.drives.Write('C', "side/long side name.txt", "SIDE");
         t.lister = std::make_unique<Dos>(t.drives.settings());
         t.lister->List("C:\\SIDE", "*.*", 0);
         TempDrives::WriteHostFile(t.outside("precious"), "PRECIOUS");
         fs::create_symlink(t.outside("precious"), t.aliases() + "/.new-" + std::to_string(::getpid()));
       },
       kRemembered,
       [&](Tampered& t) {
         EXPECT_EQ(TempDrives::ReadHostFile(t.outside("precious")), "PRECIOUS");
         rememberedAfter(t);
       }},
      {"a dangling link at the lock",
       [](Tampered& t) {
         fs::remove(t.aliases() + "/.lock");
         fs::create_symlink(t.outside("made"), t.aliases() + "/.lock");
       },
       kRemembered,
       [&](Tampered& t) {
         EXPECT_FALSE(fs::exists(t.outside("made")));
         rememberedAfter(t);
       }},
      {"a FIFO at the memory",
       [](Tampered& t) {
         fs::remove(t.memory);
         ASSERT_EQ(::mkfifo(t.memory.c_str(), 0600), 0);
       },
       kFolderAlone, replacedByAMemory},
      {"a huge sparse memory", [](Tampered& t) { fs::resize_file(t.memory, std::uintmax_t{100} << 30); }, kFolderAlone,
       replacedByAMemory},
      {"a damaged memory", [](Tampered& t) { TempDrives::WriteHostFile(t.memory, "damaged"); }, kFolderAlone,
       replacedByAMemory},
      {"a memory that gives a device's name", [](Tampered& t) { t.Replace("REPORT~1.TXT", "CON.TXT"); },
       kFolderAlone, replacedByAMemory},
      {"a memory of zeros", [](Tampered& t) { TempDrives::WriteHostFile(t.memory, std::string(64, '\0')); },
       kFolderAlone, replacedByAMemory},
      {"a host name that leads out of the folder",
       [](Tampered& t) {
         TempDrives::WriteHostFile(t.outside("x"), "SECRET");
         TempDrives::WriteHostFile(t.memory, t.original + std::string("X.TXT\0../outside/x\0", 19));
       },
       kFolderAlone,
       [&](Tampered& t) {
         Dos dos(t.drives.settings());
         EXPECT_EQ(ErrorOf([&] { dos.Open("X.TXT", platform::OpenMode::Input, 1); }), platform::err::kFileNotFound);
         replacedByAMemory(t);
       }},
      {"a state folder others may write",
       [](Tampered& t) { fs::permissions(t.drives.stateFolder(), fs::perms::group_write, fs::perm_options::add); },
       kFolderAlone, untouched},
      {"an aliases folder others may write",
       [](Tampered& t) { fs::permissions(t.aliases(), fs::perms::others_write, fs::perm_options::add); }, kFolderAlone,
       untouched},
      {"an aliases folder that is a link",
       [](Tampered& t) {
         fs::rename(t.aliases(), t.outside("aliases"));
         fs::create_directory_symlink(t.outside("aliases"), t.aliases());
         t.memory = t.outside("aliases") + "/" + fs::path(t.memory).filename().string();
       },
       kFolderAlone, untouched},
      {"another folder's memory whose identity hashed alike",
       [](Tampered& t) { t.Replace(" inode ", " inode 0"); }, kFolderAlone, untouched},
      {"a newer program's memory", [](Tampered& t) { t.Replace("LUMAVEX-ALIASES 2", "LUMAVEX-ALIASES 3"); },
       kFolderAlone, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tampered t;
    c.tamper(t);
    t.drives.Write('C', kNew, "A");
    if (!t.lister) t.lister = std::make_unique<Dos>(t.drives.settings());
    // A listing that waited on a FIFO for ever would never come back.
    auto listed = std::async(std::launch::async, [&] { return Aliases(*t.lister); });
    if (listed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the listing waits";
      ::close(::open(t.memory.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
      listed.wait();
      continue;
    }
    try {
      EXPECT_EQ(listed.get(), c.expected);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the listing ended with " << error.what();
      continue;
    }
    c.check(t);
  }
}

// A memory of the format before is taken up with every alias where it was, its DOS names
// upper-cased by today's table (a name that then meets a file holding it gives way), and it
// is replaced by one of today's format. Its names are code page 437's: a run under another
// code page leaves it for 437 and keeps a memory of its own.
TEST(AliasMemoryTrust, AMemoryOfTheFormatBeforeIsTakenUp) {
  TempDrives drives;
  drives.Write('C', kOne, "ONE");
  drives.Write('C', kTwo, "TWO");
  drives.Write('C', "\xC3\xA0 la carte.txt", "CARTE");
  drives.Write('C', "ALACAR~1.TXT", "LITERAL");
  drives.Write('C', "\xC3\xAA tre.txt", "ETRE");
  const std::string folder = fs::canonical(drives.folder('C')).string();
  fs::create_directories(drives.stateFolder() + "/aliases");
  const std::string older = drives.stateFolder() + "/aliases/" + MemoryHash(folder);
  const std::string olderBytes = OlderMemory(folder, {{"REPORT~1.TXT", kTwo},
                                                      {"REPORT~2.TXT", kOne},
                                                      {"\x85LACAR~1.TXT", "\xC3\xA0 la carte.txt"},
                                                      {"\x88TRE~1.TXT", "\xC3\xAA tre.txt"}});
  TempDrives::WriteHostFile(older, olderBytes);
  platform::DosSettings under866 = drives.settings();
  under866.codePage = *platform::CodePage::OfNumber(866);
  EXPECT_EQ(Aliases(Dos(under866))["REPORT~1.TXT"], kOne);
  EXPECT_EQ(TempDrives::ReadHostFile(older), olderBytes);
  // Before any listing takes the memory up, a name it looked up is the file the listing gives
  // that name, not the one the memory gave it.
  EXPECT_EQ(fs::path(Dos(drives.settings()).HostPath("C:\\ALACAR~1.TXT")).filename(), "ALACAR~1.TXT");
  const Names expected = {{"REPORT~1.TXT", kTwo},
                          {"REPORT~2.TXT", kOne},
                          {"ALACAR~1.TXT", "ALACAR~1.TXT"},
                          {"ALACAR~2.TXT", "\xC3\xA0 la carte.txt"},
                          {"ETRE~1.TXT", "\xC3\xAA tre.txt"}};
  EXPECT_EQ(Aliases(Dos(drives.settings())), expected);
  EXPECT_FALSE(fs::exists(older));
  std::size_t memories = 0;
  for (const auto& entry : fs::directory_iterator(drives.stateFolder() + "/aliases")) {
    if (entry.path().filename().string().front() == '.') continue;
    ++memories;
    EXPECT_TRUE(TempDrives::ReadHostFile(entry.path().string()).starts_with(std::string("LUMAVEX-ALIASES 2\0", 18)));
  }
  EXPECT_EQ(memories, 2u);  // 437's and 866's
  drives.Write('C', kNew, "A");
  Names later = expected;
  later["REPORT~3.TXT"] = kNew;
  EXPECT_EQ(Aliases(Dos(drives.settings())), later);
}

}  // namespace
