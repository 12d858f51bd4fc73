// ./run as a user starts it with no folder: the samples come up as drive D:, through lumavex
// and C:\TEXT.BAT, unless LUMAVEX_DRIVE_D is set. The script runs from a copy of the tree's
// front whose build folder is this build and whose package and build steps do nothing, so
// the test starts what the script starts without building anything.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = LUMAVEX_SOURCE_DIR;
    fs::create_directories(tree_ / "tools");
    fs::create_directories(root_ / "bin");
    fs::copy_file(source / "run", tree_ / "run");
    fs::copy_file(source / "tools" / "quietly.sh", tree_ / "tools" / "quietly.sh");
    fs::copy_file(source / "tools" / "build-folders.sh", tree_ / "tools" / "build-folders.sh");
    fs::copy(source / "samples", tree_ / "samples");
    fs::create_directory_symlink(LUMAVEX_BIN_DIR, tree_ / "build-run");
    for (const fs::path& stand_in : {tree_ / "tools" / "ensure-packages", root_ / "bin" / "cmake"}) {
      testing_support::WriteFile(stand_in, "#!/bin/sh\nexit 0\n");
      fs::permissions(stand_in, fs::perms::owner_exec, fs::perm_options::add);
    }
  }

  void Start(std::vector<std::pair<std::string, std::string>> env) {
    e2e::TerminalOptions options;
    options.cwd = root_.string();
    options.env = {{"PATH", (root_ / "bin").string() + ":" + getenv("PATH")},
                   {"LUMAVEX_DRIVE_C", (root_ / "c").string()},
                   {"LUMAVEX_STATE", (root_ / "state").string()},
                   {"XDG_DATA_HOME", root_.string()},
                   {"LUMAVEX_SOUND", "0"},
                   {"LUMAVEX_MOUSE", "0"}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    term_ = std::make_unique<e2e::VTermTerminal>((tree_ / "run").string(), std::vector<std::string>{}, options);
  }

  testing_support::ScratchFolder folder_{"lumavex-run-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path tree_ = root_ / "tree";
  std::unique_ptr<e2e::VTermTerminal> term_;
};

TEST_F(RunScript, SamplesAreDriveD) {
  unsetenv("LUMAVEX_DRIVE_D");
  Start({});
  ASSERT_TRUE(term_->WaitForText("LONG.TXT")) << term_->ScreenText();
  EXPECT_EQ(term_->RowText(3), "\u2551\u2502D:\\                            \u2502\u2551") << term_->ScreenText();
  EXPECT_EQ(testing_support::ReadFile(root_ / "c" / "TEXT.BAT"), "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n");
  ASSERT_TRUE(term_->WaitForQuiet());
  term_->Press(e2e::Key::Esc);
  ASSERT_TRUE(term_->WaitForExit()) << term_->ScreenText();
  EXPECT_EQ(term_->exitCode(), 0);
}

TEST_F(RunScript, DriveDTheUserSetStays) {
  Start({{"LUMAVEX_DRIVE_D", ""}});
  ASSERT_TRUE(term_->WaitForText("LONG.TXT")) << term_->ScreenText();
  EXPECT_TRUE(term_->RowText(3).starts_with("\u2551\u2502Z:\\")) << term_->ScreenText();
}

}  // namespace
