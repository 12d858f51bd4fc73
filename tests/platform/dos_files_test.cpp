// File numbers and modes: the lowest free number, the three modes and their refusals, the
// read-only attribute enforced for root too, the printer device (file and command), and host
// failures (a full or write-protected disk) through the fault seam.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <filesystem>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/dos_file_cache.h"
#include "support/error_of.h"
#include "support/host_faults.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using platform::HostOp;
using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::HostFaults;
using testing_support::TempDrives;

// Another program makes a file (its host path ends with `ending`) right before the layer's
// first host operation on it, after the name was looked up.
struct MakesTheFile : platform::FaultInjector {
  MakesTheFile(std::string pathEnding, std::string contents)
      : ending(std::move(pathEnding)), bytes(std::move(contents)) {}
  std::optional<int> Fault(HostOp, const std::string& hostPath) override {
    if (!made && hostPath.ends_with(ending)) {
      TempDrives::WriteHostFile(hostPath, bytes);
      made = true;
    }
    return std::nullopt;
  }
  std::string ending;
  std::string bytes;
  bool made = false;
};

class Files : public ::testing::Test {
 protected:
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
};

TEST_F(Files, NumbersAreTakenLowestFirst) {
  EXPECT_EQ(dos.FreeFile(), 1);
  dos.Open("A.TXT", OpenMode::Output, 1);
  dos.Open("B.TXT", OpenMode::Output, 2);
  EXPECT_EQ(dos.FreeFile(), 3);
  dos.Close(1);
  EXPECT_EQ(dos.FreeFile(), 1);
  dos.Close(1);  // not open: skipped
  dos.Close({2, 7});
  EXPECT_FALSE(dos.IsOpen(2));

  for (int n = 1; n <= 255; ++n) dos.Open("A.TXT", OpenMode::Input, n);
  EXPECT_EQ(ErrorOf([&] { dos.FreeFile(); }), 67);
  EXPECT_EQ(ErrorOf([&] { dos.Open("A.TXT", OpenMode::Input, 256); }), 64);
  EXPECT_EQ(ErrorOf([&] { dos.Open("A.TXT", OpenMode::Input, 0); }), 64);
  EXPECT_EQ(ErrorOf([&] { dos.Open("A.TXT", OpenMode::Input, 5); }), 54);  // already open
  dos.CloseAll();
  EXPECT_EQ(dos.FreeFile(), 1);
  EXPECT_EQ(ErrorOf([&] { dos.Eof(1); }), 64);
}

TEST_F(Files, HostOutOfDescriptorsIsTooManyFiles) {
  dos.Open("A.TXT", OpenMode::Output, 1);
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // A first catch outside the limit: the sanitizer's type check of the error may need a
  // descriptor of its own the first time it meets the type.
  EXPECT_EQ(ErrorOf([] { platform::Raise(67); }), 67);
  platform::DosSettings piped = drives.settings();
  piped.lpt1 = "|cat > /dev/null";
  Dos pipedDos(piped);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const std::vector<Case> cases = {
      {"input", [&] { dos.Open("A.TXT", OpenMode::Input, 2); }},
      {"output", [&] { dos.Open("B.TXT", OpenMode::Output, 2); }},
      {"binary", [&] { dos.Open("C.BIN", OpenMode::Binary, 2); }},
      {"printer file", [&] { dos.Open("LPT1", OpenMode::Output, 2); }},
      {"printer command", [&] { pipedDos.Open("LPT1", OpenMode::Output, 2); }},
  };
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(dos.Handle(1) + 1);
  std::vector<int> errors;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  for (const Case& c : cases) errors.push_back(ErrorOf(c.open));
  ::setrlimit(RLIMIT_NOFILE, &saved);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(errors[i], 67) << cases[i].name;
  EXPECT_FALSE(dos.IsOpen(2));
  EXPECT_FALSE(pipedDos.IsOpen(2));
}

