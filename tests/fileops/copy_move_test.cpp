// Copy and move: exactly the source's bytes and date under destination + "\" + name, the
// overwrite question asked as typed, the viewed file never copied onto itself whatever the
// spelling, and a move that deletes its source only after a complete copy.
#include "fileops/copy_move.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_file_cache.h"
#include "support/error_of.h"
#include "support/file_op_drives.h"
#include "support/test_machine.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::file_ops::kDrives;
using testing_support::file_ops::kMarker;
using testing_support::TestMachine;

// 2019-05-17 13:45:22 local time: an even second, as DOS keeps times.
std::time_t SourceTime() {
  std::tm when{};
  when.tm_year = 119;
  when.tm_mon = 4;
  when.tm_mday = 17;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 22;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

// Bytes that binary mode must keep: line ends, byte 26 and NUL among them.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) % 256);
  return bytes;
}

bool Shows(const std::string& box, const std::string& text) { return box.find(text) != std::string::npos; }

// The viewed file C:\README.TXT (or in `folder`), open as the viewer keeps it.
void View(TestMachine& drives, const std::string& content, const std::string& folder = "") {
  drives.WriteFile(folder + "/README.TXT", content);
  drives.SetModified(folder + "/README.TXT", SourceTime());
  drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
}

TEST(CopyFile, CopiesBytesAndDateToTheDestinationAsTyped) {
  struct Case {
    const char* destination;
    const char* targetHost;
    std::size_t size;
  };
  const Case cases[] = {
      {"D:", "D:README.TXT", 100},         // a drive alone is its root
      {"d:\\docs", "D:DOCS/README.TXT", 100},
      {"D:\\DOCS", "D:DOCS/README.TXT", 0},
      {"D:\\DOCS", "D:DOCS/README.TXT", 1},
      {"D:\\DOCS", "D:DOCS/README.TXT", 4096},
      {"D:\\DOCS", "D:DOCS/README.TXT", 8192},
      {"D:\\DOCS", "D:DOCS/README.TXT", 10000},
      // More than the disk cache holds: its flushes and the last bytes all end before the date.
      {"D:\\DOCS", "D:DOCS/README.TXT", 3 * platform::kDiskCacheBytes + 5},
      {"C:\\SAME", "SAME/README.TXT", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + " " + std::to_string(c.size));
    TestMachine drives(kDrives);
    drives.MakeFolder("D:DOCS");
    const std::string content = Bytes(c.size);
    View(drives, content);

    lumavex::CopyFile(drives.pc(), "README.TXT", c.destination);

    EXPECT_TRUE(drives.boxes.empty());
    EXPECT_EQ(drives.ReadFile(c.targetHost), content);
    EXPECT_EQ(drives.Modified(c.targetHost), SourceTime());
    EXPECT_EQ(drives.ReadFile("README.TXT"), content);
    EXPECT_FALSE(drives.Exists(kMarker));
    // The viewer goes on with its file; the copy's own numbers are free again.
    EXPECT_TRUE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.pc().dos.FreeFile(), 2);
  }
}

TEST(CopyFile, EmptyDestinationDoesNothing) {
  TestMachine drives(kDrives);
  View(drives, "text");
  lumavex::CopyFile(drives.pc(), "README.TXT", "");
  lumavex::MoveFile(drives.pc(), "README.TXT", "");
  EXPECT_TRUE(drives.boxes.empty());
  EXPECT_EQ(drives.Names(""), (std::vector<std::string>{"README.TXT", "SAME"}));
  EXPECT_TRUE(drives.Names("D:").empty());
  EXPECT_TRUE(drives.pc().dos.IsOpen(1));
}

