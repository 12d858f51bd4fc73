// The alias memory through what other programs and the host do while it is in use: folders
// swapped at a path during a listing, an overlayfs copy-up (a new birth time) and the memories
// named as they were before it, another instance stopped while it holds the writers' lock, and
// the state folder removed or replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "support/memory_names.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using platform::Dos;
using testing_support::MemoryHash;
using testing_support::TempDrives;
using Names = std::map<std::string, std::string>;

Names Aliases(const Dos& dos, std::string_view folder) {
  Names names;
  for (const platform::DirEntry& e : dos.List(folder, "*.*", platform::attr::kHidden)) names[e.dosName] = e.hostName;
  return names;
}

std::string FirstLine(Dos& dos, std::string_view name) {
  dos.Open(name, platform::OpenMode::Input, 1);
  std::string line = dos.LineInput(1);
  dos.Close(1);
  return line;
}

// The memory files of a state folder.
std::vector<fs::path> Memories(const TempDrives& drives) {
  std::vector<fs::path> memories;
  for (const auto& entry : fs::directory_iterator(drives.stateFolder() + "/aliases")) {
    if (entry.path().filename().string().front() != '.') memories.push_back(entry.path());
  }
  return memories;
}

// The folder identity a memory holds: the field after its header, stamp and code page.
std::string IdentityIn(const std::string& memory) {
  const std::size_t identity = memory.find('\0', 18) + 1;
  return memory.substr(identity, memory.find('\0', identity) - identity);
}

// A memory written under the name of before, or for the folder's inode with another birth
// time (as an overlayfs copy-up gives), is the folder's while one of its names is listed: the
// newcomer that sorts first takes the next name, and the memory is written anew, under its
// name of today with the folder's birth time.
TEST(AliasMemoryHostChanges, MemoriesOfTheFoldersInodeWithAnotherNameOrBirthTimeAreTakenUp) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
      {"named by the whole identity",
       [](const fs::path& memory) {
         fs::rename(memory, memory.parent_path() / (MemoryHash(IdentityIn(TempDrives::ReadHostFile(memory))) + "-437"));
       }},
      {"another birth time",
       [](const fs::path& memory) {
         std::string bytes = TempDrives::ReadHostFile(memory);
         const std::size_t born = bytes.find(" born ");
         ASSERT_NE(born, std::string::npos);
         char& digit = bytes[born + 6 + 15];
         digit = digit == '0' ? '1' : '0';
         TempDrives::WriteHostFile(memory.string(), bytes);
       }},
  };
  for (const auto& [what, change] : cases) {
    TempDrives drives;
    drives.Write('C', "report number one.txt", "ONE");
    drives.Write('C', "report number two.txt", "TWO");
    Aliases(Dos(drives.settings()), "C:\\");
    ASSERT_EQ(Memories(drives).size(), 1u);
    const fs::path memory = Memories(drives).front();
    const std::string identity = IdentityIn(TempDrives::ReadHostFile(memory.string()));
    change(memory);
    drives.Write('C', "report number a.txt", "A");
    Dos dos(drives.settings());
    EXPECT_EQ(FirstLine(dos, "REPORT~1.TXT"), "ONE") << what;
    EXPECT_EQ(Aliases(dos, "C:\\"), (Names{{"REPORT~1.TXT", "report number one.txt"},
                                          {"REPORT~2.TXT", "report number two.txt"},
                                          {"REPORT~3.TXT", "report number a.txt"}}))
        << what;
    EXPECT_EQ(Memories(drives), std::vector<fs::path>{memory}) << what;
    EXPECT_EQ(IdentityIn(TempDrives::ReadHostFile(memory.string())), identity) << what;
  }
}

// What a child running in an overlay mount found: skipped (with why), or what failed ("" none).
struct OverlayOutcome {
  bool skipped = false;
  std::string text;
};

