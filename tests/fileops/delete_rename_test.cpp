// Delete and rename close every file, act on the viewed file, and only then leave the marker
// "tempor.ind" (a blank, the number, a blank, CR LF) in the current directory.
#include "fileops/delete_rename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileops/marker_file.h"
#include "support/error_of.h"
#include "support/file_op_drives.h"
#include "support/test_machine.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::file_ops::kDrives;
using testing_support::file_ops::kMarker;
using testing_support::TestMachine;


// Runs DeleteFile and RenameFile on a TestMachine built anew for each case, then compares the
// files, the open file numbers and the marker with what they should be. Mostly README.TXT is first
// opened on number 1, as the viewer holds it, and the answer to the question is queued before the
// call that asks it. ErrorOf turns a raised error into its number, with 0 for none, so one
// comparison covers success and failure.
TEST(DeleteFile, YesClosesEverythingDeletesAndLeavesTheMarker) {
  TestMachine drives(kDrives);
  drives.WriteFile("README.TXT", "text\r\n");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  drives.AnswerYes();

  lumavex::DeleteFile(drives.pc(), "README.TXT");

  // ASSERT, not EXPECT: the next lines read boxes[0], which an empty list does not have.
  ASSERT_EQ(drives.boxes.size(), 1u);
  EXPECT_NE(drives.boxes[0].find("LumaVex"), std::string::npos) << drives.boxes[0];
  EXPECT_NE(drives.boxes[0].find("Delete file README.TXT ?"), std::string::npos) << drives.boxes[0];
  EXPECT_FALSE(drives.Exists("README.TXT"));
  EXPECT_EQ(drives.ReadFile(kMarker), " 0 \r\n");
  // Number 1 is free again, so neither the viewer's file nor the marker still holds it.
  EXPECT_FALSE(drives.pc().dos.IsOpen(1));
  EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
}

TEST(DeleteFile, AnythingButYesChangesNothing) {
  for (const std::string key : {"N", "\x1b"}) {
    SCOPED_TRACE(key);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", "text\r\n");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
    drives.Answer(key);

    lumavex::DeleteFile(drives.pc(), "README.TXT");

    EXPECT_EQ(drives.ReadFile("README.TXT"), "text\r\n");
    EXPECT_FALSE(drives.Exists(kMarker));
    // Reading on number 1 still gives the first line, so the question is asked before anything is
    // closed or read.
    EXPECT_TRUE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.pc().dos.LineInput(1), "text");
  }
}

TEST(DeleteFile, ReadOnlyFileIsRefusedAndNoMarkerIsWritten) {
  TestMachine drives(kDrives);
  drives.WriteFile("README.TXT", "text\r\n");
  drives.MakeReadOnly("README.TXT");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  drives.AnswerYes();
  // The answer was Yes, so the refusal comes from the delete itself; the missing marker shows that
  // it is written only after the delete has succeeded.
  EXPECT_EQ(ErrorOf([&] { lumavex::DeleteFile(drives.pc(), "README.TXT"); }),
            platform::err::kPathFileAccessError);
  EXPECT_EQ(drives.ReadFile("README.TXT"), "text\r\n");
  EXPECT_FALSE(drives.Exists(kMarker));
}

// renamedHost is a path below the host folder of drive C, hence the forward slash. It is null in
// the failing rows, which never read it.
struct RenameCase {
  const char* newName;
  int error;                // 0: the rename succeeds
  const char* renamedHost;  // where the file then lies
};

TEST(RenameFile, RenamesAsTypedOrFailsWithoutAMarker) {
  const RenameCase cases[] = {
      {"new.txt", 0, "NEW.TXT"},
      {"NEW", 0, "NEW"},
      // Another folder of the same drive, typed in lower case: the file moves there.
      {"c:\\other\\new.txt", 0, "OTHER/NEW.TXT"},
      {"other\\new.txt", 0, "OTHER/NEW.TXT"},
      {"B.TXT", platform::err::kFileAlreadyExists, nullptr},
      {"b.txt", platform::err::kFileAlreadyExists, nullptr},
      {"D:\\NEW.TXT", platform::err::kRenameAcrossDisks, nullptr},
      {"c:\\nodir\\new.txt", platform::err::kPathNotFound, nullptr},
      {"n*w.txt", platform::err::kBadFileName, nullptr},
      // A device's name would leave the file where no DOS name reaches it.
      {"lpt1", platform::err::kFileAlreadyExists, nullptr},
      {"Con.Txt", platform::err::kFileAlreadyExists, nullptr},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.newName);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", "text\r\n");
    drives.WriteFile("B.TXT", "other\r\n");
    drives.MakeFolder("OTHER");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);

    const int error = ErrorOf([&] { lumavex::RenameFile(drives.pc(), "README.TXT", c.newName); });

    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.ReadFile("B.TXT"), "other\r\n");
    if (c.error == 0) {
      EXPECT_EQ(drives.ReadFile(c.renamedHost), "text\r\n");
      EXPECT_FALSE(drives.Exists("README.TXT"));
      EXPECT_EQ(drives.ReadFile(kMarker), " 0 \r\n");
    } else {
      EXPECT_EQ(drives.ReadFile("README.TXT"), "text\r\n");
      EXPECT_FALSE(drives.Exists(kMarker));
    }
    EXPECT_TRUE(drives.Names("D:").empty());
  }
}