TEST(CopyFile, ExistingTargetIsAskedAboutAsTyped) {
  TestMachine drives(kDrives);
  View(drives, "new");
  drives.WriteFile("D:DOCS/README.TXT", "old and much longer");
  drives.AnswerNo();
  lumavex::CopyFile(drives.pc(), "README.TXT", "d:\\docs");

  ASSERT_EQ(drives.boxes.size(), 1u);
  EXPECT_TRUE(Shows(drives.boxes[0], "File d:\\docs\\README.TXT already exists. Overwrite?")) << drives.boxes[0];
  EXPECT_TRUE(Shows(drives.boxes[0], "LumaVex")) << drives.boxes[0];
  EXPECT_EQ(drives.ReadFile("D:DOCS/README.TXT"), "old and much longer");

  // Yes replaces it: the new bytes and nothing of the old ones behind them.
  drives.AnswerYes();
  lumavex::CopyFile(drives.pc(), "README.TXT", "d:\\docs");
  EXPECT_EQ(drives.boxes.size(), 2u);
  EXPECT_EQ(drives.ReadFile("D:DOCS/README.TXT"), "new");
  EXPECT_EQ(drives.Modified("D:DOCS/README.TXT"), SourceTime());
  EXPECT_FALSE(drives.Exists(kMarker));
}

