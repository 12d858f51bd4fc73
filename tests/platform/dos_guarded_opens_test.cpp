// Opens that guard a user's file: the host file a number was opened on, told apart from
// whatever another program later puts under the same name; reading that never creates; and
// the create-new that never empties what exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::TempDrives;

// What another program does to C:\README.TXT after number 1 was opened on it, and whether
// the name then still means that file, with number 1 still open and after it was closed.
TEST(GuardedOpens, ANameMeansTheFileANumberWasOpenedOnUntilAnotherTakesIt) {
  using Change = std::function<void(const TempDrives&)>;
  // A host rename carries the file itself to the new name, and a file already standing under the
  // target name loses that name. Both "renamed away" and "replaced by another file" build on this.
  // A failed ASSERT leaves only the lambda, so the failure is recorded and the case goes on.
  const auto moveHost = [](const TempDrives& d, const char* from, const char* to) {
    ASSERT_EQ(std::rename(d.Path('C', from).c_str(), d.Path('C', to).c_str()), 0);
  };
  struct Case {
    const char* name;
    Change change;
    // The answer expected for number 1 after the change, the same whether the number is still open
    // or already closed.
    bool stillNamed;
  };
  const Case cases[] = {
      {"nothing changed", [](const TempDrives&) {}, true},
      {"written to in place", [](const TempDrives& d) { d.Write('C', "README.TXT", "more"); }, true},
      {"a second link to it",
       [](const TempDrives& d) {
         ASSERT_EQ(::link(d.Path('C', "README.TXT").c_str(), d.Path('C', "LINK.TXT").c_str()), 0);
       },
       true},
      {"renamed away", [&](const TempDrives& d) { moveHost(d, "README.TXT", "GONE.TXT"); }, false},
      {"deleted", [](const TempDrives& d) { ASSERT_EQ(::unlink(d.Path('C', "README.TXT").c_str()), 0); }, false},
      {"replaced by another file of the name",
       [&](const TempDrives& d) {
         // Written under a second name and then renamed over the first, so that README.TXT becomes
         // a different file. Writing to README.TXT directly would keep the same file, as the case
         // "written to in place" has it.
         d.Write('C', "NEW.TMP", "another\r\n");
         moveHost(d, "NEW.TMP", "README.TXT");
       },
       false},
      {"replaced by a folder",
       [](const TempDrives& d) {
         // The file must go first, since a folder cannot be made under a name still in use.
         ASSERT_EQ(::unlink(d.Path('C', "README.TXT").c_str()), 0);
         d.MakeFolder('C', "README.TXT");
       },
       false},
  };
  // Closing first matters because the identity must outlive the open handle: the name is compared
  // with what was recorded at the open, not with a file still held.
  for (const bool closedFirst : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (closedFirst ? ", number closed first" : ", number open"));
      TempDrives drives{'C'};
      Dos dos{drives.settings()};
      drives.Write('C', "README.TXT", "text\r\n");
      // Opened by a lower-case name and asked for below in capitals and with a `.\` part, so a
      // comparison of the typed strings would not pass.
      dos.Open("readme.txt", OpenMode::Input, 1);
      if (closedFirst) dos.CloseAll();
      c.change(drives);

      EXPECT_EQ(dos.NamesFileOpenedAs("README.TXT", 1), c.stillNamed);
      EXPECT_EQ(dos.NamesFileOpenedAs("C:\\.\\readme.txt", 1), c.stillNamed) << "any spelling";
      EXPECT_FALSE(dos.NamesFileOpenedAs("README.TXT", 2)) << "a number never opened";
    }
  }
}