TEST_F(Files, OutputWritesLinesAndNumbers) {
  dos.Open("new.txt", OpenMode::Output, 1);
  dos.PrintLine(1, "text");
  dos.PrintNumberLine(1, 6);
  dos.PrintNumberLine(1, -12);
  dos.PrintNumberLine(1, 0);
  EXPECT_EQ(dos.Position(1), 23);
  dos.Close(1);
  EXPECT_EQ(drives.Read('C', "NEW.TXT"), "text\r\n 6 \r\n-12 \r\n 0 \r\n");
  EXPECT_FALSE(drives.Exists('C', "new.txt"));

  drives.Write('C', "old.txt", "old contents");
  dos.Open("OLD.TXT", OpenMode::Output, 1);
  dos.Close(1);
  EXPECT_EQ(drives.Read('C', "old.txt"), "");
  EXPECT_FALSE(drives.Exists('C', "OLD.TXT"));
}

// Another program creates the file after the name was looked up and before the open: the
// output still starts from an empty file, with none of that program's bytes after its own.
TEST_F(Files, OutputEmptiesAFileMadeWhileItOpens) {
  MakesTheFile other{"/RACE.TXT", "another program's longer contents"};
  dos.SetFaultInjector(&other);
  dos.Open("RACE.TXT", OpenMode::Output, 1);
  dos.PrintLine(1, "mine");
  dos.Close(1);
  dos.SetFaultInjector(nullptr);
  ASSERT_TRUE(other.made);
  EXPECT_EQ(drives.Read('C', "RACE.TXT"), "mine\r\n");
}

// A host file that bears the host name a create would give (REPORT~1.TXT), while the folder
// lists it under another alias, is not the file the DOS name names: the create is 58 and the
// file stays whole. One that another program made under that very name meanwhile is opened.
TEST_F(Files, CreatesNeverOpenAFileListedUnderAnotherName) {
  drives.Write('C', "report number two.txt", "TWO\r\n");
  dos.List("C:\\", "", 0);  // remembered as REPORT~1.TXT
  drives.Write('C', "REPORT~1.TXT", "the user's own file\r\n");
  dos.List("C:\\", "", 0);  // listed as REPORT~2.TXT
  drives.Write('C', "report~1.txt", "another\r\n");
  dos.List("C:\\", "", 0);  // listed as REPORT~3.TXT
  ASSERT_EQ(std::remove(drives.Path('C', "report number two.txt").c_str()), 0);
  // Both spellings a create may take are other entries'.
  for (OpenMode mode : {OpenMode::Output, OpenMode::Binary}) {
    EXPECT_EQ(ErrorOf([&] { dos.Open("REPORT~1.TXT", mode, 1); }), 58);
    EXPECT_FALSE(dos.IsOpen(1));
  }
  EXPECT_EQ(ErrorOf([&] { dos.CreateNew("REPORT~1.TXT", 1); }), 58);
  EXPECT_EQ(drives.Read('C', "REPORT~1.TXT"), "the user's own file\r\n");
  EXPECT_EQ(drives.Read('C', "report~1.txt"), "another\r\n");
  dos.Open("REPORT~2.TXT", OpenMode::Binary, 1);
  EXPECT_EQ(dos.Get(1, 3), "the");
  dos.Close(1);
  // With the lower-case spelling free, the new file takes it.
  ASSERT_EQ(std::remove(drives.Path('C', "report~1.txt").c_str()), 0);
  for (const bool createNew : {false, true}) {
    if (createNew) {
      dos.CreateNew("REPORT~1.TXT", 1);
    } else {
      dos.Open("REPORT~1.TXT", OpenMode::Output, 1);
    }
    dos.PrintText(1, createNew ? "made new" : "made");
    dos.Close(1);
    EXPECT_EQ(drives.Read('C', "report~1.txt"), createNew ? "made new" : "made");
    EXPECT_EQ(drives.Read('C', "REPORT~1.TXT"), "the user's own file\r\n");
    ASSERT_EQ(std::remove(drives.Path('C', "report~1.txt").c_str()), 0);
  }

  MakesTheFile other{"/RACE.BIN", "made meanwhile"};
  dos.SetFaultInjector(&other);
  dos.Open("RACE.BIN", OpenMode::Binary, 1);
  dos.SetFaultInjector(nullptr);
  ASSERT_TRUE(other.made);
  EXPECT_EQ(dos.Get(1, 4), "made");
  dos.Close(1);
}

