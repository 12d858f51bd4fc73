// The alias memory through what other programs and the host do while it is in use: folders
// swapped at a path during a listing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "platform/dos/dos.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using testing_support::TempDrives;
using Names = std::map<std::string, std::string>;

Names Aliases(const Dos& dos, std::string_view folder) {
  Names names;
  for (const platform::DirEntry& e : dos.List(folder, "*.*", platform::attr::kHidden)) names[e.dosName] = e.hostName;
  return names;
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