TEST(GuardedOpens, ANumberFollowsItsLatestOpen) {
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
  drives.Write('C', "A.TXT", "a");
  drives.Write('C', "B.TXT", "b");
  dos.Open("A.TXT", OpenMode::Input, 1);
  // The same file in another mode: the comparison is about the file, not the mode it was opened
  // in.
  dos.Open("A.TXT", OpenMode::Binary, 2);
  dos.Open("B.TXT", OpenMode::Input, 3);
  EXPECT_TRUE(dos.SameFileOpenedAs(1, 2));
  EXPECT_FALSE(dos.SameFileOpenedAs(1, 3));
  EXPECT_FALSE(dos.SameFileOpenedAs(1, 4)) << "4 was never opened";

  dos.CloseAll();
  EXPECT_TRUE(dos.SameFileOpenedAs(1, 2)) << "closing forgets nothing";
  // Number 1 now stands for B.TXT and no longer for A.TXT. It equals number 3, although 3 was
  // closed by CloseAll before this open.
  dos.Open("B.TXT", OpenMode::Input, 1);
  EXPECT_TRUE(dos.NamesFileOpenedAs("B.TXT", 1));
  EXPECT_FALSE(dos.NamesFileOpenedAs("A.TXT", 1));
  EXPECT_TRUE(dos.SameFileOpenedAs(1, 3));

  dos.Close(1);
  // An open on a device replaces the earlier record with none. B.TXT is therefore no longer
  // matched, and number 1 is not even the same file as itself.
  dos.Open("LPT1", OpenMode::Output, 1);
  EXPECT_FALSE(dos.NamesFileOpenedAs("LPT1", 1)) << "the printer is no host file";
  EXPECT_FALSE(dos.NamesFileOpenedAs("B.TXT", 1));
  EXPECT_FALSE(dos.SameFileOpenedAs(1, 1));
}

TEST(GuardedOpens, ReadingNeverCreates) {
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
  // The length 6 is given because the bytes hold a NUL, at which a plain C string would end: a,
  // CR, LF, Ctrl-Z, NUL, b.
  drives.Write('C', "DATA.BIN", std::string("a\r\n\x1a\0b", 6));
  // For an ordinary user the host refuses write access to such a file, so the open below must ask
  // for reading alone.
  drives.SetReadOnly('C', "DATA.BIN");
  drives.MakeFolder('C', "SUB");

  dos.OpenForReading("data.bin", 1);
  // Asking for 100 bytes gives the 6 there are, and neither the Ctrl-Z nor the NUL ends or changes
  // them.
  EXPECT_EQ(dos.Get(1, 100), std::string("a\r\n\x1a\0b", 6));
  EXPECT_TRUE(dos.Eof(1));
  EXPECT_EQ(ErrorOf([&] { dos.Put(1, "x"); }), platform::err::kPathFileAccessError);
  EXPECT_TRUE(dos.SameFileOpenedAs(1, 1));

  EXPECT_EQ(ErrorOf([&] { dos.OpenForReading("MISSING.TXT", 2); }), platform::err::kFileNotFound);
  EXPECT_FALSE(drives.Exists('C', "MISSING.TXT"));
  EXPECT_EQ(ErrorOf([&] { dos.OpenForReading("SUB", 2); }), platform::err::kPathFileAccessError);
  EXPECT_EQ(ErrorOf([&] { dos.OpenForReading("NODIR\\A.TXT", 2); }), platform::err::kPathNotFound);
  // The file exists and opened before, so the error comes from number 1 being still in use.
  EXPECT_EQ(ErrorOf([&] { dos.OpenForReading("DATA.BIN", 1); }), platform::err::kBadFileMode);
  EXPECT_FALSE(dos.IsOpen(2));
}

TEST(GuardedOpens, CreateNewNeverEmptiesWhatExists) {
  TempDrives drives{'C'};
  Dos dos{drives.settings()};
  // The host name is in small letters and the request below in capitals: the clash has to be found
  // by DOS name, since a case-sensitive host would see two different names.
  drives.Write('C', "mine.txt", "the user's words");
  drives.MakeFolder('C', "SUB");

  EXPECT_EQ(ErrorOf([&] { dos.CreateNew("MINE.TXT", 1); }), platform::err::kFileAlreadyExists);
  EXPECT_EQ(drives.Read('C', "mine.txt"), "the user's words");
  EXPECT_EQ(ErrorOf([&] { dos.CreateNew("sub", 1); }), platform::err::kPathFileAccessError);
  EXPECT_FALSE(dos.IsOpen(1));

  dos.CreateNew("new.txt", 1);
  // A number prints with a blank for its sign and one after it, hence " 0 " and CR LF in the file.
  dos.PrintNumberLine(1, 0);
  dos.Close(1);
  EXPECT_EQ(drives.Read('C', "NEW.TXT"), " 0 \r\n");
  // A file that CreateNew itself made is guarded like the user's own, and the refused call leaves
  // its content alone.
  EXPECT_EQ(ErrorOf([&] { dos.CreateNew("NEW.TXT", 1); }), platform::err::kFileAlreadyExists);
  EXPECT_EQ(drives.Read('C', "NEW.TXT"), " 0 \r\n");
}

}  // namespace