// The rewrite of C:\TEXT.BAT keeps the mode of the file it replaces, also through a link,
// and a failure of the write that puts the new bytes on the disk leaves the old file.
TEST_F(Files, TheBatchFileKeepsItsModeAndItsOldBytesWhenTheSyncFails) {
  drives.Write('C', "KEPT/batch.txt", "old\r\n");
  ASSERT_EQ(::chmod(drives.Path('C', "KEPT/batch.txt").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("KEPT/batch.txt", drives.Path('C', "TEXT.BAT").c_str()), 0);
  HostFaults faults;
  faults.rules.push_back({HostOp::WriteFile, drives.Path('C', "KEPT/.TEXT.BAT."), EIO});
  dos.SetFaultInjector(&faults);
  dos.Open("C:\\TEXT.BAT", OpenMode::Output, 1);
  dos.PrintLine(1, "new");
  EXPECT_EQ(ErrorOf([&] { dos.Close(1); }), 57);
  EXPECT_EQ(drives.Read('C', "KEPT/batch.txt"), "old\r\n");
  dos.SetFaultInjector(nullptr);
  dos.Open("C:\\TEXT.BAT", OpenMode::Output, 1);
  dos.PrintLine(1, "new");
  dos.Close(1);
  EXPECT_EQ(drives.Read('C', "KEPT/batch.txt"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat(drives.Path('C', "KEPT/batch.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(drives.Path('C', "KEPT"))) {
    left += entry.path().filename() != "batch.txt";
  }
  EXPECT_EQ(left, 0u) << "no temporary left";
}

// C:\TEXT.BAT, which the command interpreter reads again before every line, changes at its
// close alone: the old bytes until then, the new ones after, also over a file that another
// program made under the name meanwhile. A link there stays a link to the new bytes.
TEST_F(Files, TheBatchFileChangesWholeAtItsClose) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replaced" : "made meanwhile");
    if (existed) drives.Write('C', "TEXT.BAT", "old\r\n");
    dos.Open("C:\\TEXT.BAT", OpenMode::Output, 1);
    dos.PrintLine(1, "@ECHO OFF");
    if (!existed) drives.Write('C', "TEXT.BAT", "theirs\r\n");
    EXPECT_EQ(drives.Read('C', "TEXT.BAT"), existed ? "old\r\n" : "theirs\r\n");
    dos.Close(1);
    EXPECT_EQ(drives.Read('C', "TEXT.BAT"), "@ECHO OFF\r\n");
    ::unlink(drives.Path('C', "TEXT.BAT").c_str());
  }
  drives.Write('C', "KEPT/batch.txt", "old\r\n");
  ASSERT_EQ(::symlink("KEPT/batch.txt", drives.Path('C', "TEXT.BAT").c_str()), 0);
  dos.Open("C:\\TEXT.BAT", OpenMode::Output, 1);
  dos.PrintLine(1, "new");
  dos.Close(1);
  struct stat st;
  ASSERT_EQ(::lstat(drives.Path('C', "TEXT.BAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(drives.Read('C', "KEPT/batch.txt"), "new\r\n");
}

TEST_F(Files, BinaryReadsAndWritesAtThePosition) {
  dos.Open("DATA.BIN", OpenMode::Binary, 1);  // created
  dos.Put(1, std::string("ab\r\n\x1A\0cd", 8));
  EXPECT_EQ(dos.Position(1), 9);
  dos.Seek(1, 3);
  dos.Put(1, "XY");
  dos.Seek(1, 1);
  EXPECT_EQ(dos.Get(1, 4), "abXY");
  EXPECT_FALSE(dos.Eof(1));
  EXPECT_EQ(dos.Get(1, 10), std::string("\x1A\0cd", 4));
  EXPECT_TRUE(dos.Eof(1));
  EXPECT_EQ(dos.Get(1, 10), "");
  dos.Seek(1, 8);
  EXPECT_FALSE(dos.Eof(1));
  EXPECT_EQ(dos.Get(1, 1), "d");
  EXPECT_EQ(ErrorOf([&] { dos.Seek(1, 0); }), 63);
  EXPECT_EQ(ErrorOf([&] { dos.Seek(1, -5); }), 63);
  dos.Close(1);
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), std::string("abXY\x1A\0cd", 8));
}

// Every number on a host file goes through one cache: what one wrote another reads at once,
// though the host has not got it yet; an input number, which reads the host, makes the cache
// write first; an output open empties the file only after what waited was written.
TEST_F(Files, NumbersOnOneFileSeeTheSameBytes) {
  dos.Open("DATA.BIN", OpenMode::Binary, 1);
  dos.Put(1, "first\r\n");
  dos.Open("data.bin", OpenMode::Binary, 2);
  EXPECT_EQ(dos.Get(2, 7), "first\r\n");
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), "") << "written behind";
  dos.Put(2, "second\r\n");
  dos.Seek(1, 6);
  EXPECT_EQ(dos.Get(1, 5), "\r\nsec");

  dos.Open("DATA.BIN", OpenMode::Input, 3);
  EXPECT_EQ(dos.LineInput(3), "first");
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), "first\r\nsecond\r\n");
  EXPECT_EQ(dos.LineInput(3), "second");

  dos.Seek(1, 1);
  dos.Put(1, "waits");
  dos.Open("DATA.BIN", OpenMode::Output, 4);
  dos.PrintLine(4, "new");
  dos.Seek(2, 1);
  EXPECT_EQ(dos.Get(2, 10), "new\r\n") << "the emptied file is read anew";
  dos.CloseAll();
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), "new\r\n");
}

