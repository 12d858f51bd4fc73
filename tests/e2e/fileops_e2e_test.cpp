// The file operations in the real program in a real terminal, where they meet the viewer: a
// copy onto the viewed file itself refused after the question, a move that replaces a target
// and closes the viewer through the marker, a failed move reported by the viewer's trap
// with the source and the copy both kept, and the host's own limits (a printer that holds the
// job, the file-size limit) met as DOS errors by a program that lives on; a copy or move to
// a name whose host name another file bears, refused without a byte of that file touched; and
// a rename to a device's name, refused with the file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/notes_session.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;
using e2e::Key;
using testing_support::ReadFile;

namespace {

// The program over a drive C of its own (C:\NOTES.TXT and the folder C:\SUB), the viewer open
// on NOTES.TXT.
class FileopsSession : public e2e::NotesSession {
 protected:
  FileopsSession() : NotesSession("lumavex-fileops-e2e") {}

  void Start() { StartViewer(/*withMouse=*/false); }

  // F1, then the item `downs` rows below Print, and the destination typed into its prompt.
  void MenuItem(int downs, const std::string& prompt, const std::string& destination) {
    term_->Press(Key::F1);
    ASSERT_TRUE(term_->WaitForRowText(21, "Close Menu")) << term_->ScreenText();
    ASSERT_TRUE(term_->WaitForQuiet());
    for (int i = 0; i < downs; ++i) term_->Press(Key::Down);
    term_->Press(Key::Enter);
    ASSERT_TRUE(term_->WaitForText(prompt)) << term_->ScreenText();
    term_->Send(destination + "\r");
  }
  void Copy(const std::string& destination) { MenuItem(3, "Enter Destination.", destination); }
  void Move(const std::string& destination) { MenuItem(4, "Enter new destination.", destination); }

  bool ListBack() {
    return term_->WaitUntil([this] {
      return term_->ScreenText().find("first line of the notes") == std::string::npos &&
             term_->ScreenText().find(kFile) != std::string::npos;
    });
  }
};

TEST_F(FileopsSession, CopyOntoItselfIsAskedThenRefusedAndTheViewerGoesOn) {
  Start();
  Copy(".");
  ASSERT_TRUE(t().WaitForText("already exists. Overwrite?")) << t().ScreenText();
  t().Send("Y");
  ASSERT_TRUE(t().WaitForText("cannot be copied onto itself.")) << t().ScreenText();
  t().Press(Key::Enter);
  EXPECT_TRUE(PageBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND"));
}

TEST_F(FileopsSession, RenameToADeviceNameIsRefusedAndTheFileKeepsItsName) {
  Start();
  MenuItem(5, "Rename file NOTES.TXT.", "lpt1");
  ASSERT_TRUE(t().WaitForText("File already exists")) << t().ScreenText();
  t().Press(Key::Enter);
  EXPECT_TRUE(ListBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
  EXPECT_FALSE(fs::exists(drive_ / "LPT1"));
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND"));
}

TEST_F(FileopsSession, MoveOverAnExistingTargetEndsTheViewer) {
  std::ofstream(drive_ / "SUB" / kFile, std::ios::binary) << "an older copy, longer than the notes themselves\r\n";
  Start();
  Move("c:\\sub");
  ASSERT_TRUE(t().WaitForText("already exists. Overwrite?")) << t().ScreenText();
  t().Send("Y");
  EXPECT_TRUE(t().WaitUntil([this] {
    return t().ScreenText().find("first line of the notes") == std::string::npos && !fs::exists(drive_ / kFile);
  })) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "SUB" / kFile), kBytes);
  EXPECT_TRUE(t().WaitForQuiet());
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND")) << "the viewer took its marker away";
}

TEST_F(FileopsSession, FailedMoveIsReportedAndKeepsBothFiles) {
  fs::permissions(drive_ / kFile, fs::perms::owner_write, fs::perm_options::remove);
  Start();
  Move("C:\\SUB");
  ASSERT_TRUE(t().WaitForText("Path/File access error")) << t().ScreenText();
  t().Press(Key::Enter);
  EXPECT_TRUE(ListBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / kFile), kBytes);
  EXPECT_EQ(ReadFile(drive_ / "SUB" / kFile), kBytes);
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND"));
}

TEST_F(FileopsSession, PrinterThatNeverEndsIsDeviceTimeout) {
  const fs::path pid = root_ / "printer.pid";
  StartViewer(/*withMouse=*/false, {{"LUMAVEX_LPT1", "|echo $$ > '" + pid.string() + "'; exec sleep 1000"},
                                    {"LUMAVEX_LPT1_TIMEOUT", "0.5"}});
  t().Press(Key::F1);
  ASSERT_TRUE(t().WaitForRowText(21, "Close Menu")) << t().ScreenText();
  ASSERT_TRUE(t().WaitForQuiet());
  t().Press(Key::Enter);  // Print
  ASSERT_TRUE(t().WaitForText("Device timeout", std::chrono::seconds(10))) << t().ScreenText();
  t().Press(Key::Enter);
  EXPECT_TRUE(ListBack()) << t().ScreenText();
  const std::string printer = ReadFile(pid);
  ASSERT_FALSE(printer.empty());
  EXPECT_FALSE(fs::exists("/proc/" + printer.substr(0, printer.find('\n')))) << "the command was ended and reaped";
}

