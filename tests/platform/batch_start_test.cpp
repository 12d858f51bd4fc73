// lumavex's start-up: drive C's folder and "C:\TEXT.BAT" in its resting form, made when
// they are missing (an empty batch file counts as missing) and left alone when they are
// there; the resting form whole or not at all, and temporaries of ended writers removed.
#include "platform/shell/batch_start.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/scratch_folder.h"

using testing_support::ScratchFolder;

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
  ScratchFolder folder{"lumavex-batch"};
  const platform::DosSettings settings = DriveC(folder.Host("share/lumavex/drive_c"));
  platform::Dos dos(settings);
  const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
  EXPECT_EQ(start.problem, "");
  EXPECT_EQ(start.hostPath, folder.Host("share/lumavex/drive_c/TEXT.BAT"));
  EXPECT_EQ(folder.Read("share/lumavex/drive_c/TEXT.BAT"), "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n");
  EXPECT_EQ(platform::kRestingTextBat.size(), 29u);
}

TEST(BatchStart, LeavesAnExistingBatchFileAlone) {
  ScratchFolder folder{"lumavex-batch"};
  const std::string editForm = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\nedit C:\\A.TXT\r\ngoto zacni\r\n";
  folder.Write("c/text.bat", editForm);  // DOS finds it under its upper-case name
  const platform::DosSettings settings = DriveC(folder.Host("c"));
  platform::Dos dos(settings);
  const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
  EXPECT_EQ(start.problem, "");
  EXPECT_EQ(start.hostPath, folder.Host("c/text.bat"));
  EXPECT_EQ(folder.Read("c/text.bat"), editForm);
  EXPECT_FALSE(std::filesystem::exists(folder.Host("c/TEXT.BAT")));
}

TEST(BatchStart, SaysWhyThereIsNoBatchFile) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("file", "");
  struct Case {
    const char* name;
    std::string driveC;
    std::string problemStart;
  };
  const Case cases[] = {
      {"no drive C", "", "drive C has no folder: HOME is not set, nor LUMAVEX_DRIVE_C or an absolute XDG_DATA_HOME"},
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

// What lies at C:\TEXT.BAT when it is no file: a FIFO (which would block the interpreter's
// open), a folder, a link that leads nowhere (following it would make a file where it
// points): one line says what is there, and nothing is written.
TEST(BatchStart, SaysWhatIsThereInsteadOfABatchFile) {
  ScratchFolder folder{"lumavex-batch"};
  std::filesystem::create_directories(folder.Host("c"));
  const std::string textBat = folder.Host("c/TEXT.BAT");
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string says;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(textBat.c_str(), 0600), 0); }, " is a named pipe, not a batch file"},
      {"a folder", [&] { std::filesystem::create_directory(textBat); }, " is a folder, not a batch file"},
      {"a dangling link", [&] { ASSERT_EQ(::symlink("../elsewhere/X.BAT", textBat.c_str()), 0); },
       " is a link to ../elsewhere/X.BAT, which leads to no file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const platform::DosSettings settings = DriveC(folder.Host("c"));
    platform::Dos dos(settings);
    const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
    EXPECT_EQ(start.problem, "C:\\TEXT.BAT (" + textBat + ")" + c.says);
    EXPECT_EQ(start.hostPath, "");
    EXPECT_FALSE(std::filesystem::exists(folder.Host("elsewhere")));
    std::filesystem::remove(textBat);
  }
}

// An empty batch file is written through a link to it, as the program's own write goes, and
// keeps its mode.
TEST(BatchStart, WritesThroughALinkAndKeepsTheMode) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("c/KEPT/batch.txt", "");
  ASSERT_EQ(::chmod(folder.Host("c/KEPT/batch.txt").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("KEPT/batch.txt", folder.Host("c/TEXT.BAT").c_str()), 0);
  const platform::DosSettings settings = DriveC(folder.Host("c"));
  platform::Dos dos(settings);
  const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
  EXPECT_EQ(start.problem, "");
  struct stat st;
  ASSERT_EQ(::lstat(folder.Host("c/TEXT.BAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  EXPECT_EQ(folder.Read("c/KEPT/batch.txt"), std::string(platform::kRestingTextBat));
  ASSERT_EQ(::stat(folder.Host("c/KEPT/batch.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".TEXT.BAT.")) names.push_back(entry.path().filename());
  }
  return names;
}

// An empty batch file (a writer killed before its first byte) would end the loop before it
// began: it gets the resting form. A temporary whose writer has ended goes; a running
// writer's stays.
TEST(BatchStart, TakesAnEmptyBatchFileAsMissingAndRemovesLeftovers) {
  ScratchFolder folder{"lumavex-batch"};
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string leftover = ".TEXT.BAT.lumavex-" + std::to_string(ended) + "-0";
  const std::string running = ".TEXT.BAT.lumavex-" + std::to_string(::getpid()) + "-7";
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "whole");
    folder.Write("c/TEXT.BAT", empty ? "" : "@ECHO OFF\r\n");
    folder.Write("c/" + leftover, "@ECHO");
    folder.Write("c/" + running, "");
    const platform::DosSettings settings = DriveC(folder.Host("c"));
    platform::Dos dos(settings);
    const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
    EXPECT_EQ(start.problem, "");
    EXPECT_EQ(folder.Read("c/TEXT.BAT"), empty ? std::string(platform::kRestingTextBat) : "@ECHO OFF\r\n");
    EXPECT_EQ(Temporaries(folder.Host("c")), std::vector<std::string>{running});
  }
}

// Past the file-size limit (in a child process) the resting form is not written at all:
// no batch file rather than a part of one, and the reason said.
TEST(BatchStart, WritesNoPartOfTheRestingForm) {
  ScratchFolder folder{"lumavex-batch"};
  const platform::DosSettings settings = DriveC(folder.Host("c"));
  std::filesystem::create_directories(folder.Host("c"));
  const auto child = [&] {
    platform::Dos dos(settings);
    const rlimit low{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &low);
    const platform::BatchStart start = platform::PrepareTextBat(dos, settings);
    const bool none = !std::filesystem::exists(folder.Host("c/TEXT.BAT")) && Temporaries(folder.Host("c")).empty();
    std::_Exit(start.problem.starts_with("cannot write C:\\TEXT.BAT") && start.hostPath.empty() && none ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