// A file renamed to the marker's name is the user's, whatever it holds: the viewer's check
// that follows ends the viewer and leaves it alone. A leftover marker beside a file renamed
// elsewhere is still taken.
TEST(RenameFile, AFileRenamedToTheMarkersNameIsNotTakenForTheMarker) {
  struct Case {
    const char* newName;
    bool leftover;       // a marker from an interrupted run lies there before the rename
    bool markerRemains;  // TEMPOR.IND after the viewer's check
  };
  const Case cases[] = {
      {"tempor.ind", false, true},
      {".\\TEMPOR.IND", false, true},
      {"C:\\Tempor.Ind", false, true},
      {"new.txt", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", " 7 \r\n");
    if (c.leftover) drives.WriteFile(kMarker, " 0 \r\n");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);

    lumavex::RenameFile(drives.pc(), "README.TXT", c.newName);

    EXPECT_TRUE(lumavex::TakeMarker(drives.pc()));
    EXPECT_EQ(drives.Exists(kMarker), c.markerRemains);
    if (c.markerRemains) {
      EXPECT_EQ(drives.ReadFile(kMarker), " 7 \r\n");
    }
    EXPECT_FALSE(drives.Exists("README.TXT"));
  }
}

TEST(RenameFile, AnEmptyNameFailsAndTheFileKeepsItsName) {
  TestMachine drives(kDrives);
  drives.WriteFile("README.TXT", "text\r\n");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  EXPECT_NE(ErrorOf([&] { lumavex::RenameFile(drives.pc(), "README.TXT", ""); }), 0);
  EXPECT_FALSE(drives.pc().dos.IsOpen(1));
  // The whole folder is listed, so a marker or a stray new name would show as well.
  EXPECT_EQ(drives.Names(""), (std::vector<std::string>{"README.TXT", "SAME"}));
}

// Another program renames, replaces or deletes the viewed file while it is shown: the name
// no longer means the file the user sees, so neither operation touches anything. (The check
// comes right before the delete or rename; a change within those few microseconds is not
// seen.)
TEST(DeleteAndRename, ActOnlyOnTheFileTheViewerOpened) {
  struct Change {
    const char* name;
    // Works on host paths and goes past the Dos object, as another program would.
    void (*make)(const TestMachine&);
  };
  const Change changes[] = {
      {"renamed away", [](const TestMachine& d) { std::filesystem::rename(d.Host("README.TXT"), d.Host("AWAY.TXT")); }},
      {"replaced",
       [](const TestMachine& d) {
         // Written under another name and renamed over README.TXT, so the name gets a different
         // file while number 1 keeps the old one; writing into README.TXT would only change the
         // bytes of the same file.
         d.WriteFile("NEW.TMP", "another file\r\n");
         std::filesystem::rename(d.Host("NEW.TMP"), d.Host("README.TXT"));
       }},
      {"deleted", [](const TestMachine& d) { std::filesystem::remove(d.Host("README.TXT")); }},
  };
  for (const bool rename : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(rename ? "rename, " : "delete, ") + change.name);
      TestMachine drives(kDrives);
      drives.WriteFile("README.TXT", "text\r\n");
      drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
      change.make(drives);
      // Taken after the change, so a difference can only come from the operation.
      const std::vector<std::string> before = drives.Names("");
      // With Yes already queued, a delete is not stopped by its question.
      drives.AnswerYes();

      const int error = ErrorOf([&] {
        if (rename) {
          lumavex::RenameFile(drives.pc(), "README.TXT", "NEW.TXT");
        } else {
          lumavex::DeleteFile(drives.pc(), "README.TXT");
        }
      });

      // The replaced file gives this error too, although its name still exists.
      EXPECT_EQ(error, platform::err::kFileNotFound);
      EXPECT_EQ(drives.Names(""), before);
      if (drives.Exists("AWAY.TXT")) {
        EXPECT_EQ(drives.ReadFile("AWAY.TXT"), "text\r\n");
      }
      if (drives.Exists("README.TXT")) {
        EXPECT_EQ(drives.ReadFile("README.TXT"), "another file\r\n");
      }
    }
  }
}

}  // namespace
