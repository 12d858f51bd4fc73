// The disk cache among numbers and programs: a flush writes back exactly the bytes written,
// never the ones between that another program may have changed; a wait for input puts what
// waits on the host, and a file changed during the wait is read anew; a line reader sees
// what another number put; and a failed write is raised on the number whose bytes failed,
// while the number whose read made the flush reads on from the host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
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

class FileCacheSharing : public ::testing::Test {
 protected:
  // Another program writes bytes into the file in place.
  void OtherProgramWrites(std::string_view name, off_t offset, std::string_view bytes) const {
    const int fd = ::open(drives.Path('C', name).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  TempDrives drives{'C'};
  Dos dos{drives.settings()};
};

TEST_F(FileCacheSharing, FlushWritesBackOnlyTheBytesWritten) {
  drives.Write('C', "DATA.BIN", "0123456789abcdefghij");
  dos.Open("DATA.BIN", OpenMode::Binary, 1);
  dos.Open("DATA.BIN", OpenMode::Binary, 2);
  // Positioned by reads that the window serves, so nothing is flushed in between.
  EXPECT_EQ(dos.Get(1, 1), "0");
  dos.Put(1, "X");
  EXPECT_EQ(dos.Get(2, 18), "0X23456789abcdefgh");
  dos.Put(2, "Y");
  OtherProgramWrites("DATA.BIN", 10, "OTHER");
  dos.Close({1, 2});
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), "0X23456789OTHERfghYj");
}

TEST_F(FileCacheSharing, AWaitPutsWaitingBytesOnTheHostAndAChangedFileIsReadAnew) {
  drives.Write('C', "DATA.BIN", "before the wait");
  dos.Open("DATA.BIN", OpenMode::Binary, 1);
  EXPECT_EQ(dos.Get(1, 6), "before");
  dos.Put(1, "!");
  dos.BeforeWait();
  EXPECT_EQ(drives.Read('C', "DATA.BIN"), "before!the wait");
  drives.Write('C', "DATA.BIN", "another program's own text");
  dos.AfterWait();
  // Waits follow each other with no call between (a key poll's loop): the change made in the
  // first is still seen.
  dos.BeforeWait();
  dos.AfterWait();
  dos.Seek(1, 1);
  EXPECT_EQ(dos.Get(1, 13), "another progr");

  // A wait in which nothing changed keeps the window: no host read.
  HostFaults unreadable;
  unreadable.rules.push_back({HostOp::ReadFile, "", EIO});
  dos.BeforeWait();
  dos.AfterWait();
  dos.SetFaultInjector(&unreadable);
  dos.Seek(1, 1);
  EXPECT_EQ(dos.Get(1, 7), "another");
  dos.SetFaultInjector(nullptr);
  dos.Close(1);
}

TEST_F(FileCacheSharing, ALineReaderSeesWhatAnotherNumberPut) {
  drives.Write('C', "LINES.TXT", "old first\r\nsecond\r\n");
  dos.Open("LINES.TXT", OpenMode::Input, 1);
  EXPECT_EQ(dos.LineInput(1), "old first");
  dos.Open("LINES.TXT", OpenMode::Binary, 2);
  dos.Put(2, "new");
  dos.Seek(1, 1);
  EXPECT_EQ(dos.LineInput(1), "new first");
  EXPECT_EQ(dos.LineInput(1), "second");
  dos.CloseAll();
}

// Number 1's bytes wait; number 2's seek makes the flush, which the disk refuses. Number 2
// goes on and reads what the host holds; number 1 gets Disk full at its next call, or at its
// close, and once only.
TEST_F(FileCacheSharing, AFailedWriteIsRaisedOnTheNumberThatWroteIt) {
  struct Case {
    const char* name;
    bool closeFirst;
  };
  for (const Case c : {Case{"next call", false}, Case{"close", true}}) {
    SCOPED_TRACE(c.name);
    TempDrives fresh{'C'};
    fresh.Write('C', "DATA.BIN", "host");
    Dos d(fresh.settings());
    HostFaults full;
    full.rules.push_back({HostOp::WriteFile, "", ENOSPC});
    d.Open("DATA.BIN", OpenMode::Binary, 1);
    d.Open("DATA.BIN", OpenMode::Binary, 2);
    d.Put(1, "mine");
    d.SetFaultInjector(&full);
    EXPECT_EQ(ErrorOf([&] { d.Seek(2, 1); }), 0);
    d.SetFaultInjector(nullptr);
    EXPECT_EQ(d.Get(2, 10), "host");
    if (c.closeFirst) {
      EXPECT_EQ(ErrorOf([&] { d.Close(1); }), 61);
    } else {
      EXPECT_EQ(ErrorOf([&] { d.Put(1, "again"); }), 61);
      EXPECT_EQ(ErrorOf([&] { d.Close(1); }), 0);
    }
    EXPECT_EQ(ErrorOf([&] { d.Close(2); }), 0);
    EXPECT_EQ(fresh.Read('C', "DATA.BIN"), "host");
  }
}

}  // namespace