// Pieces of 4,096 bytes reach the host in calls of the cache's size, both ways.
TEST_F(Files, PiecesCostFewHostCalls) {
  struct CountingHost : platform::FaultInjector {
    int reads = 0;
    int writes = 0;
    std::optional<int> Fault(HostOp op, const std::string&) override {
      reads += op == HostOp::ReadFile ? 1 : 0;
      writes += op == HostOp::WriteFile ? 1 : 0;
      return std::nullopt;
    }
  } host;
  dos.SetFaultInjector(&host);
  constexpr std::size_t kPiece = 4096;
  constexpr std::size_t kPieces = 256;
  std::string piece(kPiece, 'x');
  dos.Open("BIG.BIN", OpenMode::Binary, 1);
  for (std::size_t i = 0; i < kPieces; ++i) {
    piece[0] = static_cast<char>(i);
    dos.Put(1, piece);
  }
  dos.Close(1);
  const int calls = static_cast<int>(kPiece * kPieces / platform::kDiskCacheBytes);
  EXPECT_EQ(host.writes, calls);

  dos.Open("BIG.BIN", OpenMode::Binary, 1);
  std::string got;
  std::size_t pieces = 0;
  do {
    dos.Get(1, static_cast<int>(kPiece), got);
    if (!got.empty() && got[0] != static_cast<char>(pieces++)) ADD_FAILURE() << "piece " << pieces;
  } while (got.size() == kPiece);
  EXPECT_EQ(pieces, kPieces);
  EXPECT_EQ(host.reads, calls + 1) << "and one that finds the end";
  dos.SetFaultInjector(nullptr);
}

