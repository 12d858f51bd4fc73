// The marker "tempor.ind": written as one number line by a finished delete, rename or move,
// taken away by the viewer's check. A file of that name that is not in the marker's form is
// a user's and is never emptied or deleted; where the marker cannot be written as a file,
// the one kept in memory still ends the viewer.
#include "fileops/marker_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/error_of.h"
#include "support/file_op_drives.h"
#include "support/test_machine.h"

namespace {

using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::file_ops::kDrives;
using testing_support::file_ops::kMarker;
using testing_support::TestMachine;


TEST(WriteMarkerFile, WritesTheNumberLineAndClosesEveryFileAndTheViewerTakesIt) {
  for (const int number : {0, 6}) {
    SCOPED_TRACE(number);
    TestMachine drives(kDrives);
    drives.WriteFile("README.TXT", "text\r\n");
    drives.pc().dos.Open("README.TXT", OpenMode::Input, 1);
    lumavex::WriteMarkerFile(drives.pc(), number);
    EXPECT_EQ(drives.ReadFile(kMarker), std::string(" ").append(std::to_string(number)).append(" \r\n"));
    EXPECT_EQ(drives.pc().dos.FreeFile(), 1);

    EXPECT_TRUE(lumavex::TakeMarker(drives.pc()));
    EXPECT_FALSE(drives.Exists(kMarker));
    EXPECT_FALSE(lumavex::TakeMarker(drives.pc())) << "taken once";
  }
}

// Where the marker cannot be made as a file, what lay there is kept, no error is raised and
// the viewer still finds the marker.
TEST(WriteMarkerFile, WhereTheFileCannotBeMadeTheMarkerIsKeptInMemory) {
  struct Case {
    const char* name;
    std::function<void(TestMachine&)> setUp;
    std::function<void(const TestMachine&)> check;  // what lies under the name afterwards
  };
  const auto noFile = [](const TestMachine& d) { EXPECT_FALSE(d.Exists(kMarker)) << "a half-written marker goes"; };
  const Case cases[] = {
      {"a user's file of that name", [](TestMachine& d) { d.WriteFile("tempor.ind", "my own notes\r\n"); },
       [](const TestMachine& d) { EXPECT_EQ(d.ReadFile("tempor.ind"), "my own notes\r\n"); }},
      {"a user's empty file", [](TestMachine& d) { d.WriteFile(kMarker, ""); },
       [](const TestMachine& d) { EXPECT_EQ(d.ReadFile(kMarker), ""); }},
      {"a leftover marker", [](TestMachine& d) { d.WriteFile(kMarker, " 0 \r\n"); },
       [](const TestMachine& d) { EXPECT_FALSE(d.Exists(kMarker)) << "taken with the one in memory"; }},
      {"a folder of that name", [](TestMachine& d) { d.WriteFile("TEMPOR.IND/KEEP", "k"); },
       [](const TestMachine& d) { EXPECT_EQ(d.ReadFile("TEMPOR.IND/KEEP"), "k"); }},
      {"a full disk",
       [](TestMachine& d) { d.faults.rules.push_back({platform::HostOp::WriteFile, d.Host(kMarker).string(), ENOSPC}); },
       noFile},
      {"a folder that takes no new files",
       [](TestMachine& d) { d.faults.rules.push_back({platform::HostOp::CreateFile, d.Host(kMarker).string(), EACCES}); },
       noFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine drives(kDrives);
    c.setUp(drives);

    EXPECT_EQ(ErrorOf([&] { lumavex::WriteMarkerFile(drives.pc(), 0); }), 0);
    EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
    EXPECT_TRUE(lumavex::TakeMarker(drives.pc()));
    EXPECT_FALSE(lumavex::TakeMarker(drives.pc()));
    c.check(drives);
  }
}

// A file of that name found by the viewer's check: only the marker's form (a blank, digits,
// a blank, CR LF) makes it the marker, which is then deleted; anything else stays as it is.
TEST(TakeMarker, OnlyAFileInTheMarkersFormIsTheMarker) {
  struct Case {
    std::string bytes;
    bool marker;
  };
  const Case cases[] = {
      {" 0 \r\n", true},
      {" 6 \r\n", true},
      {" 1234567890123456789 \r\n", true},
      {"", false},
      {"0 \r\n", false},
      {" 0\r\n", false},
      {" 0 \n", false},
      {" 0 ", false},
      {" -1 \r\n", false},
      {"  \r\n", false},
      {" x \r\n", false},
      {" 0 \r\n \r\n", false},
      {" 0 \r\nand more the user wrote", false},
      {" 12345678901234567890 \r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    TestMachine drives(kDrives);
    drives.WriteFile(kMarker, c.bytes);
    EXPECT_EQ(lumavex::TakeMarker(drives.pc()), c.marker);
    EXPECT_EQ(drives.Exists(kMarker), !c.marker);
    if (!c.marker) {
      EXPECT_EQ(drives.ReadFile(kMarker), c.bytes);
    }
    EXPECT_EQ(drives.pc().dos.FreeFile(), 1);
  }
}

// A leftover marker that cannot be deleted is left alone: taken as the marker, it would end
// every later use of the menu with an error. Written again by a finished operation, the one
// in memory ends the viewer all the same.
TEST(TakeMarker, AReadOnlyLeftoverIsLeftAlone) {
  TestMachine drives(kDrives);
  drives.WriteFile(kMarker, " 0 \r\n");
  drives.MakeReadOnly(kMarker);
  EXPECT_FALSE(lumavex::TakeMarker(drives.pc()));

  lumavex::WriteMarkerFile(drives.pc(), 0);
  EXPECT_TRUE(lumavex::TakeMarker(drives.pc()));
  EXPECT_EQ(drives.ReadFile(kMarker), " 0 \r\n");
}

}  // namespace
