// lumavex's start-up: drive C's folder and "C:\TEXT.BAT" in its resting form, made when
// they are missing and left alone when they are there.
#include "platform/shell/batch_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "support/batch_files.h"

using testing_support::TempFolder;

namespace {

// PrepareTextBat gets a Dos and the same settings, and answers with the batch file's host path or
// with a problem text, the other being empty. DriveC builds settings in which only drive C, index
// 2, is given a folder. The tests let it start from a missing folder, an existing batch file and
// two folders that cannot serve.
platform::DosSettings DriveC(const std::string& folder) {
  platform::DosSettings settings;
  settings.driveFolders['C' - 'A'] = folder;
  return settings;
}

TEST(BatchStart, WritesTheRestingFormWhenTextBatIsMissing) {
  TempFolder folder;
  // Neither this folder nor its parents exist yet, so the whole chain has to be made.
  const platform::DosSettings settings = DriveC(folder.Host("share/lumavex/drive_c"));
  platform::Dos dos(settings);
  const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
  EXPECT_EQ(start.problem, "");
  EXPECT_EQ(start.hostPath, folder.Host("share/lumavex/drive_c/TEXT.BAT"));
  EXPECT_EQ(folder.ReadFile("share/lumavex/drive_c/TEXT.BAT"), "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n");
  // The three lines take 11, 8 and 10 bytes with their line ends.
  EXPECT_EQ(platform::kRestingTextBat.size(), 29u);
}

TEST(BatchStart, LeavesAnExistingBatchFileAlone) {
  TempFolder folder;
  // The text differs from the resting form, so an overwrite would show.
  const std::string editForm = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\nedit C:\\A.TXT\r\ngoto zacni\r\n";
  folder.WriteFile("c/text.bat", editForm);  // DOS finds it under its upper-case name
  const platform::DosSettings settings = DriveC(folder.Host("c"));
  platform::Dos dos(settings);
  const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
  EXPECT_EQ(start.problem, "");
  EXPECT_EQ(start.hostPath, folder.Host("c/text.bat"));
  EXPECT_EQ(folder.ReadFile("c/text.bat"), editForm);
  EXPECT_FALSE(std::filesystem::exists(folder.Host("c/TEXT.BAT")));
}

TEST(BatchStart, SaysWhyThereIsNoBatchFile) {
  TempFolder folder;
  // A plain file in the place of a parent folder makes it impossible to create file/c.
  folder.WriteFile("file", "");
  struct Case {
    const char* name;
    std::string driveC;
    std::string problemStart;
  };
  const Case cases[] = {
      {"no drive C", "", "drive C has no folder"},
      {"drive C's folder cannot be made", folder.Host("file/c"), "cannot make drive C's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DosSettings settings = DriveC(c.driveC);
    platform::Dos dos(settings);
    const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
    EXPECT_TRUE(start.problem.starts_with(c.problemStart)) << start.problem;
    EXPECT_EQ(start.hostPath, "");
  }
}

}  // namespace