// Runs `work` in a child with its own user and mount namespaces, on an overlay mount (at the
// path it is given) of the folder `lower`, with the upper and work folders beside it.
OverlayOutcome InOverlay(const std::string& lower, const std::function<OverlayOutcome(const std::string&)>& work) {
  const std::string root = fs::path(lower).parent_path().string();
  for (const char* folder : {"/upper", "/work", "/merged"}) fs::create_directories(root + folder);
  int report[2];
  if (::pipe(report) != 0) return {false, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const auto end = [&](char kind, const std::string& text) {
      const std::string bytes = kind + text;
      if (::write(report[1], bytes.data(), bytes.size()) < 0) std::_Exit(2);
      std::_Exit(0);
    };
    const auto because = [](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) end('S', because("unshare"));
    const auto put = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
      const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) ::close(fd);
      return written;
    };
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + uid + " 1") ||
        !put("/proc/self/gid_map", "0 " + gid + " 1")) {
      end('S', because("the user namespace's map"));
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string options = "lowerdir=" + lower + ",upperdir=" + root + "/upper,workdir=" + root + "/work,userxattr";
    if (::mount("overlay", (root + "/merged").c_str(), "overlay", 0, options.c_str()) != 0) end('S', because("overlay mount"));
    try {
      const OverlayOutcome outcome = work(root + "/merged");
      end(outcome.skipped ? 'S' : 'F', outcome.text);
    } catch (const std::exception& error) {
      end('F', error.what());
    }
  }
  ::close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  // The work folder's own folder is made unreadable: opened for the fixture to remove it.
  std::error_code ignored;
  fs::permissions(root + "/work/work", fs::perms::owner_all, ignored);
  if (text.empty()) return {false, "the child ended without a word"};
  return {text.front() == 'S', text.substr(1)};
}

std::int64_t BirthOf(const std::string& path) {
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0) return -1;
  return sx.stx_btime.tv_sec * 1'000'000'000 + sx.stx_btime.tv_nsec;
}

// On an overlayfs drive the first write into a folder of the lower layer copies it up: same
// inode, new birth time. The folder keeps its memory: the user's readme.txt keeps README.TXT
// when another program saves README.TXT beside it, and within one run a name on screen still
// opens its file after a newcomer that sorts first.
TEST(AliasMemoryHostChanges, AFolderKeepsItsMemoryWhenOverlayfsCopiesItUp) {
  TempDrives drives;
  const std::string lower = drives.outside() + "/layers/lower";
  TempDrives::WriteHostFile(lower + "/docs/readme.txt", "USER'S");
  TempDrives::WriteHostFile(lower + "/reports/report number one.txt", "ONE");
  TempDrives::WriteHostFile(lower + "/reports/report number two.txt", "TWO");
  const OverlayOutcome outcome = InOverlay(lower, [&](const std::string& merged) {
    std::string failed;
    platform::DosSettings settings = drives.settings();
    settings.driveFolders['C' - 'A'] = merged;
    Aliases(Dos(settings), "C:\\DOCS");
    const std::int64_t born = BirthOf(merged + "/docs");
    TempDrives::WriteHostFile(merged + "/docs/README.TXT", "NEWCOMER");
    if (BirthOf(merged + "/docs") == born) return OverlayOutcome{true, "the copy-up kept the birth time"};
    const Names docs = Aliases(Dos(settings), "C:\\DOCS");
    if (docs != Names{{"README.TXT", "readme.txt"}, {"README~1.TXT", "README.TXT"}}) failed += "docs: README.TXT moved\n";

    Dos dos(settings);
    Aliases(dos, "C:\\REPORTS");
    TempDrives::WriteHostFile(merged + "/reports/report number a.txt", "A");
    if (FirstLine(dos, "C:\\REPORTS\\REPORT~1.TXT") != "ONE") failed += "reports: REPORT~1.TXT opened another file\n";
    if (Aliases(dos, "C:\\REPORTS")["REPORT~3.TXT"] != "report number a.txt") failed += "reports: names moved\n";
    return OverlayOutcome{false, failed};
  });
  if (outcome.skipped) GTEST_SKIP() << "no overlay mount here: " << outcome.text;
  EXPECT_EQ(outcome.text, "");
}

