// Delete and rename close every file, act on the viewed file, and only then leave the marker
// "tempor.ind" (a blank, the number, a blank, CR LF) in the current directory.
#include "fileops/delete_rename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fileops_drives.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::FileopsDrives;

const char kMarker[] = "c/TEMPOR.IND";

TEST(DeleteFile, YesClosesEverythingDeletesAndLeavesTheMarker) {
  FileopsDrives drives;
  drives.WriteFile("c/README.TXT", "text\r\n");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  drives.AnswerYes();

  lumavex::DeleteFile(drives.pc(), "README.TXT");

  ASSERT_EQ(drives.boxes.size(), 1u);
  EXPECT_NE(drives.boxes[0].find("LumaVex"), std::string::npos) << drives.boxes[0];
  EXPECT_NE(drives.boxes[0].find("Delete file README.TXT ?"), std::string::npos) << drives.boxes[0];
  EXPECT_FALSE(drives.Exists("c/README.TXT"));
  EXPECT_EQ(drives.ReadFile(kMarker), " 0 \r\n");
  EXPECT_FALSE(drives.pc().dos.IsOpen(1));
  EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
}

TEST(DeleteFile, AnythingButYesChangesNothing) {
  for (const std::string key : {"N", "\x1b"}) {
    SCOPED_TRACE(key);
    FileopsDrives drives;
    drives.WriteFile("c/README.TXT", "text\r\n");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
    drives.Answer(key);

    lumavex::DeleteFile(drives.pc(), "README.TXT");

    EXPECT_EQ(drives.ReadFile("c/README.TXT"), "text\r\n");
    EXPECT_FALSE(drives.Exists(kMarker));
    EXPECT_TRUE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.pc().dos.LineInput(1), "text");
  }
}

TEST(DeleteFile, ReadOnlyFileIsRefusedAndNoMarkerIsWritten) {
  FileopsDrives drives;
  drives.WriteFile("c/README.TXT", "text\r\n");
  drives.MakeReadOnly("c/README.TXT");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  drives.AnswerYes();
  EXPECT_EQ(ErrorOf([&] { lumavex::DeleteFile(drives.pc(), "README.TXT"); }),
            platform::err::kPathFileAccessError);
  EXPECT_EQ(drives.ReadFile("c/README.TXT"), "text\r\n");
  EXPECT_FALSE(drives.Exists(kMarker));
}

struct RenameCase {
  const char* newName;
  int error;                // 0: the rename succeeds
  const char* renamedHost;  // where the file then lies
};

TEST(RenameFile, RenamesAsTypedOrFailsWithoutAMarker) {
  const RenameCase cases[] = {
      {"new.txt", 0, "c/NEW.TXT"},
      {"NEW", 0, "c/NEW"},
      // Another folder of the same drive, typed in lower case: the file moves there.
      {"c:\\other\\new.txt", 0, "c/OTHER/NEW.TXT"},
      {"other\\new.txt", 0, "c/OTHER/NEW.TXT"},
      {"B.TXT", platform::err::kFileAlreadyExists, nullptr},
      {"b.txt", platform::err::kFileAlreadyExists, nullptr},
      {"D:\\NEW.TXT", platform::err::kRenameAcrossDisks, nullptr},
      {"c:\\nodir\\new.txt", platform::err::kPathNotFound, nullptr},
      {"n*w.txt", platform::err::kBadFileName, nullptr},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.newName);
    FileopsDrives drives;
    drives.WriteFile("c/README.TXT", "text\r\n");
    drives.WriteFile("c/B.TXT", "other\r\n");
    drives.MakeFolder("c/OTHER");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);

    const int error = ErrorOf([&] { lumavex::RenameFile(drives.pc(), "README.TXT", c.newName); });

    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.ReadFile("c/B.TXT"), "other\r\n");
    if (c.error == 0) {
      EXPECT_EQ(drives.ReadFile(c.renamedHost), "text\r\n");
      EXPECT_FALSE(drives.Exists("c/README.TXT"));
      EXPECT_EQ(drives.ReadFile(kMarker), " 0 \r\n");
    } else {
      EXPECT_EQ(drives.ReadFile("c/README.TXT"), "text\r\n");
      EXPECT_FALSE(drives.Exists(kMarker));
    }
    EXPECT_TRUE(drives.Names("d").empty());
  }
}

TEST(RenameFile, AnEmptyNameFailsAndTheFileKeepsItsName) {
  FileopsDrives drives;
  drives.WriteFile("c/README.TXT", "text\r\n");
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
  EXPECT_NE(ErrorOf([&] { lumavex::RenameFile(drives.pc(), "README.TXT", ""); }), 0);
  EXPECT_FALSE(drives.pc().dos.IsOpen(1));
  EXPECT_EQ(drives.Names("c"), (std::vector<std::string>{"README.TXT", "SAME"}));
}

// Another program renames, replaces or deletes the viewed file while it is shown: the name
// no longer means the file the user sees, so neither operation touches anything. (The check
// comes right before the delete or rename; a change within those few microseconds is not
// seen.)
TEST(DeleteAndRename, ActOnlyOnTheFileTheViewerOpened) {
  struct Change {
    const char* name;
    void (*make)(const FileopsDrives&);
  };
  const Change changes[] = {
      {"renamed away", [](const FileopsDrives& d) { std::filesystem::rename(d.Host("c/README.TXT"), d.Host("c/AWAY.TXT")); }},
      {"replaced",
       [](const FileopsDrives& d) {
         d.WriteFile("c/NEW.TMP", "another file\r\n");
         std::filesystem::rename(d.Host("c/NEW.TMP"), d.Host("c/README.TXT"));
       }},
      {"deleted", [](const FileopsDrives& d) { std::filesystem::remove(d.Host("c/README.TXT")); }},
  };
  for (const bool rename : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(rename ? "rename, " : "delete, ") + change.name);
      FileopsDrives drives;
      drives.WriteFile("c/README.TXT", "text\r\n");
      drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
      change.make(drives);
      const std::vector<std::string> before = drives.Names("c");
      drives.AnswerYes();

      const int error = ErrorOf([&] {
        if (rename) {
          lumavex::RenameFile(drives.pc(), "README.TXT", "NEW.TXT");
        } else {
          lumavex::DeleteFile(drives.pc(), "README.TXT");
        }
      });

      EXPECT_EQ(error, platform::err::kFileNotFound);
      EXPECT_EQ(drives.Names("c"), before);
      if (drives.Exists("c/AWAY.TXT")) {
        EXPECT_EQ(drives.ReadFile("c/AWAY.TXT"), "text\r\n");
      }
      if (drives.Exists("c/README.TXT")) {
        EXPECT_EQ(drives.ReadFile("c/README.TXT"), "another file\r\n");
      }
    }
  }
}

}  // namespace
