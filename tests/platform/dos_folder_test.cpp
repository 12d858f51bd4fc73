// Folder operations: listing by attribute mask, the search for a normal file, deleting by
// pattern, renaming on one drive without ever replacing a file, and file identity.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using platform::DirEntry;
using platform::Dos;
using testing_support::ErrorOf;
using testing_support::TempDrives;
namespace attr = platform::attr;

// Keying by DOS name makes the comparisons independent of listing order. The host name is dropped,
// and two entries with the same DOS name would collapse into the later one.
std::map<std::string, int> Names(const std::vector<DirEntry>& entries) {
  std::map<std::string, int> names;
  for (const DirEntry& e : entries) names[e.dosName] = e.attributes;
  return names;
}

class Folder : public ::testing::Test {
 protected:
  // The two spellings of readme.txt compete for one DOS name. The byte-smaller ReadMe.TXT gets
  // README.TXT ("R" sorts before "r"), so readme.txt becomes README~1.TXT; the contents "R" and
  // "r" tell which one was reached. The FIFO and the dangling link are there to be left out of
  // every listing.
  Folder() {
    drives.Write('C', "readme.txt", "r");
    drives.Write('C', "ReadMe.TXT", "R");
    drives.Write('C', ".hidden", "h");
    drives.Write('C', "ro.txt", "o");
    drives.SetReadOnly('C', "ro.txt");
    drives.Write('C', "notes", "n");
    drives.MakeFolder('C', "sub");
    ::mkfifo(drives.Path('C', "fifo").c_str(), 0666);
    ::symlink("nowhere", drives.Path('C', "dangling").c_str());
  }
  // Must stay declared before dos, which is built from its settings. Only A and C exist, so B and
  // Q serve as the missing drives.
  TempDrives drives{'A', 'C'};
  Dos dos{drives.settings()};
};

TEST_F(Folder, ListChoosesByAttributeMask) {
  // kDirectory is left out, so SUB must not appear even though "*.*" matches it.
  const int everyFile = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
  const int a = attr::kArchive;
  EXPECT_EQ(Names(dos.List("C:\\", "*.*", everyFile)),
            (std::map<std::string, int>{{"README.TXT", a}, {"README~1.TXT", a}, {"HIDDEN~1", a | attr::kHidden},
                                        {"RO.TXT", a | attr::kReadOnly}, {"NOTES", a}}));
  // Without kReadOnly the read-only file comes like the others, its bit not looked up.
  EXPECT_EQ(Names(dos.List("C:\\", "*.*", 0)),
            (std::map<std::string, int>{{"README.TXT", a}, {"README~1.TXT", a}, {"RO.TXT", a}, {"NOTES", a}}));
  // "c:" without a backslash lists that drive's current folder, here still the root. kDirectory
  // adds nothing because SUB does not match *.TXT, while kReadOnly makes RO.TXT show its bit.
  EXPECT_EQ(Names(dos.List("c:", "*.TXT", attr::kDirectory | attr::kReadOnly)),
            (std::map<std::string, int>{{"README.TXT", a}, {"README~1.TXT", a}, {"RO.TXT", a | attr::kReadOnly}}));
  EXPECT_EQ(Names(dos.List("C:\\", "S*", attr::kDirectory)), (std::map<std::string, int>{{"SUB", attr::kDirectory}}));
  // The result is empty because the folder is, not because of the empty pattern: with files in SUB
  // the same pattern lists them all.
  EXPECT_EQ(Names(dos.List("C:\\SUB\\", "", 0)), (std::map<std::string, int>{}));

  // The two spellings keep their names from one listing to the next, and each names its own file.
  for (const DirEntry& e : dos.List("C:\\", "README*.TXT", 0)) {
    EXPECT_EQ(e.hostName, e.dosName == "README.TXT" ? "ReadMe.TXT" : "readme.txt");
  }
  // Opening by alias has to reach readme.txt, whose content is the small "r".
  dos.Open("README~1.TXT", platform::OpenMode::Input, 1);
  EXPECT_EQ(dos.LineInput(1), "r");

  // A missing folder and a plain file used as a folder give the same error.
  EXPECT_EQ(ErrorOf([&] { dos.List("C:\\NOPE", "*.*", 0); }), 76);
  EXPECT_EQ(ErrorOf([&] { dos.List("C:\\NOTES", "*.*", 0); }), 76);
  EXPECT_EQ(ErrorOf([&] { dos.List("C:\\", "a+b", 0); }), 64);
  EXPECT_EQ(ErrorOf([&] { dos.List("B:\\", "*.*", 0); }), 68);
}