// Started under a low file-size limit, with the mouse on: a copy past the limit is Disk
// full, the host keeps the target up to it, and the program goes on and ends as usual.
TEST_F(FileopsSession, CopyPastTheFileSizeLimitIsDiskFull) {
  std::string notes = kBytes;
  while (notes.size() < 30000) notes += "a line of the notes that makes them long enough\r\n";
  testing_support::WriteFile(drive_ / kFile, notes);
  StartViewer(/*withMouse=*/true, {}, {"/usr/bin/prlimit", "--fsize=10000"});
  Copy("C:\\SUB");
  ASSERT_TRUE(t().WaitForText("Disk full")) << t().ScreenText();
  t().Press(Key::Enter);
  ASSERT_TRUE(ListBack()) << t().ScreenText();
  EXPECT_EQ(ReadFile(drive_ / "SUB" / kFile), notes.substr(0, 10000));
  EXPECT_EQ(ReadFile(drive_ / kFile), notes);
  t().Press(Key::Esc);
  ASSERT_TRUE(t().WaitForExit()) << t().ScreenText();
  EXPECT_EQ(t().exitCode(), 0);
  EXPECT_FALSE(t().altScreen());
  EXPECT_FALSE(t().mouseReporting());
}

// Drive C remembers "report number two.txt" as REPORT~1.TXT; another program saves host
// files named REPORT~1.TXT and report~1.txt (listed REPORT~2.TXT and REPORT~3.TXT) and
// deletes the long-named one. Copying or moving D:\REPORT~1.TXT to C: then creates
// C:\REPORT~1.TXT, whose host spellings those files bear: File already exists, the user's
// files whole, the source kept.
class CreateUnderATakenName : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    fs::create_directories(c_);
    fs::create_directories(d_);
    testing_support::WriteFile(c_ / "report number two.txt", "TWO\r\n");
    testing_support::WriteFile(d_ / "REPORT~1.TXT", kSource);
  }

  std::unique_ptr<e2e::VTermTerminal> Start(const fs::path& cwd) {
    e2e::TerminalOptions options;
    options.cwd = cwd.string();
    options.env = {{"LUMAVEX_DRIVE_C", c_.string()},     {"LUMAVEX_DRIVE_D", d_.string()},
                   {"LUMAVEX_SOUND", "0"},               {"LUMAVEX_MOUSE", "0"},
                   {"XDG_DATA_HOME", root_.string()},    {"LUMAVEX_STATE", (root_ / "state").string()}};
    return std::make_unique<e2e::VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
  }

  // The program lists drive C, showing `alias`, and ends.
  void ListDriveC(const std::string& alias) {
    auto term = Start(c_);
    ASSERT_TRUE(term->WaitForText(alias)) << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    term->Press(Key::Esc);
    ASSERT_TRUE(term->WaitForExit()) << term->ScreenText();
  }

  static inline const std::string kSource = "NEW\r\n";
  static inline const std::string kUsers = "the user's own file, longer than the source\r\n";
  testing_support::ScratchFolder folder_{"lumavex-taken-name-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path c_ = root_ / "c";
  const fs::path d_ = root_ / "d";
};

TEST_P(CreateUnderATakenName, IsRefusedAndTouchesNothing) {
  const int downs = GetParam();  // 3: Copy, 4: Move
  ASSERT_NO_FATAL_FAILURE(ListDriveC("REPORT~1.TXT"));
  testing_support::WriteFile(c_ / "REPORT~1.TXT", kUsers);
  ASSERT_NO_FATAL_FAILURE(ListDriveC("REPORT~2.TXT"));
  testing_support::WriteFile(c_ / "report~1.txt", kUsers + "too");
  ASSERT_NO_FATAL_FAILURE(ListDriveC("REPORT~3.TXT"));
  fs::remove(c_ / "report number two.txt");

  auto term = Start(d_);
  ASSERT_TRUE(term->WaitForText("REPORT~1.TXT")) << term->ScreenText();
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("NEW")) << term->ScreenText();
  term->Press(Key::F1);
  ASSERT_TRUE(term->WaitForRowText(21, "Close Menu")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  for (int i = 0; i < downs; ++i) term->Press(Key::Down);
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("estination.")) << term->ScreenText();
  term->Send("C:\r");
  ASSERT_TRUE(term->WaitForText("File already exists")) << term->ScreenText();
  EXPECT_EQ(ReadFile(c_ / "REPORT~1.TXT"), kUsers);
  EXPECT_EQ(ReadFile(c_ / "report~1.txt"), kUsers + "too");
  EXPECT_EQ(ReadFile(d_ / "REPORT~1.TXT"), kSource);
  EXPECT_FALSE(fs::exists(d_ / "TEMPOR.IND"));
  for (const auto& entry : fs::directory_iterator(c_)) {
    const fs::path name = entry.path().filename();
    EXPECT_TRUE(name == "REPORT~1.TXT" || name == "report~1.txt" || name == "TEXT.BAT") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(CopyAndMove, CreateUnderATakenName, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int>& item) { return item.param == 3 ? "Copy" : "Move"; });

}  // namespace
