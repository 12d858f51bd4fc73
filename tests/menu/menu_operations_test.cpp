// Each menu item starts its operation on the viewed file, over a temporary drive C, and the
// typed texts are asked for with their own prompts.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "menu/run_menu.h"
#include "platform/base/errors.h"
#include "platform/base/keys.h"
#include "support/test_machine.h"
#include "support/screen_text.h"

using platform::HeadlessConsole;
using testing_support::MachineOptions;
using testing_support::TestMachine;
using testing_support::ScreenPicture;

namespace {

using platform::keys::kEsc;
using platform::keys::kEnter;
using platform::keys::kUp;
using platform::keys::kDown;
// Drives RunMenu with scripted keys and judges each operation by the files, printer output or
// batch file it leaves behind. The keys are queued before the call, first those that pick the item
// and then those for the operation's dialog, because RunMenu returns only when the menu is done.
// Where scriptDone is checked, it shows that the menu and dialog took every queued key.
const std::string kFile = "NOTES.TXT";
const std::string kBytes = "first line\r\nsecond line\r\n";

void PushKeys(TestMachine& h, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) h.console.PushKey(key);
}

// Sends the text one key at a time, as a user would type it, and confirms it with Enter.
void PushTyped(TestMachine& h, const std::string& text) {
  for (char c : text) h.console.PushKey(std::string(1, c));
  h.console.PushKey(kEnter);
}

struct OperationCase {
  const char* name;
  std::vector<std::string> choose;  // keys that pick the item
  std::vector<std::string> answer;  // what the operation's dialog gets
  std::function<void(const TestMachine&)> check;
};

TEST(MenuOperations, EachItemStartsItsOperationOnTheViewedFile) {
  // The menu opens on Print. Down goes on to Edit, Delete and Copy; Up wraps round to Close Menu,
  // then Rename, then Move.
  const OperationCase cases[] = {
      {"Print", {kEnter}, {},
       [](const TestMachine& h) { EXPECT_EQ(h.Printed(), kBytes + "\f"); }},
      {"Delete, confirmed", {kDown, kDown, kEnter}, {kEnter},
       [](const TestMachine& h) {
         EXPECT_FALSE(h.Exists(kFile));
         EXPECT_TRUE(h.Exists("TEMPOR.IND"));
       }},
      {"Copy", {kDown, kDown, kDown, kEnter}, {"C:\\SUB"},
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("SUB/" + kFile), kBytes);
         EXPECT_EQ(h.ReadFile(kFile), kBytes);
         // No marker after a copy: the viewed file still lies where the viewer opened it.
         EXPECT_FALSE(h.Exists("TEMPOR.IND"));
       }},
      {"Move", {kUp, kUp, kUp, kEnter}, {"C:\\SUB"},
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("SUB/" + kFile), kBytes);
         EXPECT_FALSE(h.Exists(kFile));
         EXPECT_TRUE(h.Exists("TEMPOR.IND"));
       }},
      {"Rename", {kUp, kUp, kEnter}, {"NEW.TXT"},
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("NEW.TXT"), kBytes);
         EXPECT_FALSE(h.Exists(kFile));
         EXPECT_TRUE(h.Exists("TEMPOR.IND"));
       }},
      {"Close Menu", {kUp, kEnter}, {},
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile(kFile), kBytes);
         // The menu starts on Print, so an Up that did not move would show here as printed text.
         EXPECT_EQ(h.Printed(), "");
         EXPECT_FALSE(h.Exists("TEMPOR.IND"));
       }},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine h(MachineOptions().Sound(false));
    h.WriteFile(kFile, kBytes);
    h.pc().dos.Open(kFile, platform::OpenMode::Input, 1);  // as the viewer keeps it
    // Writing an empty file into SUB creates the folder that Copy and Move are sent to.
    h.WriteFile("SUB/KEEP", "");
    PushKeys(h, c.choose);
    for (const std::string& answer : c.answer) {
      // A lone Enter is an answer by itself, the Yes to the delete question; sent through
      // PushTyped it would be followed by a second Enter that nothing is waiting for.
      if (answer == kEnter) {
        h.console.PushKey(kEnter);
      } else {
        PushTyped(h, answer);
      }
    }
    lumavex::RunMenu(h.pc(), kFile, "C:\\");
    EXPECT_TRUE(h.console.scriptDone());
    EXPECT_FALSE(h.pc().mouse.VisiblePointer());
    c.check(h);
  }
}