TEST_F(Folder, FindNormalFile) {
  // An empty result means no normal file was found, and that includes a missing folder, where List
  // raises 76. Hidden files, folders and FIFOs do not count, but a read-only file does. Of the
  // three files matching *.TXT, README.TXT is the one returned.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"readme.txt", "README.TXT"},     {"C:\\RO.TXT", "RO.TXT"}, {"*.TXT", "README.TXT"},
      {"n?tes", "NOTES"},               {"HIDDEN~1", ""},         {"SUB", ""},
      {"FIFO", ""},                     {"MISSING.TXT", ""},      {"C:\\NOPE\\X.TXT", ""},
      {"sub\\..\\notes", "NOTES"},      {"*.XYZ", ""},
  };
  for (const auto& [name, found] : cases) EXPECT_EQ(dos.FindNormalFile(name), found) << name;
  // A missing drive and a wildcard in the folder part are still errors, not empty results.
  EXPECT_EQ(ErrorOf([&] { dos.FindNormalFile("Q:\\X.TXT"); }), 68);
  EXPECT_EQ(ErrorOf([&] { dos.FindNormalFile("C:\\S*\\X.TXT"); }), 64);
}

TEST_F(Folder, KillDeletesNormalFilesByPattern) {
  drives.Write('C', "a.tmp", "");
  drives.Write('C', "B.TMP", "");
  drives.Write('C', ".c.tmp", "");  // hidden: not a normal file
  drives.Write('C', "sub/d.tmp", "");
  // The pattern ignores the case of host names and does not descend into SUB.
  dos.Kill("*.tmp");
  EXPECT_FALSE(drives.Exists('C', "a.tmp"));
  EXPECT_FALSE(drives.Exists('C', "B.TMP"));
  EXPECT_TRUE(drives.Exists('C', ".c.tmp"));
  EXPECT_TRUE(drives.Exists('C', "sub/d.tmp"));
  dos.Kill("C:\\SUB\\D.TMP");
  EXPECT_FALSE(drives.Exists('C', "sub/d.tmp"));

  // .c.tmp still matches by extension, but being hidden it does not count, so nothing is found.
  EXPECT_EQ(ErrorOf([&] { dos.Kill("*.tmp"); }), 53);
  EXPECT_EQ(ErrorOf([&] { dos.Kill("HIDDEN~1"); }), 53);
  EXPECT_EQ(ErrorOf([&] { dos.Kill("SUB"); }), 53);
  EXPECT_EQ(ErrorOf([&] { dos.Kill("C:\\NOPE\\X"); }), 76);
  // A read-only file among the matches stops the delete before anything goes.
  EXPECT_EQ(ErrorOf([&] { dos.Kill("R*.TXT"); }), 75);
  // readme.txt matches R*.TXT as well, so its survival shows that the read-only check covers all
  // matches before the first delete.
  EXPECT_TRUE(drives.Exists('C', "readme.txt"));
  EXPECT_TRUE(drives.Exists('C', "ro.txt"));
}

TEST_F(Folder, RenameInPlaceAndIntoAFolder) {
  dos.Rename("notes", "new.txt");
  // The new host name is the DOS form of the typed one, in capitals.
  EXPECT_EQ(drives.Read('C', "NEW.TXT"), "n");
  EXPECT_FALSE(drives.Exists('C', "notes"));
  dos.Rename("NEW.TXT", "c:\\sub\\moved.txt");
  EXPECT_EQ(drives.Read('C', "sub/MOVED.TXT"), "n");
  // From here bare names resolve in SUB, so "..\\" leads back to the root.
  dos.ChangeDirectory("SUB");
  dos.Rename("MOVED.TXT", "..\\BACK.TXT");
  EXPECT_EQ(drives.Read('C', "BACK.TXT"), "n");
}