// The state folder's lock, held as another instance stopped in its moment would hold it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& stateFolder)
      : fd_(::open((stateFolder + "/aliases/.lock").c_str(), O_RDWR | O_CLOEXEC)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

// A lock held elsewhere costs a listing a bounded wait once, and nothing at the listings after
// it; the names dealt meanwhile stay this process's (another file gone does not move them),
// and are saved once the lock is free again.
TEST(AliasMemoryHostChanges, ALockHeldElsewhereIsWaitedForABoundedTimeAndTheNamesKept) {
  using Clock = std::chrono::steady_clock;
  TempDrives drives;
  drives.Write('C', "report number one.txt", "ONE");
  drives.Write('C', "report number two.txt", "TWO");
  Aliases(Dos(drives.settings()), "C:\\");
  HeldLock lock(drives.stateFolder());
  ASSERT_TRUE(lock.held());
  drives.Write('C', "report number a.txt", "A");
  Dos dos(drives.settings());
  const Names dealt = {{"REPORT~1.TXT", "report number one.txt"},
                       {"REPORT~2.TXT", "report number two.txt"},
                       {"REPORT~3.TXT", "report number a.txt"}};
  const Clock::time_point start = Clock::now();
  std::future<Names> first = std::async(std::launch::async, [&] { return Aliases(dos, "C:\\"); });
  if (first.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    lock.Release();
    FAIL() << "the listing waits for the lock";
  }
  EXPECT_EQ(first.get(), dealt);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

  drives.Write('C', "report number b.txt", "B");
  fs::remove(drives.Path('C', "report number one.txt"));
  const Clock::time_point again = Clock::now();
  EXPECT_EQ(FirstLine(dos, "REPORT~3.TXT"), "A");
  const Names later = {{"REPORT~2.TXT", "report number two.txt"},
                       {"REPORT~3.TXT", "report number a.txt"},
                       {"REPORT~1.TXT", "report number b.txt"}};
  EXPECT_EQ(Aliases(dos, "C:\\"), later);
  EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(500));

  lock.Release();
  EXPECT_EQ(Aliases(dos, "C:\\"), later);
  EXPECT_EQ(Aliases(Dos(drives.settings()), "C:\\"), later);
}

// A holder that goes on writing is alive, however long it keeps the lock: it is waited for,
// and the listing after it writes its own memory, so instances listing at once on a busy
// host take turns instead of dealing names each for itself.
TEST(AliasMemoryHostChanges, AHolderThatGoesOnWritingIsWaitedFor) {
  using Clock = std::chrono::steady_clock;
  TempDrives drives;
  drives.Write('C', "report number one.txt", "ONE");
  Aliases(Dos(drives.settings()), "C:\\");
  HeldLock lock(drives.stateFolder());
  ASSERT_TRUE(lock.held());
  drives.Write('C', "report number two.txt", "TWO");
  const std::string aliases = drives.stateFolder() + "/aliases";
  const auto holding = std::chrono::milliseconds(1800);
  std::thread holder([&] {
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < holding) {
      ::utimensat(AT_FDCWD, aliases.c_str(), nullptr, 0);  // as a write into the folder does
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    lock.Release();
  });
  const Clock::time_point start = Clock::now();
  const Names dealt = Aliases(Dos(drives.settings()), "C:\\");
  const auto took = Clock::now() - start;
  holder.join();
  EXPECT_GE(took, holding);
  EXPECT_EQ(dealt, (Names{{"REPORT~1.TXT", "report number one.txt"}, {"REPORT~2.TXT", "report number two.txt"}}));
  // Written: a newcomer that sorts first takes no name from them.
  drives.Write('C', "report number a.txt", "A");
  EXPECT_EQ(Aliases(Dos(drives.settings()), "C:\\"),
            (Names{{"REPORT~1.TXT", "report number one.txt"},
                   {"REPORT~2.TXT", "report number two.txt"},
                   {"REPORT~3.TXT", "report number a.txt"}}));
}

