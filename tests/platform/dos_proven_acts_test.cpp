// Delete and rename of the file a number was opened on, while another program swaps names
// under them: the act reaches that file or none, and every other file stays whole, also when
// the way back is taken or the program is killed half way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using platform::HostOp;
using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::TempDrives;

constexpr char kViewed[] = "viewed bytes\r\n";
constexpr char kOther[] = "the other file\r\n";

void Exchange(const TempDrives& drives, const char* a, const char* b) {
  ASSERT_EQ(::renameat2(AT_FDCWD, drives.Path('C', a).c_str(), AT_FDCWD, drives.Path('C', b).c_str(),
                        RENAME_EXCHANGE),
            0);
}

// Runs an action when the layer is about to make a host call of one kind, once.
class OnHostCall : public platform::FaultInjector {
 public:
  OnHostCall(HostOp op, std::function<void(const std::string&)> action) : op_(op), action_(std::move(action)) {}
  std::optional<int> Fault(HostOp op, const std::string& hostPath) override {
    if (op == op_ && action_) std::exchange(action_, nullptr)(hostPath);
    return std::nullopt;
  }

 private:
  HostOp op_;
  std::function<void(const std::string&)> action_;
};

// C:\DATA.TXT viewed as number 1 beside C:\OTHER.TXT.
struct ViewedData {
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
  ViewedData() {
    drives.Write('C', "DATA.TXT", kViewed);
    drives.Write('C', "OTHER.TXT", kOther);
    dos.Open("DATA.TXT", OpenMode::Input, 1);
    dos.CloseAll();
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const platform::DirEntry& entry : dos.List("C:\\", "", platform::attr::kHidden | platform::attr::kDirectory)) {
      names.push_back(entry.dosName);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The acts, with what each leaves when it reached the viewed file.
struct Act {
  const char* name;
  HostOp op;
  std::function<void(Dos&)> run;
  std::vector<std::string> listedAfter;
};
const Act kActs[] = {
    {"delete", HostOp::Remove, [](Dos& dos) { dos.KillOpenedAs("DATA.TXT", 1); }, {"OTHER.TXT"}},
    {"rename", HostOp::Rename, [](Dos& dos) { dos.RenameOpenedAs("DATA.TXT", "NEW.TXT", 1); },
     {"NEW.TXT", "OTHER.TXT"}},
};

TEST(ProvenActs, ReachTheViewedFileWhenNothingChanges) {
  for (const Act& act : kActs) {
    SCOPED_TRACE(act.name);
    ViewedData v;
    act.run(v.dos);
    EXPECT_EQ(v.Listed(), act.listedAfter) << "nothing left aside";
    if (v.drives.Exists('C', "NEW.TXT")) {
      EXPECT_EQ(v.drives.Read('C', "NEW.TXT"), kViewed);
    }
  }
}

TEST(ProvenActs, ANameSwappedBetweenTheCheckAndTheActReachesNoFile) {
  for (const Act& act : kActs) {
    SCOPED_TRACE(act.name);
    ViewedData v;
    OnHostCall swap(act.op, [&](const std::string&) { Exchange(v.drives, "DATA.TXT", "OTHER.TXT"); });
    v.dos.SetFaultInjector(&swap);
    EXPECT_EQ(ErrorOf([&] { act.run(v.dos); }), 53);
    EXPECT_EQ(v.drives.Read('C', "DATA.TXT"), kOther);
    EXPECT_EQ(v.drives.Read('C', "OTHER.TXT"), kViewed);
    EXPECT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT"}));
  }
}

// The swap, and then yet another file under the name before it can go back: the file stays
// aside, and comes back under its name at the first listing that finds the name free.
TEST(ProvenActs, AFileWhoseWayBackIsTakenComesBackWhenItsNameIsFree) {
  for (const Act& act : kActs) {
    SCOPED_TRACE(act.name);
    ViewedData v;
    bool swapped = false;
    struct Steps : platform::FaultInjector {
      std::function<std::optional<int>(HostOp)> step;
      std::optional<int> Fault(HostOp op, const std::string&) override { return step(op); }
    } steps;
    steps.step = [&](HostOp op) -> std::optional<int> {
      if (op == act.op && !swapped) {
        swapped = true;
        Exchange(v.drives, "DATA.TXT", "OTHER.TXT");
      } else if (op == HostOp::Rename && swapped) {
        v.drives.Write('C', "DATA.TXT", "a newcomer\r\n");
      }
      return std::nullopt;
    };
    v.dos.SetFaultInjector(&steps);
    EXPECT_EQ(ErrorOf([&] { act.run(v.dos); }), 53);
    v.dos.SetFaultInjector(nullptr);
    EXPECT_EQ(v.drives.Read('C', "DATA.TXT"), "a newcomer\r\n");
    EXPECT_EQ(v.drives.Read('C', "OTHER.TXT"), kViewed);
    EXPECT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT"})) << "the name is not free yet";
    ASSERT_EQ(::unlink(v.drives.Path('C', "DATA.TXT").c_str()), 0);
    EXPECT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT"}));
    EXPECT_EQ(v.drives.Read('C', "DATA.TXT"), kOther) << "back under its own name";
  }
}

// A program killed after the move aside and before the act: the next listing puts the file
// back, in this process or another.
TEST(ProvenActs, AFileLeftAsideByAKilledProgramIsPutBack) {
  for (const Act& act : kActs) {
    SCOPED_TRACE(act.name);
    ViewedData v;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The act's host call after the move aside is the one on the hidden path.
      struct KillAside : platform::FaultInjector {
        std::optional<int> Fault(HostOp, const std::string& path) override {
          if (path.find("/.lumavex-aside/") != std::string::npos) ::raise(SIGKILL);
          return std::nullopt;
        }
      } killAside;
      v.dos.SetFaultInjector(&killAside);
      try {
        act.run(v.dos);
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was to be killed half way";
    EXPECT_FALSE(v.drives.Exists('C', "DATA.TXT")) << "the file was aside when the program died";
    EXPECT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT"}));
    EXPECT_EQ(v.drives.Read('C', "DATA.TXT"), kViewed);
    EXPECT_EQ(v.drives.Read('C', "OTHER.TXT"), kOther);
  }
}

TEST(ProvenActs, RefusalsPutTheFileBack) {
  {
    ViewedData v;
    v.drives.SetReadOnly('C', "DATA.TXT");
    EXPECT_EQ(ErrorOf([&] { v.dos.KillOpenedAs("DATA.TXT", 1); }), 75);
    EXPECT_EQ(v.drives.Read('C', "DATA.TXT"), kViewed);
  }
  {
    ViewedData v;
    EXPECT_EQ(ErrorOf([&] { v.dos.RenameOpenedAs("DATA.TXT", "OTHER.TXT", 1); }), 58);
    EXPECT_EQ(ErrorOf([&] { v.dos.KillOpenedAs("OTHER.TXT", 1); }), 53) << "not the file number 1 was opened on";
    EXPECT_EQ(ErrorOf([&] { v.dos.KillOpenedAs("DATA.TXT", 2); }), 53) << "a number never opened";
    EXPECT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT"}));
    EXPECT_EQ(v.drives.Read('C', "OTHER.TXT"), kOther);
  }
}

// A new name whose upper-case host spelling another entry bears under another alias: the
// file takes the lower-case spelling, and only when that is taken too is it 58.
TEST(ProvenActs, ARenameTakesTheLowerCaseWhereTheUpperCaseIsAnotherEntrys) {
  ViewedData v;
  v.drives.Write('C', "readme.txt", "first");
  v.Listed();
  v.drives.Write('C', "README.TXT", "second");
  ASSERT_EQ(v.Listed(), (std::vector<std::string>{"DATA.TXT", "OTHER.TXT", "README.TXT", "README~1.TXT"}));
  EXPECT_EQ(ErrorOf([&] { v.dos.RenameOpenedAs("DATA.TXT", "README.TXT", 1); }), 58) << "README.TXT is listed";
  ASSERT_EQ(::unlink(v.drives.Path('C', "readme.txt").c_str()), 0);
  v.Listed();
  v.dos.RenameOpenedAs("DATA.TXT", "README.TXT", 1);
  EXPECT_EQ(v.drives.Read('C', "readme.txt"), kViewed);
  EXPECT_EQ(v.drives.Read('C', "README.TXT"), "second");
  EXPECT_EQ(v.Listed(), (std::vector<std::string>{"OTHER.TXT", "README.TXT", "README~1.TXT"}));
}

// A link names the file it leads to, from its own folder, also while it is aside.
TEST(ProvenActs, ARelativeLinkToTheViewedFileIsDeletedAsALink) {
  TempDrives drives{'C'};
  drives.Write('C', "DATA.TXT", kViewed);
  ASSERT_EQ(::symlink("DATA.TXT", drives.Path('C', "LINK.TXT").c_str()), 0);
  Dos dos(drives.settings());
  dos.Open("LINK.TXT", OpenMode::Input, 1);
  dos.CloseAll();
  dos.KillOpenedAs("LINK.TXT", 1);
  EXPECT_FALSE(drives.Exists('C', "LINK.TXT"));
  EXPECT_EQ(drives.Read('C', "DATA.TXT"), kViewed);
}

// Another program swapping the two names in a loop, as log rotation does once: whatever
// moment it hits, the other file is whole afterwards and the viewed one went only if it was
// the one deleted.
TEST(ProvenActs, AnotherProgramSwappingNamesNeverLosesTheOtherFile) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    ViewedData v;
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      const std::string a = v.drives.Path('C', "DATA.TXT");
      const std::string b = v.drives.Path('C', "OTHER.TXT");
      while (!stop) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
    });
    const int error = ErrorOf([&] { v.dos.KillOpenedAs("DATA.TXT", 1); });
    stop = true;
    swapper.join();
    EXPECT_TRUE(error == 0 || error == 53) << error;
    v.Listed();  // puts back anything left aside
    int others = 0;
    int viewed = 0;
    for (const char* name : {"DATA.TXT", "OTHER.TXT"}) {
      if (!v.drives.Exists('C', name)) continue;
      const std::string bytes = v.drives.Read('C', name);
      others += bytes == kOther;
      viewed += bytes == kViewed;
    }
    EXPECT_EQ(others, 1) << "the other file is whole";
    EXPECT_EQ(viewed, error == 0 ? 0 : 1);
  }
}

}  // namespace