// Past the file-size limit (in a child process, which alone gets the low limit) a write is
// Disk full, not the end of the process. The host takes the bytes up to the limit; the
// error comes from the Put whose flush meets it, or from the close when the bytes waited.
TEST_F(Files, WritingPastTheFileSizeLimitIsDiskFull) {
  struct Case {
    const char* name;
    std::size_t pieces;
    int putError;
    int closeError;
  };
  constexpr rlim_t kLimit = 10000;
  const Case cases[] = {
      {"bytes waiting at the close", 5, 0, 61},
      {"the cache full", platform::kDiskCacheBytes / 4096 + 2, 61, 0},
  };
  // The child's verdict is its exit code.
  const auto child = [&](const Case& c) {
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it: the layer catches it itself
    const rlimit low{kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &low);
    Dos limited(drives.settings());
    limited.Open("BIG.BIN", OpenMode::Binary, 1);
    const int putError = ErrorOf([&] {
      for (std::size_t i = 0; i < c.pieces; ++i) limited.Put(1, std::string(4096, 'p'));
    });
    const int closeError = ErrorOf([&] { limited.Close(1); });
    const bool kept = drives.Read('C', "BIG.BIN") == std::string(kLimit, 'p');
    std::_Exit(putError == c.putError && closeError == c.closeError && kept && !limited.IsOpen(1) ? 0 : 1);
  };
  for (const Case& c : cases) EXPECT_EXIT(child(c), ::testing::ExitedWithCode(0), "") << c.name;
}

TEST_F(Files, ModesRefuseWhatTheyDoNotDo) {
  drives.Write('C', "T.TXT", "line\r\n");
  dos.Open("T.TXT", OpenMode::Input, 1);
  dos.Open("O.TXT", OpenMode::Output, 2);
  dos.Open("B.BIN", OpenMode::Binary, 3);
  const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
      {"Put on input", [&] { dos.Put(1, "x"); }},
      {"Get on input", [&] { dos.Get(1, 1); }},
      {"PrintLine on input", [&] { dos.PrintLine(1, "x"); }},
      {"LineInput on output", [&] { dos.LineInput(2); }},
      {"Eof on output", [&] { dos.Eof(2); }},
      {"Put on output", [&] { dos.Put(2, "x"); }},
      {"PrintLine on binary", [&] { dos.PrintLine(3, "x"); }},
      {"LineInput on binary", [&] { dos.LineInput(3); }},
      {"printer for input", [&] { dos.Open("LPT1", OpenMode::Input, 4); }},
      {"printer as binary", [&] { dos.Open("lpt1:", OpenMode::Binary, 4); }},
  };
  for (const auto& [what, action] : refusals) EXPECT_EQ(ErrorOf(action), 54) << what;
}

TEST_F(Files, OpenFailuresGiveDosErrors) {
  drives.MakeFolder('C', "SUB");
  ::mkfifo(drives.Path('C', "PIPE").c_str(), 0666);
  struct Case {
    const char* name;
    OpenMode mode;
    int error;
  };
  const std::vector<Case> cases = {
      {"MISSING.TXT", OpenMode::Input, 53}, {"SUB", OpenMode::Input, 75},
      {"SUB", OpenMode::Output, 75},        {"SUB", OpenMode::Binary, 75},
      {"PIPE", OpenMode::Input, 75},        {"NOPE\\X.TXT", OpenMode::Output, 76},
      {"NOPE\\X.TXT", OpenMode::Input, 76}, {"A*.TXT", OpenMode::Output, 64},
      {"", OpenMode::Output, 64},           {"Q:\\X.TXT", OpenMode::Input, 68},
      // A device's name in a folder is never made a file's.
      {"SUB\\CON.TXT", OpenMode::Output, 58}, {"c:\\sub\\lpt2", OpenMode::Binary, 58},
      {"AUX", OpenMode::Binary, 58},        {"NUL", OpenMode::Input, 53},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { dos.Open(c.name, c.mode, 1); }), c.error) << c.name;
    EXPECT_FALSE(dos.IsOpen(1)) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(drives.Path('C', "SUB")));
  EXPECT_FALSE(drives.Exists('C', "AUX"));
}