TEST_F(Folder, RenameRefusals) {
  // Gives the rename from A to C a source that exists, so that only the change of drive can refuse
  // it.
  drives.Write('A', "x.txt", "x");
  drives.Write('C', "other.txt", "o");
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  // A target on another drive gives 74 even when that drive is missing: B: gives 74 here, where
  // List gives 68. A folder as the source counts as not found.
  const std::vector<Case> cases = {
      {"NOTES", "OTHER.TXT", 58},        // exists under another spelling
      {"NOTES", "SUB", 58},              // a folder of that name
      {"readme.txt", "README.TXT", 58},  // its own name
      {"NOTES", "A:\\NOTES", 74},        {"A:\\X.TXT", "C:\\X.TXT", 74},
      {"NOTES", "NOPE\\NOTES", 76},      {"MISSING", "NEW", 53},
      {"SUB", "SUB2", 53},               {"NOTES", "*.TXT", 64},
      {"N*", "NEW", 64},                 {"NOTES", "", 64},
      {"NOTES", "   ", 64},              {"NOTES", "a+b", 64},
      {"NOTES", "B:\\NEW", 74},
      // DOS's devices in any folder, case and extension: taken names.
      {"NOTES", "LPT1", 58},             {"NOTES", "con.txt", 58},
      {"NOTES", "sub\\Nul", 58},         {"NOTES", "COM4.", 58},
      {"NOTES", "aux.c", 58},            {"NOTES", "prn", 58},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { dos.Rename(c.from, c.to); }), c.error) << c.from << " -> " << c.to;
  // NOTES is the source of most cases, so each refusal must leave it in place for the next one;
  // the contents also show that no target was overwritten.
  EXPECT_EQ(drives.Read('C', "notes"), "n");
  EXPECT_EQ(drives.Read('C', "other.txt"), "o");
}

// A host file named like a device is no name DOS could hold: it is listed under an alias,
// and through that it is opened, renamed and deleted like any other.
TEST_F(Folder, HostFilesNamedLikeDevicesAreListedUnderAliases) {
  drives.Write('C', "sub/lpt1", "l");
  drives.Write('C', "sub/con.txt", "c");
  drives.Write('C', "sub/NUL", "n");
  // The counterexample: com5 is not a device name, so it keeps its plain name.
  drives.Write('C', "sub/com5", "5");
  const std::map<std::string, int> names = Names(dos.List("C:\\SUB", "", 0));
  EXPECT_EQ(names, (std::map<std::string, int>{{"LPT1~1", attr::kArchive},
                                                {"CON~1.TXT", attr::kArchive},
                                                {"NUL~1", attr::kArchive},
                                                {"COM5", attr::kArchive}}));
  dos.Open("SUB\\LPT1~1", platform::OpenMode::Input, 1);
  dos.Close(1);
  dos.Rename("SUB\\CON~1.TXT", "SUB\\CON2.TXT");
  EXPECT_EQ(drives.Read('C', "sub/CON2.TXT"), "c");
  dos.Kill("SUB\\NUL~1");
  EXPECT_FALSE(drives.Exists('C', "sub/NUL"));
}

TEST_F(Folder, SameFileByIdentity) {
  ::link(drives.Path('C', "notes").c_str(), drives.Path('A', "LINK").c_str());
  // The hard link on A is the same file under another drive and name, while the two readme
  // spellings are different files despite their similar names. Missing files, missing folders and
  // devices compare as false without an error.
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"NOTES", "c:\\notes", true},
      {"NOTES", "C:\\SUB\\..\\NOTES", true},
      {"NOTES", "A:\\LINK", true},
      {"README.TXT", "README~1.TXT", false},
      {"NOTES", "MISSING", false},
      {"NOTES", "C:\\NOPE\\NOTES", false},
      {"NOTES", "LPT1", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(dos.SameFile(a, b), same) << a << " ~ " << b;
}

}  // namespace
