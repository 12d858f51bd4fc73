// Names that stay with their files in the real program: while the viewer shows REPORT~2.TXT,
// another program adds and removes siblings whose aliases would otherwise push it to another
// file; Delete, Rename and Move still act on the file shown, Edit under lumavex hands the
// editor that file's host path, and a list entry left by a deleted file is "File not found"
// instead of a file of a similar name.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string kOne = "report number one.txt";
const std::string kTwo = "report number two.txt";

class StableNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_ / "SUB");
    WriteFile(drive_ / kOne, "ONE\r\n");
    WriteFile(drive_ / kTwo, "TWO\r\n");
  }

  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"LUMAVEX_DRIVE_C", drive_.string()}, {"LUMAVEX_SOUND", "0"},  {"LUMAVEX_MOUSE", "0"},
            {"XDG_DATA_HOME", root_.string()},    {"LUMAVEX_STATE", (root_ / "state").string()}};
  }

  void StartProgram() {
    e2e::TerminalOptions options;
    options.cwd = drive_.string();
    options.env = Env();
    term_ = std::make_unique<e2e::VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
  }

  // The list shows the two aliases; the second one is opened in the viewer.
  void ViewSecondReport() {
    ASSERT_TRUE(t().WaitForText("REPORT~2.TXT")) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
    t().Press(Key::Down);
    t().Press(Key::Enter);
    ASSERT_TRUE(t().WaitForText("TWO")) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
  }

  void MenuItem(int downs) {
    t().Press(Key::F1);
    ASSERT_TRUE(t().WaitForRowText(21, "Close Menu")) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
    for (int i = 0; i < downs; ++i) t().Press(Key::Down);
    t().Press(Key::Enter);
  }

  // Rename from the viewer's menu, typed as the user types it; the list comes back.
  void RenameViewedFileTo(const std::string& name) {
    MenuItem(5);
    ASSERT_TRUE(t().WaitForText("Enter new filename.extension.")) << t().ScreenText();
    t().Send(name + "\r");
    ASSERT_TRUE(ListBack()) << t().ScreenText();
  }

  // The viewer has closed: the list is back.
  bool ListBack() {
    return t().WaitUntil([this] {
      return t().ScreenText().find("TWO") == std::string::npos && t().ScreenText().find("REPORT~") != std::string::npos;
    });
  }

  e2e::VTermTerminal& t() { return *term_; }

  // In this order, so that the program has ended before its folder goes.
  testing_support::ScratchFolder folder_{"lumavex-names-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path drive_ = root_ / "c";
  std::unique_ptr<e2e::VTermTerminal> term_;
};

TEST_F(StableNames, DeleteRemovesTheViewedFileAfterASiblingWasAdded) {
  StartProgram();
  ViewSecondReport();
  WriteFile(drive_ / "report number a.txt", "A\r\n");  // sorts first: would take ~1
  MenuItem(2);
  ASSERT_TRUE(t().WaitForText("Delete file REPORT~2.TXT ?")) << t().ScreenText();
  t().Send("Y");
  ASSERT_TRUE(ListBack()) << t().ScreenText();
  EXPECT_FALSE(fs::exists(drive_ / kTwo));
  EXPECT_EQ(ReadFile(drive_ / kOne), "ONE\r\n");
  EXPECT_EQ(ReadFile(drive_ / "report number a.txt"), "A\r\n");
}

TEST_F(StableNames, RenameActsOnTheViewedFileAfterSiblingsCameAndWent) {
  StartProgram();
  ViewSecondReport();
  fs::remove(drive_ / kOne);
  WriteFile(drive_ / "report number a.txt", "A\r\n");
  WriteFile(drive_ / "report number b.txt", "B\r\n");
  RenameViewedFileTo("new.txt");
  EXPECT_EQ(ReadFile(drive_ / "NEW.TXT"), "TWO\r\n");
  EXPECT_FALSE(fs::exists(drive_ / kTwo));
  EXPECT_EQ(ReadFile(drive_ / "report number a.txt"), "A\r\n");
  EXPECT_EQ(ReadFile(drive_ / "report number b.txt"), "B\r\n");
}