// Read-only is the owner write bit, and this layer refuses the writes itself (the tests run
// as root, to whom the host would allow them).
TEST_F(Files, ReadOnlyFilesAreReadButNotWritten) {
  drives.Write('C', "ro.txt", "keep\r\n");
  drives.SetReadOnly('C', "ro.txt");
  EXPECT_EQ(ErrorOf([&] { dos.Open("RO.TXT", OpenMode::Output, 1); }), 75);
  EXPECT_EQ(ErrorOf([&] { dos.Kill("RO.TXT"); }), 75);
  dos.Open("RO.TXT", OpenMode::Binary, 1);
  EXPECT_EQ(dos.Get(1, 4), "keep");
  EXPECT_EQ(ErrorOf([&] { dos.Put(1, "x"); }), 75);
  dos.Open("ro.txt", OpenMode::Input, 2);
  EXPECT_EQ(dos.LineInput(2), "keep");
  dos.CloseAll();
  EXPECT_EQ(drives.Read('C', "ro.txt"), "keep\r\n");
  dos.Rename("RO.TXT", "RO2.TXT");  // DOS renames read-only files
  EXPECT_TRUE(drives.Exists('C', "RO2.TXT"));
}

TEST_F(Files, OpenFilesAreNotInheritedByPrograms) {
  drives.Write('C', "T.TXT", "x");
  dos.Open("T.TXT", OpenMode::Input, 1);
  dos.Open("O.TXT", OpenMode::Output, 2);
  dos.Open("B.BIN", OpenMode::Binary, 3);
  dos.Open("LPT1", OpenMode::Output, 4);
  for (int n = 1; n <= 4; ++n) EXPECT_NE(::fcntl(dos.Handle(n), F_GETFD) & FD_CLOEXEC, 0) << n;
}

TEST_F(Files, PrinterFileIsAppendedToAtEveryWrite) {
  for (const char* name : {"LPT1", "lpt1:"}) {
    dos.Open(name, OpenMode::Output, 1);
    dos.PrintLine(1, "line");
    dos.PrintText(1, "\f");
    EXPECT_EQ(TempDrives::ReadHostFile(drives.printerFile()).size() % 7, 0U);  // there before the close
    dos.Close(1);
  }
  EXPECT_EQ(TempDrives::ReadHostFile(drives.printerFile()), "line\r\n\fline\r\n\f");
}

TEST_F(Files, PrinterCommandRunsOncePerJob) {
  const std::string out = drives.outside() + "/printed";
  platform::DosSettings settings = drives.settings();
  settings.lpt1 = "|cat >> '" + out + "'; echo job >> '" + out + "'";
  Dos printing(settings);
  for (int job = 0; job < 2; ++job) {
    printing.Open("LPT1", OpenMode::Output, 1);
    printing.PrintLine(1, "page");
    printing.Close(1);  // waits for the command
  }
  EXPECT_EQ(TempDrives::ReadHostFile(out), "page\r\njob\npage\r\njob\n");
}

TEST_F(Files, PrinterFailuresGiveDeviceErrors) {
  struct Case {
    const char* name;
    std::string setting;
    int error;
  };
  const std::vector<Case> cases = {
      {"file that cannot be opened", drives.outside() + "/missing/lpt1.prn", 24},
      {"no printer at all", "", 24},
      {"command that fails", "|cat > /dev/null; exit 3", 25},
      {"command that stops reading", "|exec true", 25},
  };
  for (const Case& c : cases) {
    platform::DosSettings settings = drives.settings();
    settings.lpt1 = c.setting;
    Dos printing(settings);
    EXPECT_EQ(ErrorOf([&] {
                printing.Open("LPT1", OpenMode::Output, 1);
                // More than a pipe holds, so a reader that went away is met while writing.
                printing.PrintText(1, std::string(1 << 20, 'x'));
                printing.Close(1);
              }),
              c.error)
        << c.name;
    EXPECT_EQ(ErrorOf([&] { printing.CloseAll(); }), 0) << c.name;  // the number was freed
  }
}