// The state folder removed (to forget the names) or moved aside for a new one while a process
// runs: what that process writes from then on goes to the folder at the path, made private,
// so a newcomer that sorts first moves no name.
TEST(AliasMemoryHostChanges, AStateFolderRemovedOrReplacedIsOpenedAnew) {
  const std::vector<std::pair<const char*, std::function<void(const TempDrives&)>>> cases = {
      {"removed", [](const TempDrives& drives) { fs::remove_all(drives.stateFolder()); }},
      {"replaced",
       [](const TempDrives& drives) {
         fs::rename(drives.stateFolder(), drives.outside() + "/moved state");
         fs::create_directory(drives.stateFolder());
         fs::permissions(drives.stateFolder(), fs::perms::owner_all);
       }},
  };
  for (const auto& [what, change] : cases) {
    TempDrives drives;
    drives.Write('C', "report number one.txt", "ONE");
    drives.Write('C', "report number two.txt", "TWO");
    Dos dos(drives.settings());
    Aliases(dos, "C:\\");
    change(drives);
    drives.Write('C', "long name.txt", "x");  // a change to write
    Aliases(dos, "C:\\");
    ASSERT_TRUE(fs::exists(drives.stateFolder() + "/aliases")) << what;
    EXPECT_EQ(fs::status(drives.stateFolder() + "/aliases").permissions(), fs::perms::owner_all) << what;
    drives.Write('C', "report number a.txt", "A");
    EXPECT_EQ(FirstLine(dos, "REPORT~1.TXT"), "ONE") << what;
    EXPECT_EQ(Aliases(Dos(drives.settings()), "C:\\"), (Names{{"LONGNA~1.TXT", "long name.txt"},
                                                              {"REPORT~1.TXT", "report number one.txt"},
                                                              {"REPORT~2.TXT", "report number two.txt"},
                                                              {"REPORT~3.TXT", "report number a.txt"}}))
        << what;
  }
}

// A child that does something over and over until it goes (with the test, whatever way).
class Swapper {
 public:
  explicit Swapper(const std::function<int()>& act) : pid_(::fork()) {
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) act();
    }
  }
  ~Swapper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  const pid_t pid_;
};

// Two folders whose memories differ from what their listings alone would give (the newcomer
// sorts first), swapped at their paths over and over by another process while one of the
// paths is listed: every listing is one folder's, with that folder's remembered names.
TEST(AliasMemoryHostChanges, FoldersSwappedDuringListingsKeepTheirOwnNames) {
  TempDrives drives;
  const Names first = {{"REPORT~1.TXT", "report number one.txt"},
                       {"REPORT~2.TXT", "report number two.txt"},
                       {"REPORT~3.TXT", "report number a.txt"}};
  const Names second = {{"REPORT~1.TXT", "report number four.txt"},
                        {"REPORT~2.TXT", "report number three.txt"},
                        {"REPORT~3.TXT", "report number b.txt"}};
  drives.Write('C', "swapped/report number one.txt", "1");
  drives.Write('C', "swapped/report number two.txt", "2");
  drives.Write('C', "other/report number three.txt", "3");
  drives.Write('C', "other/report number four.txt", "4");
  {
    Dos dos(drives.settings());
    Aliases(dos, "C:\\SWAPPED");
    Aliases(dos, "C:\\OTHER");
    drives.Write('C', "swapped/report number a.txt", "a");
    drives.Write('C', "other/report number b.txt", "b");
    ASSERT_EQ(Aliases(dos, "C:\\SWAPPED"), first);
    ASSERT_EQ(Aliases(dos, "C:\\OTHER"), second);
  }
  const std::string swapped = drives.Path('C', "swapped");
  const std::string other = drives.Path('C', "other");
  const auto exchange = [&] { return ::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE); };
  if (exchange() != 0) GTEST_SKIP() << "RENAME_EXCHANGE refused here: " << std::strerror(errno);
  ASSERT_EQ(exchange(), 0);

  {
    const Swapper swapper(exchange);
    Dos dos(drives.settings());
    for (int i = 0; i < 400; ++i) {
      const Names listed = Aliases(dos, "C:\\SWAPPED");
      if (listed != first) {
        ASSERT_EQ(listed, second) << "listing " << i;
      }
    }
  }

  Dos later(drives.settings());
  const bool firstThere = TempDrives::HostExists(swapped + "/report number one.txt");
  EXPECT_EQ(Aliases(later, "C:\\SWAPPED"), firstThere ? first : second);
  EXPECT_EQ(Aliases(later, "C:\\OTHER"), firstThere ? second : first);
}

}  // namespace