// Typed in the terminal as UTF-8, the e acute reaches DOS as its CP437 code and the host
// name as UTF-8 again, upper-cased; the list then shows it as typed.
TEST_F(StableNames, AnAccentedNameTypedInRenameNamesTheHostFileWithIt) {
  StartProgram();
  ViewSecondReport();
  RenameViewedFileTo("caf\xC3\xA9.txt");
  EXPECT_EQ(ReadFile(drive_ / "CAF\xC3\x89.TXT"), "TWO\r\n");
  EXPECT_FALSE(fs::exists(drive_ / kTwo));
}

TEST_F(StableNames, MoveTakesTheViewedFileAfterASiblingWasAdded) {
  StartProgram();
  ViewSecondReport();
  WriteFile(drive_ / "report number a.txt", "A\r\n");
  MenuItem(4);
  ASSERT_TRUE(t().WaitForText("Enter new destination.")) << t().ScreenText();
  t().Send("C:\\SUB\r");
  ASSERT_TRUE(ListBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "SUB" / "REPORT~2.TXT"), "TWO\r\n");
  EXPECT_FALSE(fs::exists(drive_ / kTwo));
  EXPECT_EQ(ReadFile(drive_ / kOne), "ONE\r\n");
  EXPECT_EQ(ReadFile(drive_ / "report number a.txt"), "A\r\n");
}

TEST_F(StableNames, TheListEntryOfADeletedFileIsNotFound) {
  fs::remove(drive_ / kOne);
  fs::remove(drive_ / kTwo);
  WriteFile(drive_ / "README.TXT", "UPPER\r\n");
  WriteFile(drive_ / "readme.txt", "lower\r\n");
  StartProgram();
  ASSERT_TRUE(t().WaitForText("README~1.TXT")) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  t().Press(Key::Enter);  // README.TXT, the first entry
  ASSERT_TRUE(t().WaitForText("UPPER")) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  MenuItem(2);
  ASSERT_TRUE(t().WaitForText("Delete file README.TXT ?")) << t().ScreenText();
  t().Send("Y");
  ASSERT_TRUE(t().WaitUntil([this] { return t().ScreenText().find("UPPER") == std::string::npos; })) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  // The list is not read again: README.TXT is still there, highlighted.
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitForText("File not found")) << t().ScreenText();
  EXPECT_EQ(t().ScreenText().find("lower"), std::string::npos);
  t().Press(Key::Enter);
  ASSERT_TRUE(t().WaitUntil([this] { return t().ScreenText().find("File not found") == std::string::npos; }));
  EXPECT_FALSE(fs::exists(drive_ / "README.TXT"));
  EXPECT_EQ(ReadFile(drive_ / "readme.txt"), "lower\r\n");
}

// Edit under lumavex: the program writes "edit C:\REPORT~2.TXT" into C:\TEXT.BAT and ends;
// lumavex, another process that lists nothing first, resolves that name after the folder
// changed and hands the editor the host file that was shown.
TEST_F(StableNames, EditUnderLumavexOpensTheViewedFileAfterTheFolderChanged) {
  const fs::path log = root_ / "editor.log";
  WriteFile(root_ / "editor.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
  fs::permissions(root_ / "editor.sh", fs::perms::owner_exec, fs::perm_options::add);
  e2e::TerminalOptions options;
  options.cwd = drive_.string();
  options.env = Env();
  options.env.emplace_back("VISUAL", "");
  options.env.emplace_back("EDITOR", (root_ / "editor.sh").string());
  term_ = std::make_unique<e2e::VTermTerminal>(e2e::BinaryPath("lumavex"), std::vector<std::string>{}, options);
  ViewSecondReport();
  WriteFile(drive_ / "report number a.txt", "A\r\n");
  MenuItem(1);
  ASSERT_TRUE(t().WaitUntil([&] { return fs::exists(log); })) << t().ScreenText();
  EXPECT_EQ(ReadFile(log), (drive_ / kTwo).string() + "\n");
  EXPECT_NE(ReadFile(drive_ / "TEXT.BAT").find("edit C:\\REPORT~2.TXT\r\n"), std::string::npos);
  // The program starts again and shows the newcomer after the names it had shown.
  ASSERT_TRUE(t().WaitForText("REPORT~3.TXT")) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  t().Press(Key::Esc);
  ASSERT_TRUE(t().WaitForExit()) << t().ScreenText();
}

}  // namespace