TEST_F(Files, PrinterThatNobodyTakesFromIsNotReadyAtOnce) {
  // A pipe with no reader behind it: the open must not wait for one.
  const std::string fifo = drives.outside() + "/lpt1.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  platform::DosSettings settings = drives.settings();
  settings.lpt1 = fifo;
  Dos printing(settings);
  // Should the open wait after all, a reader comes after a while so the test ends.
  std::mutex lock;
  std::condition_variable doneChanged;
  bool done = false;
  std::thread rescue([&] {
    std::unique_lock<std::mutex> held(lock);
    if (doneChanged.wait_for(held, std::chrono::seconds(3), [&] { return done; })) return;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    held.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (reader >= 0) ::close(reader);
  });
  const int error = ErrorOf([&] { printing.Open("LPT1", OpenMode::Output, 1); });
  {
    std::lock_guard<std::mutex> held(lock);
    done = true;
  }
  doneChanged.notify_all();
  rescue.join();
  EXPECT_EQ(error, 24);
  EXPECT_FALSE(printing.IsOpen(1));
}

// Whether a process still runs (a zombie has ended).
bool Running(const std::string& pidFile) {
  const std::string pid = TempDrives::ReadHostFile(pidFile);
  if (pid.empty()) return false;
  std::ifstream in("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// Waits until the process has written its pid into the file.
void AwaitRecord(const std::string& pidFile) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    if (TempDrives::HostExists(pidFile) && TempDrives::ReadHostFile(pidFile).ends_with('\n')) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A printer that stops taking bytes, or a command that does not end after the job, is not
// ready after the timeout; the command is ended with every process it started. A printer
// that is slow but keeps taking bytes is waited for. Each case's timeout leaves nothing to
// the machine's speed: a job is sent only once its command has started, a short timeout is
// one the job must run into, and the slow printer's pauses are far shorter than its timeout
// though the job outlasts it.
TEST_F(Files, PrinterThatHoldsTheJobTimesOut) {
  const std::string out = drives.outside();
  const std::string fifo = out + "/lpt1.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // there, never reading
  ASSERT_GE(reader, 0);
  const auto recorded = [&](const std::string& name) { return "echo $$ > " + out + "/" + name + "; exec "; };
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::string setting;
    std::size_t bytes;
    milliseconds timeout;
    int writeError;
    int closeError;
    std::vector<std::string> processes;  // files with the pids of the command's processes
  };
  const std::vector<Case> cases = {
      {"command that never reads", "|" + recorded("never") + "sleep 1000", 1 << 20, milliseconds(300), 24, 0,
       {"never"}},
      {"pipeline that never reads",
       "|sh -c '" + recorded("first") + "sleep 1000' | sh -c '" + recorded("second") + "sleep 1000'", 1 << 20,
       milliseconds(300), 24, 0, {"first", "second"}},
      // A job that the smallest pipe holds, so that its write waits for nobody.
      {"command that does not end", "|" + recorded("lingers") + "sh -c 'cat > /dev/null; exec sleep 1000'", 4096,
       milliseconds(300), 0, 24, {"lingers"}},
      {"pipe that is not read", fifo, 1 << 20, milliseconds(300), 24, 0, {}},
      // One process, so a pause is its sleep and a wake-up, not process starts on a busy host.
      {"slow command that keeps reading",
       "|exec perl -e 'while (sysread(STDIN, my $piece, 65536)) { select(undef, undef, undef, 0.2) }'", 1 << 20,
       milliseconds(2000), 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::DosSettings settings = drives.settings();
    settings.lpt1 = c.setting;
    settings.lpt1Timeout = c.timeout;
    Dos printing(settings);
    printing.Open("LPT1", OpenMode::Output, 1);
    for (const std::string& process : c.processes) AwaitRecord(out + "/" + process);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { printing.PrintText(1, std::string(c.bytes, 'x')); }), c.writeError);
    EXPECT_EQ(ErrorOf([&] { printing.Close(1); }), c.closeError);
    const auto took = std::chrono::steady_clock::now() - start;
    // Every job lasts the timeout: a stalled one waits it out, the slow one (16 reads with
    // a pause after each) outlasts it, so that it is the pauses that are timed.
    EXPECT_GE(took, c.timeout);
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_FALSE(printing.IsOpen(1));
    for (const std::string& process : c.processes) {
      EXPECT_FALSE(TempDrives::ReadHostFile(out + "/" + process).empty()) << process << " had started";
      // Signalled, the processes the command started take a moment to die after it.
      const auto signalled = std::chrono::steady_clock::now();
      while (Running(out + "/" + process) && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_FALSE(Running(out + "/" + process)) << process;
    }
  }
  ::close(reader);
}

TEST_F(Files, HostFailuresThroughTheSeam) {
  struct Case {
    const char* name;
    HostOp op;
    int hostErrno;
    std::function<void(Dos&)> action;
    int error;
    int pass = 0;  // operations of the kind let through first (the printer's open)
  };
  // Written behind: the host write, and its failure, comes at the close.
  const auto printLine = [](Dos& d) {
    d.Open("OUT.TXT", OpenMode::Output, 1);
    d.PrintLine(1, "x");
    d.Close(1);
  };
  const auto put = [](Dos& d) {
    d.Open("OUT.BIN", OpenMode::Binary, 1);
    d.Put(1, "x");
    d.Close(1);
  };
  const auto print = [](Dos& d) {
    d.Open("LPT1", OpenMode::Output, 1);
    d.PrintText(1, "x");
  };
  const std::vector<Case> cases = {
      {"full disk, text", HostOp::WriteFile, ENOSPC, printLine, 61},
      {"full disk, binary", HostOp::WriteFile, ENOSPC, put, 61},
      {"write-protected, write", HostOp::WriteFile, EROFS, put, 70},
      {"write-protected, create", HostOp::CreateFile, EROFS, printLine, 70},
      {"disk I/O error", HostOp::WriteFile, EIO, printLine, 57},
      {"unreadable medium", HostOp::ReadFile, EIO, [](Dos& d) { d.Open("IN.TXT", OpenMode::Input, 1); d.Eof(1); }, 57},
      {"unreadable medium, binary", HostOp::ReadFile, EIO, [](Dos& d) { d.Open("IN.TXT", OpenMode::Binary, 1); d.Get(1, 1); }, 57},
      {"printer not ready", HostOp::Device, EIO, print, 24},
      {"printer out of paper", HostOp::Device, ENOSPC, print, 27, 1},
      {"printer fault", HostOp::Device, EPIPE, print, 25, 1},
      {"printer I/O error", HostOp::Device, EIO, print, 57, 1},
      {"locked source", HostOp::Remove, EACCES, [](Dos& d) { d.Kill("IN.TXT"); }, 75},
      {"drive not ready", HostOp::ListFolder, ENOMEDIUM, [](Dos& d) { d.List("C:\\", "*.*", 0); }, 71},
  };
  for (const Case& c : cases) {
    TempDrives fresh{'C'};
    fresh.Write('C', "IN.TXT", "in");
    HostFaults faults;
    faults.rules.push_back({c.op, "", c.hostErrno, c.pass});
    Dos failing(fresh.settings());
    failing.SetFaultInjector(&faults);
    EXPECT_EQ(ErrorOf([&] { c.action(failing); }), c.error) << c.name;
  }
}

}  // namespace
