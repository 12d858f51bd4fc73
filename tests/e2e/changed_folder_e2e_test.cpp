// Another program changes the folder while the viewer shows NOTES.TXT: it renames the file
// away, puts another file in its place, or deletes it. Every operation of the menu then
// reports "File not found" and touches nothing: no file deleted, renamed, copied, printed or
// handed to the editor, and no file created in the source's place. (Each operation checks
// right before it acts; a change within those few microseconds is not seen.)
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

#include "e2e/notes_session.h"
#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;
using e2e::Key;
using testing_support::ReadFile;

namespace {

// The values index kOperationNames, and Choose moves down by the same numbers, so the order here
// must match both.
enum class Operation { Print, Edit, Delete, Copy, Move, Rename };
// The values index kChangeNames, so a new change needs its name at the same position there.
enum class Change { RenamedAway, Replaced, Deleted };

const std::string kOther = "another file, put in the viewed one's place\r\n";

class ChangedFolder : public e2e::NotesSession,
                      public ::testing::WithParamInterface<std::tuple<Operation, Change>> {
 protected:
  ChangedFolder() : NotesSession("lumavex-changed-e2e") {}

  // Called once the viewer has been started, so the change happens behind its back.
  void MakeChange(Change change) {
    switch (change) {
      case Change::RenamedAway:
        fs::rename(drive_ / kFile, drive_ / "AWAY.TXT");
        break;
      case Change::Replaced:
        // Written under another name and renamed over the viewed one, so the path leads to a
        // different file, not to the old one with new contents.
        testing_support::WriteFile(root_ / "other.tmp", kOther);
        fs::rename(root_ / "other.tmp", drive_ / kFile);
        break;
      case Change::Deleted:
        fs::remove(drive_ / kFile);
        break;
    }
  }

  // F1, the item, and whatever the operation asks before it acts.
  void Choose(Operation operation) {
    t().Press(Key::F1);
    // Keys sent before the menu is drawn could reach the viewer instead, hence the wait for its
    // last entry and then for quiet.
    ASSERT_TRUE(t().WaitForRowText(21, "Close Menu")) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
    // Counts from the first item: down(3) passes Print, Edit and Delete, and Enter then picks
    // Copy.
    const auto down = [this](int times) {
      for (int i = 0; i < times; ++i) t().Press(Key::Down);
      t().Press(Key::Enter);
    };
    switch (operation) {
      case Operation::Print:
        down(0);
        break;
      case Operation::Edit:
        down(1);
        break;
      case Operation::Delete:
        down(2);
        // A failed assertion here leaves only Choose, so the caller has to check for it.
        ASSERT_TRUE(t().WaitForText("Delete file NOTES.TXT ?")) << t().ScreenText();
        t().Press(Key::Enter);  // Yes
        break;
      case Operation::Copy:
        down(3);
        ASSERT_TRUE(t().WaitForText("Enter Destination.")) << t().ScreenText();
        // The carriage return enters the destination. Move gives the same folder, so one check on
        // SUB at the end covers both.
        t().Send("C:\\SUB\r");
        break;
      case Operation::Move:
        down(4);
        ASSERT_TRUE(t().WaitForText("Enter new destination.")) << t().ScreenText();
        t().Send("C:\\SUB\r");
        break;
      case Operation::Rename:
        down(5);
        ASSERT_TRUE(t().WaitForText("Enter new filename.extension.")) << t().ScreenText();
        t().Send("NEW.TXT\r");
        break;
    }
  }
};

TEST_P(ChangedFolder, EveryOperationFindsNothingAndTouchesNothing) {
  const auto [operation, change] = GetParam();
  StartViewer(/*withMouse=*/false);
  MakeChange(change);
  Choose(operation);
  // Without this the test would go on after a menu or prompt that never came, and fail again for
  // misleading reasons.
  if (HasFatalFailure()) return;

  ASSERT_TRUE(t().WaitForText("File not found")) << t().ScreenText();
  EXPECT_EQ(t().ScreenText().find("already exists"), std::string::npos) << "nothing was asked about a target";
  t().Press(Key::Enter);
  // Polled, as the screen is redrawn after the box closes. The name has to be on the screen in all
  // three cases, even where the file has gone from the folder.
  EXPECT_TRUE(t().WaitUntil([this] {
    const std::string screen = t().ScreenText();
    return screen.find("first line of the notes") == std::string::npos &&
           screen.find("File not found") == std::string::npos && screen.find(kFile) != std::string::npos;
  })) << "the file list is back\n" << t().ScreenText();
  EXPECT_FALSE(t().exited()) << "Edit did not end the program";

  switch (change) {
    case Change::RenamedAway:
      // The viewed file's bytes must survive under the new name.
      EXPECT_EQ(ReadFile(drive_ / "AWAY.TXT"), kBytes);
      EXPECT_FALSE(fs::exists(drive_ / kFile)) << "no source made anew";
      break;
    case Change::Replaced:
      // The newcomer must be whole: an operation that went by the name alone would have deleted or
      // moved it.
      EXPECT_EQ(ReadFile(drive_ / kFile), kOther);
      break;
    case Change::Deleted:
      EXPECT_FALSE(fs::exists(drive_ / kFile)) << "no source made anew";
      break;
  }
  // From here on the checks hold for every pair, whichever operation ran, so a side effect of the
  // wrong operation shows too.
  EXPECT_FALSE(fs::exists(drive_ / "SUB" / kFile));
  EXPECT_FALSE(fs::exists(drive_ / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(drive_ / "TEMPOR.IND"));
  EXPECT_EQ(ReadFile(root_ / "lpt1.prn"), "") << "nothing printed";
  EXPECT_FALSE(fs::exists(drive_ / "TEXT.BAT")) << "no batch file for the editor";
}

const char* const kOperationNames[] = {"Print", "Edit", "Delete", "Copy", "Move", "Rename"};
const char* const kChangeNames[] = {"RenamedAway", "Replaced", "Deleted"};
// GoogleTest finds this overload through the enum's namespace and prints the name in its messages
// instead of a raw value.
void PrintTo(Operation operation, std::ostream* out) { *out << kOperationNames[static_cast<int>(operation)]; }
void PrintTo(Change change, std::ostream* out) { *out << kChangeNames[static_cast<int>(change)]; }

// GoogleTest wants unique names of letters, digits and underscores: Copy (3) with Replaced (1)
// gives Copy_Replaced.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Operation, Change>>& info) {
  return std::string(kOperationNames[static_cast<int>(std::get<0>(info.param))]) + "_" +
         kChangeNames[static_cast<int>(std::get<1>(info.param))];
}

// Six operations by three changes make 18 tests. A new enumerator runs only once it is listed here
// as well.
INSTANTIATE_TEST_SUITE_P(AllOperations, ChangedFolder,
                         ::testing::Combine(::testing::Values(Operation::Print, Operation::Edit, Operation::Delete,
                                                              Operation::Copy, Operation::Move, Operation::Rename),
                                            ::testing::Values(Change::RenamedAway, Change::Replaced, Change::Deleted)),
                         CaseName);

}  // namespace