TEST(MenuOperations, EditHandsTheFileToTheEditorAndEndsTheProgram) {
  TestMachine h(MachineOptions().Sound(false));
  h.WriteFile(kFile, kBytes);
  h.pc().dos.Open(kFile, platform::OpenMode::Input, 1);
  PushKeys(h, {kDown, kEnter});
  // The end of the program passes out through RunMenu as an exception, so no menu code after the
  // choice may swallow it.
  EXPECT_THROW(lumavex::RunMenu(h.pc(), kFile, "C:\\"), HeadlessConsole::Exited);
  const std::string batch = h.ReadFile("TEXT.BAT");
  EXPECT_NE(batch.find("edit "), std::string::npos) << batch;
  EXPECT_NE(batch.find(kFile), std::string::npos) << batch;
}

// The row and column where a line of text stands on the screen, or row 0.
std::pair<int, int> Find(const platform::TextScreen& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    const std::size_t at = s.RowText(row).find(text);
    // find counts from 0 and screen columns from 1, hence the + 1. Rows start at 1 too, which
    // leaves row 0 free to mean that the text was not found.
    if (at != std::string::npos) return {row, static_cast<int>(at) + 1};
  }
  return {0, 0};
}

struct PromptCase {
  const char* name;
  std::vector<std::string> choose;
  std::string firstLine;
  std::string secondLine;
  // True for Rename, which fails on an empty name; Copy and Move return without an error.
  bool cancelRaises;  // the operation still runs with the empty text
};

TEST(MenuOperations, PromptsAskInTwoLinesAndACancelPassesAnEmptyText) {
  const PromptCase cases[] = {
      {"Copy", {kDown, kDown, kDown, kEnter}, "Enter Destination.", "(e.g. C:\\MYDIR or A:) ", false},
      {"Move", {kUp, kUp, kUp, kEnter}, "Enter new destination.", "(e.g. C:\\NEWDIR or A:) ", false},
      {"Rename", {kUp, kUp, kEnter}, "Rename file NOTES.TXT.", "Enter new filename.extension.", true},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine h(MachineOptions().Sound(false));
    h.WriteFile(kFile, kBytes);
    PushKeys(h, c.choose);
    // Runs when the script reaches it, after the choosing keys and before Esc, so the dialog is on
    // the screen at that moment. h and c are held by reference and outlive the RunMenu call.
    h.console.PushAction([&h, &c] {
      const platform::TextScreen& s = h.pc().screen;
      SCOPED_TRACE(ScreenPicture(s));
      const auto [row, col] = Find(s, c.firstLine);
      // Stops the action here, since with row 0 the next check would compare row 1.
      ASSERT_NE(row, 0);
      // The second line must stand directly below the first and start in the same column.
      EXPECT_EQ(testing_support::ScreenText(s, row + 1, col, static_cast<int>(c.secondLine.size())),
                c.secondLine);
    });
    h.console.PushKey(kEsc);  // Cancel
    if (c.cancelRaises) {
      EXPECT_THROW(lumavex::RunMenu(h.pc(), kFile, "C:\\"), platform::RuntimeError);
    } else {
      lumavex::RunMenu(h.pc(), kFile, "C:\\");
    }
    EXPECT_TRUE(h.console.scriptDone());
    // Holds for all three: a cancelled dialog leaves the file as it was and writes no marker, even
    // where the operation raised an error.
    EXPECT_EQ(h.ReadFile(kFile), kBytes);
    EXPECT_FALSE(h.Exists("TEMPOR.IND"));
  }
}

}  // namespace
