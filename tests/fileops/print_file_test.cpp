// Printing sends every line whole with CR LF and one closing form feed to "LPT1", on file
// numbers of its own, while the viewer's file stays open where it was.
#include "fileops/print_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/error_of.h"
#include "support/file_op_drives.h"
#include "support/test_machine.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::file_ops::kDrives;
using testing_support::TestMachine;

struct PrintCase {
  const char* name;
  std::string file;
  std::string printed;
};

TEST(PrintFile, SendsEachLineWithCrLfThenOneFormFeed) {
  const std::string longLine(200, 'x');
  const PrintCase cases[] = {
      {"crlf", "one\r\ntwo\r\n", "one\r\ntwo\r\n\f"},
      {"last line without end", "one\r\ntwo", "one\r\ntwo\r\n\f"},
      {"cr only", "a\rb\r", "a\r\nb\r\n\f"},
      // A line feed that follows no carriage return is text, and so is a CR right after it.
      {"lf only", "a\nb\n", "a\nb\n\r\n\f"},
      {"lf then cr", "a\n\rb\r\n", "a\n\rb\r\n\f"},
      {"empty", "", "\f"},
      {"byte 26 ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", "one\r\ntw\r\n\f"},
      {"nul dropped", std::string("a\0b\r\n", 5), "ab\r\n\f"},
      {"200 characters sent whole", longLine + "\r\n", longLine + "\r\n\f"},
      {"control characters untouched", "\tx\x0C\x1B[2J\r\n", "\tx\x0C\x1B[2J\r\n\f"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", c.file);
    lumavex::PrintFile(drives.pc(), "README.TXT", "C:\\");
    EXPECT_EQ(drives.Printed(), c.printed);
    EXPECT_TRUE(drives.console.scriptDone());
  }
}

TEST(PrintFile, LeavesTheViewersFileOpenAndFreesItsOwnNumbers) {
  TestMachine drives(kDrives);
  drives.WriteFile("README.TXT", "first\r\nsecond\r\n");
  platform::Dos& dos = drives.pc().dos;
  dos.Open("README.TXT", OpenMode::Input, 1);
  EXPECT_EQ(dos.LineInput(1), "first");

  lumavex::PrintFile(drives.pc(), "README.TXT", "C:\\");
  lumavex::PrintFile(drives.pc(), "README.TXT", "C:\\");

  // Two prints, appended one after the other on the printer.
  EXPECT_EQ(drives.Printed(), "first\r\nsecond\r\n\ffirst\r\nsecond\r\n\f");
  EXPECT_TRUE(dos.IsOpen(1));
  EXPECT_EQ(dos.FreeFile(), 2);
  EXPECT_EQ(dos.LineInput(1), "second");
}

TEST(PrintFile, MissingFileRaisesBeforeThePrinterIsOpened) {
  TestMachine drives(kDrives);
  EXPECT_EQ(ErrorOf([&] { lumavex::PrintFile(drives.pc(), "GONE.TXT", "C:\\"); }),
            platform::err::kFileNotFound);
  EXPECT_EQ(drives.Printed(), "");
  EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
}

TEST(PrintFile, FailingPrinterStopsAtOnceAndKeepsWhatWasSent) {
  struct Case {
    const char* name;
    int pass;  // printer operations that succeed first: the open, then one per write
    int hostErrno;
    int error;
    const char* printed;
  };
  const Case cases[] = {
      {"not ready when opened", 0, EIO, platform::err::kDeviceTimeout, ""},
      {"out of paper after one line", 2, ENOSPC, platform::err::kOutOfPaper, "one\r\n"},
      {"write fault before the form feed", 4, EPIPE, platform::err::kDeviceFault, "one\r\ntwo\r\nthree\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", "one\r\ntwo\r\nthree\r\n");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
    drives.faults.rules.push_back({platform::HostOp::Device, drives.PrinterFile().string(), c.hostErrno, c.pass});
    EXPECT_EQ(ErrorOf([&] { lumavex::PrintFile(drives.pc(), "README.TXT", "C:\\"); }), c.error);
    EXPECT_EQ(drives.Printed(), c.printed);
    EXPECT_TRUE(drives.pc().dos.IsOpen(1));
    EXPECT_EQ(drives.pc().dos.FreeFile(), 2);
  }
}

}  // namespace
