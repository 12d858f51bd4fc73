// Interrupt 21h function 57h (date and time of last write through a register block) and the
// lookup of a program file to run in place of the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using platform::OpenMode;
using platform::RegisterBlock;
using testing_support::ErrorOf;
using testing_support::TempDrives;

// Reads the fields as local time; the DOS date and time words carry no zone. An isdst of -1 lets
// mktime work out daylight saving for that date, so summer and winter dates both keep the hour
// given.
std::time_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Sets access and write time alike, with zero nanoseconds. It returns void because ASSERT_EQ needs
// that, and a failure leaves only this helper, not the calling test.
void SetModified(const std::string& hostPath, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0);
}

// Whole seconds only; -1 when stat fails, which matches none of the times expected here.
std::time_t Modified(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The order of the members matters: dos is built from the settings of drives, and is destroyed
// before it.
class Calls : public ::testing::Test {
 protected:
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
};

TEST_F(Calls, DateAndTimeTravelFromOneFileToAnother) {
  drives.Write('C', "SRC.TXT", "source");
  // The odd second shows the rounding: 23 / 2 is stored as 11 and comes back as 22.
  SetModified(drives.Path('C', "SRC.TXT"), Local(2024, 3, 5, 13, 47, 23));
  dos.Open("SRC.TXT", OpenMode::Binary, 1);
  dos.Open("DST.TXT", OpenMode::Binary, 2);
  // The data is written before the date is set, so the check after CloseAll also shows that
  // closing does not put a newer time on the file.
  dos.Put(2, dos.Get(1, 100));

  RegisterBlock regs;  // one block as input and output of both calls, as a copy uses it
  // Carry starts set, so finding it zero proves that the call cleared it.
  regs.flags = platform::kCarryFlag;
  regs.ax = 0x5700;
  regs.bx = static_cast<std::uint16_t>(dos.Handle(1));
  dos.Interrupt21(regs);
  EXPECT_EQ(regs.flags & platform::kCarryFlag, 0);
  EXPECT_EQ(regs.cx, (13 << 11) | (47 << 5) | 11);       // seconds in 2-second steps
  EXPECT_EQ(regs.dx, ((2024 - 1980) << 9) | (3 << 5) | 5);
  // Only ax and bx change here: cx and dx still hold the time and date from the first call, and
  // are the input of this one.
  regs.ax = 0x5701;
  regs.bx = static_cast<std::uint16_t>(dos.Handle(2));
  dos.Interrupt21(regs);
  EXPECT_EQ(regs.flags & platform::kCarryFlag, 0);
  dos.CloseAll();
  EXPECT_EQ(Modified(drives.Path('C', "DST.TXT")), Local(2024, 3, 5, 13, 47, 22));  // kept after the close
}

TEST_F(Calls, HostTimesOutsideDosRangeAreHeldAtItsEnds) {
  struct Case {
    std::time_t when;
    std::uint16_t time;
    std::uint16_t date;
  };
  // Times before 1980 become midnight of 1 January 1980, and one second past that midnight also
  // halves to 0. At the other end the seven-bit year stops at 127, which is 2107, and second 59 is
  // stored as 29.
  const std::vector<Case> cases = {
      {Local(1975, 6, 1, 12, 0, 0), 0, (0 << 9) | (1 << 5) | 1},
      {Local(1980, 1, 1, 0, 0, 1), 0, (0 << 9) | (1 << 5) | 1},
      {Local(2107, 12, 31, 23, 59, 59), (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
      {Local(2150, 1, 1, 0, 0, 0), (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
  };
  drives.Write('C', "T.TXT", "");
  for (const Case& c : cases) {
    SetModified(drives.Path('C', "T.TXT"), c.when);
    dos.Open("T.TXT", OpenMode::Input, 1);
    RegisterBlock regs;
    regs.ax = 0x5700;
    regs.bx = static_cast<std::uint16_t>(dos.Handle(1));
    dos.Interrupt21(regs);
    EXPECT_EQ(regs.cx, c.time) << c.when;
    EXPECT_EQ(regs.dx, c.date) << c.when;
    dos.Close(1);
  }
}

TEST_F(Calls, FailingCallsSetCarryAndRaiseNothing) {
  struct Case {
    std::uint16_t ax;
    std::uint16_t bx;
    std::uint16_t code;
  };
  const std::vector<Case> cases = {
      {0x5700, 999, 6},   // no such handle
      {0x5701, 999, 6},
      {0x5702, 0, 1},     // no such subfunction
      {0x3000, 0, 1},     // a function this DOS does not give
  };
  // The calls run without ErrorOf, so a thrown error would fail the test; the code must arrive in
  // ax, over the function number.
  for (const Case& c : cases) {
    RegisterBlock regs;
    regs.ax = c.ax;
    regs.bx = c.bx;
    dos.Interrupt21(regs);
    EXPECT_NE(regs.flags & platform::kCarryFlag, 0) << std::hex << c.ax;
    EXPECT_EQ(regs.ax, c.code) << std::hex << c.ax;
  }
}

TEST_F(Calls, ProgramFilesToRunInPlace) {
  const auto make = [&](const char* name, mode_t mode) {
    drives.Write('C', name, "#!/bin/sh\n");
    ::chmod(drives.Path('C', name).c_str(), mode);
  };
  make("run.exe", 0755);
  make("TOOL.COM", 0700);
  make("noexec.exe", 0644);
  make("script.sh", 0755);
  make("data.txt", 0644);
  drives.MakeFolder('C', "DIR.EXE");
  EXPECT_EQ(dos.ProgramHostPath("RUN.EXE"), drives.Path('C', "run.exe"));
  EXPECT_EQ(dos.ProgramHostPath("c:\\tool.com"), drives.Path('C', "TOOL.COM"));
  EXPECT_EQ(dos.ProgramHostPath("SCRIPT.SH"), drives.Path('C', "script.sh"));  // the host may run it
  // NOEXEC.EXE and DATA.TXT have the same mode 0644 but get 75 and 54, so the extension counts
  // when the execute bit is missing. A folder gets 54 even when named like a program.
  const std::vector<std::pair<const char*, int>> failures = {
      {"MISSING.EXE", 53}, {"NOEXEC.EXE", 75}, {"DATA.TXT", 54}, {"DIR.EXE", 54},
      {"LPT1", 54},        {"R*.EXE", 64},     {"", 64},         {"NOPE\\RUN.EXE", 76},
  };
  for (const auto& [name, error] : failures) {
    const char* dosName = name;  // clang 14 cannot capture a structured binding
    EXPECT_EQ(ErrorOf([&] { dos.ProgramHostPath(dosName); }), error) << name;
  }
}

// The errno of a real execv of the file in a child process (0 if it ran).
int ExecErrno(const std::string& hostPath) {
  // Close-on-exec carries the result: a successful execv closes the child's write end, so the
  // parent reads end of file and reports 0. A failed one sends its errno through the pipe.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    char* const argv[] = {const_cast<char*>(hostPath.c_str()), nullptr};
    ::execv(hostPath.c_str(), argv);
    // Saved at once, since write may change errno.
    const int failure = errno;
    (void)!::write(ends[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(ends[1]);
  int failure = 0;
  if (::read(ends[0], &failure, sizeof failure) != sizeof failure) failure = 0;
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  return failure;
}

TEST_F(Calls, WhatTheHostRefusesToStartGetsDosNumbers) {
  // Files the lookup lets through, since the host may execute them, but the host cannot run.
  struct Case {
    const char* name;
    const char* bytes;
    int error;
  };
  // Mode 0755 gets all three past ProgramHostPath. The first two have no format execv accepts, and
  // it does not fall back to a shell; the third names an interpreter that does not exist, so the
  // host reports a missing file.
  const std::vector<Case> cases = {
      {"TEXT.EXE", "MZ not a host program\r\n", 54},  // no image the host knows
      {"NOTES.TXT", "just text\r\n", 54},
      {"GONE.BAT", "#!/nonexistent/interpreter\n", 53},
  };
  for (const Case& c : cases) {
    drives.Write('C', c.name, c.bytes);
    ::chmod(drives.Path('C', c.name).c_str(), 0755);
    const std::string hostPath = dos.ProgramHostPath(c.name);
    const int hostErrno = ExecErrno(hostPath);
    // Zero would mean that the file ran, leaving no error to translate.
    ASSERT_NE(hostErrno, 0) << c.name;
    EXPECT_EQ(platform::ErrorFromErrno(hostErrno, platform::HostOp::OpenFile), c.error) << c.name;
  }
}

}  // namespace
