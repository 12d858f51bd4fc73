// The file operations in the real program in a real terminal, where they meet the viewer: a
// copy onto the viewed file itself refused after the question, a move that replaces a target
// and closes the viewer through the marker, and a failed move reported by the viewer's trap
// with the source and the copy both kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/notes_session.h"
#include "e2e/temp_folder.h"
#include "e2e/vterm_terminal.h"

namespace fs = std::filesystem;
using e2e::Key;
using e2e::ReadFile;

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

}  // namespace