// A target folder where a host file already bears the copy's upper-case name under another
// alias (README.TXT saved beside readme.txt, so it is README~1.TXT): the copy goes under the
// lower-case spelling, and a file the user agreed to replace is deleted only when the copy
// can then be made.
TEST(CopyFile, AnUpperCaseHostNameHeldUnderAnotherAliasLeavesTheCopyTheLowerCase) {
  const auto listed = [](TestMachine& drives) {
    std::vector<std::string> names;
    for (const platform::DirEntry& entry : drives.pc().dos.List("D:\\DST", "", 0)) names.push_back(entry.dosName);
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto prepare = [&](TestMachine& drives, std::initializer_list<const char*> hostNames) {
    for (const char* hostName : hostNames) {
      drives.WriteFile(std::string("D:DST/") + hostName, std::string("old ") + hostName);
      listed(drives);  // each listed before the next arrives, so each keeps its name
    }
  };
  {
    SCOPED_TRACE("readme.txt replaced after Yes");
    TestMachine drives(kDrives);
    View(drives, "new");
    prepare(drives, {"readme.txt", "README.TXT"});
    ASSERT_EQ(listed(drives), (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
    drives.AnswerYes();
    lumavex::CopyFile(drives.pc(), "README.TXT", "D:\\DST");
    EXPECT_EQ(drives.boxes.size(), 1u);
    EXPECT_EQ(drives.ReadFile("D:DST/readme.txt"), "new");
    EXPECT_EQ(drives.ReadFile("D:DST/README.TXT"), "old README.TXT");
    EXPECT_EQ(listed(drives), (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
  }
  {
    SCOPED_TRACE("no README.TXT listed: created without a question");
    TestMachine drives(kDrives);
    View(drives, "new");
    prepare(drives, {"readme.txt", "README.TXT"});
    std::filesystem::remove(drives.Host("D:DST/readme.txt"));
    ASSERT_EQ(listed(drives), (std::vector<std::string>{"README~1.TXT"}));
    lumavex::CopyFile(drives.pc(), "README.TXT", "D:\\DST");
    EXPECT_TRUE(drives.boxes.empty());
    EXPECT_EQ(drives.ReadFile("D:DST/readme.txt"), "new");
    EXPECT_EQ(drives.ReadFile("D:DST/README.TXT"), "old README.TXT");
  }
  {
    SCOPED_TRACE("both spellings other entries': refused before the delete");
    TestMachine drives(kDrives);
    View(drives, "new");
    prepare(drives, {"Readme.txt", "README.TXT", "readme.txt"});
    ASSERT_EQ(listed(drives), (std::vector<std::string>{"README.TXT", "README~1.TXT", "README~2.TXT"}));
    drives.AnswerYes();
    EXPECT_EQ(ErrorOf([&] { lumavex::CopyFile(drives.pc(), "README.TXT", "D:\\DST"); }),
              platform::err::kFileAlreadyExists);
    EXPECT_EQ(drives.ReadFile("D:DST/Readme.txt"), "old Readme.txt");
    EXPECT_EQ(drives.ReadFile("D:DST/README.TXT"), "old README.TXT");
    EXPECT_EQ(drives.ReadFile("D:DST/readme.txt"), "old readme.txt");
  }
}

TEST(CopyFile, ReadOnlyTargetIsRefusedAfterYesAndKept) {
  TestMachine drives(kDrives);
  View(drives, "new");
  drives.WriteFile("D:README.TXT", "old");
  drives.MakeReadOnly("D:README.TXT");
  drives.AnswerYes();
  EXPECT_EQ(ErrorOf([&] { lumavex::CopyFile(drives.pc(), "README.TXT", "D:"); }),
            platform::err::kPathFileAccessError);
  EXPECT_EQ(drives.ReadFile("D:README.TXT"), "old");
}

// The viewed file reached again through the destination: the question, then after Yes the
// refusal, and the file untouched; for a move, no marker either.
TEST(CopyAndMove, TheViewedFileIsNeverCopiedOntoItself) {
  struct Case {
    const char* current;
    const char* folder;  // the current directory's host folder
    const char* destination;
  };
  const Case cases[] = {
      {"C:\\SAME", "SAME", "C:\\SAME"},
      {"C:\\SAME", "SAME", "c:\\same"},
      {"C:\\SAME", "SAME", "."},
      {"C:\\SAME", "SAME", "..\\SAME"},
      {"C:\\SAME", "SAME", "\\same"},
      {"C:\\SAME", "SAME", "C:\\SAME\\"},  // a doubled backslash in the target name
      {"C:\\SAME", "SAME", "E:"},           // another drive letter for the same folder
      {"C:\\SAME", "SAME", "e:\\"},
      {"C:\\", "", "C:"},  // the drive alone is its root, here the current directory
      {"C:\\", "", "c:\\"},
  };
  const std::string content = Bytes(5000);
  for (const bool move : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(move ? "move " : "copy ") + c.destination + " from " + c.current);
      TestMachine drives(kDrives);
      drives.pc().dos.ChangeDirectory(c.current);
      const std::string folder = c.folder;
      View(drives, content, folder);
      const std::vector<std::string> before = drives.Names(folder);
      drives.AnswerYes();
      drives.AnswerOk();

      if (move) {
        lumavex::MoveFile(drives.pc(), "README.TXT", c.destination);
      } else {
        lumavex::CopyFile(drives.pc(), "README.TXT", c.destination);
      }

      const std::string target = std::string(c.destination) + "\\README.TXT";
      ASSERT_EQ(drives.boxes.size(), 2u);
      EXPECT_TRUE(Shows(drives.boxes[0], "File " + target + " already exists. Overwrite?")) << drives.boxes[0];
      EXPECT_TRUE(Shows(drives.boxes[1], "File " + target + (move ? " cannot be moved onto itself."
                                                                  : " cannot be copied onto itself.")))
          << drives.boxes[1];
      EXPECT_EQ(drives.ReadFile(folder + "/README.TXT"), content);
      EXPECT_EQ(drives.Modified(folder + "/README.TXT"), SourceTime());
      EXPECT_EQ(drives.Names(folder), before);
      EXPECT_TRUE(drives.pc().dos.IsOpen(1));
      EXPECT_TRUE(drives.console.scriptDone());
    }
  }
}

TEST(CopyAndMove, NoToTheOverwriteQuestionEndsSilentlyEvenOntoItself) {
  TestMachine drives(kDrives);
  drives.pc().dos.ChangeDirectory("C:\\SAME");
  View(drives, "text", "SAME");
  drives.AnswerNo();
  lumavex::MoveFile(drives.pc(), "README.TXT", "c:\\same");
  EXPECT_EQ(drives.boxes.size(), 1u);
  EXPECT_EQ(drives.ReadFile("SAME/README.TXT"), "text");
  EXPECT_FALSE(drives.Exists("SAME/TEMPOR.IND"));
}

TEST(CopyFile, TheDriveAloneMeansItsRootNotItsCurrentDirectory) {
  TestMachine drives(kDrives);
  drives.pc().dos.ChangeDirectory("C:\\SAME");
  View(drives, "text", "SAME");
  lumavex::CopyFile(drives.pc(), "README.TXT", "C:");
  EXPECT_TRUE(drives.boxes.empty());
  EXPECT_EQ(drives.ReadFile("README.TXT"), "text");
  EXPECT_EQ(drives.ReadFile("SAME/README.TXT"), "text");
}

// A hidden file that bears the target's name is asked about and replaced whole.
TEST(CopyFile, HiddenTargetIsAskedAboutAndLeavesNoOldBytes) {
  struct Case {
    const char* destination;
    const char* folder;
  };
  for (const Case& c : {Case{"D:", "D:"}, Case{"d:\\docs", "D:DOCS"}}) {
    SCOPED_TRACE(c.destination);
    TestMachine drives(kDrives);
    const std::string folder = c.folder;
    const std::string hidden = folder + "/.readme.txt";
    drives.WriteFile(hidden, "old hidden bytes, a good deal longer than the new");
    const std::vector<platform::DirEntry> found =
        drives.pc().dos.List(std::string(c.destination) + "\\", "*.*", platform::attr::kHidden);
    ASSERT_EQ(found.size(), 1u);
    const std::string name = found[0].dosName;
    drives.WriteFile("" + name, "new");
    drives.pc().dos.Open(name, OpenMode::Input, 1);
    drives.AnswerYes();

    lumavex::CopyFile(drives.pc(), name, c.destination);

    ASSERT_EQ(drives.boxes.size(), 1u);
    EXPECT_TRUE(Shows(drives.boxes[0], "File " + std::string(c.destination) + "\\" + name +
                                           " already exists. Overwrite?"))
        << drives.boxes[0];
    EXPECT_EQ(drives.ReadFile(hidden), "new");
    EXPECT_EQ(drives.Names(folder), std::vector<std::string>{".readme.txt"});
    EXPECT_EQ(drives.pc().dos.FreeFile(), 2);

    // No leaves it as it is; a read-only one is refused before a byte is written.
    drives.WriteFile("" + name, "newer");
    drives.AnswerNo();
    lumavex::CopyFile(drives.pc(), name, c.destination);
    EXPECT_EQ(drives.ReadFile(hidden), "new");
    drives.MakeReadOnly(hidden);
    drives.AnswerYes();
    EXPECT_EQ(ErrorOf([&] { lumavex::CopyFile(drives.pc(), name, c.destination); }),
              platform::err::kPathFileAccessError);
    EXPECT_EQ(drives.ReadFile(hidden), "new");
  }
}

TEST(MoveFile, CopiesThenDeletesTheSourceAndLeavesTheMarker) {
  struct Case {
    const char* name;
    bool targetExists;
    const char* marker;
  };
  const Case cases[] = {{"new target", false, " 0 \r\n"}, {"replaced target", true, " 6 \r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine drives(kDrives);
    const std::string content = Bytes(9000);
    View(drives, content);
    if (c.targetExists) {
      drives.WriteFile("D:README.TXT", "old");
      drives.AnswerYes();
    }

    lumavex::MoveFile(drives.pc(), "README.TXT", "D:");

    EXPECT_EQ(drives.ReadFile("D:README.TXT"), content);
    EXPECT_EQ(drives.Modified("D:README.TXT"), SourceTime());
    EXPECT_FALSE(drives.Exists("README.TXT"));
    EXPECT_EQ(drives.ReadFile(kMarker), c.marker);
    EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
    EXPECT_TRUE(drives.console.scriptDone());
  }
}

TEST(MoveFile, ReadOnlySourceIsCopiedButKeptAndNoMarkerIsWritten) {
  TestMachine drives(kDrives);
  View(drives, "text");
  drives.MakeReadOnly("README.TXT");
  EXPECT_EQ(ErrorOf([&] { lumavex::MoveFile(drives.pc(), "README.TXT", "D:"); }),
            platform::err::kPathFileAccessError);
  EXPECT_EQ(drives.ReadFile("D:README.TXT"), "text");
  EXPECT_EQ(drives.ReadFile("README.TXT"), "text");
  EXPECT_FALSE(drives.Exists(kMarker));
}

// Failures of the destination: the error, a partial target left as it is, and the source of
// a move never lost. The target is written behind, so a full disk shows at the flush that
// meets it: in a Put when the cache was full, at the close for the last bytes.
TEST(CopyAndMove, DestinationFailuresKeepTheSource) {
  struct Case {
    const char* name;
    const char* destination;
    platform::HostOp op;  // a fault on drive D's folder, if any
    int hostErrno;
    int pass;
    int error;
    std::size_t size;
    std::size_t partTarget;  // the bytes that stay of the target
    bool targetStays;
  };
  constexpr std::size_t kCache = platform::kDiskCacheBytes;
  const Case cases[] = {
      {"disk full after the first flush", "D:", platform::HostOp::WriteFile, ENOSPC, 1,
       platform::err::kDiskFull, 3 * kCache + 10, kCache, true},
      {"disk full for the last bytes", "D:", platform::HostOp::WriteFile, ENOSPC, 0,
       platform::err::kDiskFull, 10000, 0, true},
      {"write-protected disk", "D:", platform::HostOp::CreateFile, EROFS, 0,
       platform::err::kPermissionDenied, 10000, 0, false},
      {"no such drive", "Q:", platform::HostOp::OpenFile, 0, 0, platform::err::kDeviceUnavailable, 10000, 0, false},
      {"no such directory", "D:\\NODIR", platform::HostOp::OpenFile, 0, 0, platform::err::kPathNotFound,
       10000, 0, false},
      {"pattern in the destination", "D:\\*", platform::HostOp::OpenFile, 0, 0, platform::err::kBadFileName,
       10000, 0, false},
  };
  for (const bool move : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(move ? "move: " : "copy: ") + c.name);
      TestMachine drives(kDrives);
      const std::string content = Bytes(c.size);
      View(drives, content);
      if (c.hostErrno != 0) drives.faults.rules.push_back({c.op, drives.Host("D:").string(), c.hostErrno, c.pass});

      const int error = ErrorOf([&] {
        if (move) {
          lumavex::MoveFile(drives.pc(), "README.TXT", c.destination);
        } else {
          lumavex::CopyFile(drives.pc(), "README.TXT", c.destination);
        }
      });

      EXPECT_EQ(error, c.error) << platform::ErrorText(error);
      EXPECT_EQ(drives.ReadFile("README.TXT"), content);
      EXPECT_FALSE(drives.Exists(kMarker));
      if (c.targetStays) {
        EXPECT_EQ(drives.ReadFile("D:README.TXT"), content.substr(0, c.partTarget));
      } else {
        EXPECT_FALSE(drives.Exists("D:README.TXT"));
      }
      // The viewer's file is untouched by a failed copy; the copy's numbers are given back.
      EXPECT_TRUE(drives.pc().dos.IsOpen(1));
      EXPECT_EQ(drives.pc().dos.FreeFile(), 2);
    }
  }
}

// A real limit rather than the fault seam: past the file-size limit (in a child process, which
// alone gets it) the copy is Disk full, the host keeps the target up to the limit, and the
// program lives on.
TEST(CopyAndMove, CopyPastTheFileSizeLimitIsDiskFull) {
  TestMachine drives(kDrives);
  const std::string content = Bytes(30000);
  View(drives, content);
  constexpr rlim_t kLimit = 10000;
  const auto child = [&] {
    const rlimit low{kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &low);
    const int error = ErrorOf([&] { lumavex::CopyFile(drives.pc(), "README.TXT", "D:"); });
    std::_Exit(error == platform::err::kDiskFull && drives.pc().dos.FreeFile() == 2 ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(drives.ReadFile("D:README.TXT"), content.substr(0, kLimit));
  EXPECT_EQ(drives.ReadFile("README.TXT"), content);
}

// The viewed file deleted or replaced by another program while it is shown: the source is
// not found before any question, delete or write, so a target that exists survives, no new
// target and no empty source appear, and a move leaves no marker.
TEST(CopyAndMove, ASourceThatIsGoneIsNotFoundBeforeAnythingIsTouched) {
  struct Change {
    const char* name;
    const char* sourceAfter;  // what C:\README.TXT holds then; nullptr: nothing is there
  };
  const Change changes[] = {{"deleted", nullptr}, {"replaced", "another file"}};
  for (const bool move : {false, true}) {
    for (const bool targetExists : {false, true}) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::string(move ? "move, " : "copy, ") + (targetExists ? "existing target, " : "new target, ") +
                     change.name);
        TestMachine drives(kDrives);
        View(drives, "the viewed text");
        if (targetExists) drives.WriteFile("D:README.TXT", "the old target");
        std::filesystem::remove(drives.Host("README.TXT"));
        if (change.sourceAfter != nullptr) drives.WriteFile("README.TXT", change.sourceAfter);

        const int error = ErrorOf([&] {
          if (move) {
            lumavex::MoveFile(drives.pc(), "README.TXT", "D:");
          } else {
            lumavex::CopyFile(drives.pc(), "README.TXT", "D:");
          }
        });

        EXPECT_EQ(error, platform::err::kFileNotFound);
        EXPECT_TRUE(drives.boxes.empty()) << "no overwrite question";
        if (change.sourceAfter != nullptr) {
          EXPECT_EQ(drives.ReadFile("README.TXT"), change.sourceAfter);
        } else {
          EXPECT_FALSE(drives.Exists("README.TXT")) << "no source created";
        }
        if (targetExists) {
          EXPECT_EQ(drives.ReadFile("D:README.TXT"), "the old target");
        } else {
          EXPECT_TRUE(drives.Names("D:").empty());
        }
        EXPECT_FALSE(drives.Exists(kMarker));
        EXPECT_TRUE(drives.pc().dos.IsOpen(1));
        EXPECT_EQ(drives.pc().dos.FreeFile(), 2);
      }
    }
  }
}

// A move whose source is replaced while its copy is made: the copy stays, the other file
// under the source's name is not deleted, and no marker is written.
TEST(MoveFile, SourceReplacedDuringTheCopyIsNotDeleted) {
  TestMachine drives(kDrives);
  View(drives, Bytes(5000));
  // The source's first read lets the change in, as another program would make it.
  struct ReplaceOnRead : platform::FaultInjector {
    TestMachine* drives;
    bool done = false;
    std::optional<int> Fault(platform::HostOp op, const std::string&) override {
      if (op == platform::HostOp::ReadFile && !done) {
        done = true;
        drives->WriteFile("NEW.TMP", "another file");
        std::filesystem::rename(drives->Host("NEW.TMP"), drives->Host("README.TXT"));
      }
      return std::nullopt;
    }
  } replace;
  replace.drives = &drives;
  drives.pc().dos.SetFaultInjector(&replace);

  EXPECT_EQ(ErrorOf([&] { lumavex::MoveFile(drives.pc(), "README.TXT", "D:"); }), platform::err::kFileNotFound);
  EXPECT_EQ(drives.ReadFile("D:README.TXT"), Bytes(5000));
  EXPECT_EQ(drives.ReadFile("README.TXT"), "another file");
  EXPECT_FALSE(drives.Exists(kMarker));
}

}  // namespace
