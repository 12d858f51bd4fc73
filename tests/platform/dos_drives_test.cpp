// Drives and paths: the drive table from the environment, the current drive and directory,
// and DOS paths in all their forms resolved onto host folders case-insensitively.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

using platform::Dos;
using testing_support::ErrorOf;
using testing_support::TempDrives;

// An empty string on failure matches no real folder, so a comparison fails plainly. getcwd gives a
// path with its links resolved, which is why it is compared with Real().
std::string HostCwd() {
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) != nullptr ? here : "";
}

// canonical throws when the path does not exist, so the folder must be made before it is asked
// for.
std::string Real(const std::string& path) { return std::filesystem::canonical(path).string(); }

// Dos is built from the settings before the constructor body writes the files, so these tests also
// rely on names being looked up at the call, not when Dos is made.
class Drives : public ::testing::Test {
 protected:
  Drives() {
    drives.Write('C', "docs/Readme.txt", "r");
    drives.Write('C', "My Documents/notes.txt", "n");
    drives.Write('C', "DOCS2/x.txt", "x");
    drives.MakeFolder('A', "");
  }
  // Each DOS path against the host path it resolves to, relative to drive C's folder.
  struct HostCase {
    const char* dosPath;
    // Empty means drive C's folder itself.
    const char* host;
  };
  void ExpectHostPaths(const std::vector<HostCase>& cases) {
    for (const HostCase& c : cases) {
      EXPECT_EQ(dos.HostPath(c.dosPath), drives.Path('C', c.host)) << c.dosPath;
    }
  }

  // Must stay declared before dos, whose initializer reads it; being destroyed in reverse order,
  // dos goes while the folders are still there.
  TempDrives drives{'A', 'C', 'D'};
  Dos dos{drives.settings()};
};

TEST_F(Drives, PathsResolveInEveryForm) {
  // An existing name resolves to its host spelling, whatever case was typed; a new one is put in
  // upper case and cut to eight and three characters, so longfilename.text becomes LONGFILE.TEX.
  // "C:DOCS" without a backslash starts at C's current directory, here the root.
  ExpectHostPaths({
      {"C:\\DOCS\\README.TXT", "docs/Readme.txt"},
      {"c:\\docs\\readme.txt", "docs/Readme.txt"},
      {"docs\\readme.txt", "docs/Readme.txt"},
      {"C:DOCS\\README.TXT", "docs/Readme.txt"},
      {"C:\\\\DOCS\\\\README.TXT", "docs/Readme.txt"},
      {"C:\\DOCS\\..\\DOCS\\.\\README.TXT", "docs/Readme.txt"},
      {"C:\\..\\DOCS\\README.TXT", "docs/Readme.txt"},
      {"C:/docs/readme.txt", "docs/Readme.txt"},
      {"C:\\MYDOCU~1\\NOTES.TXT", "My Documents/notes.txt"},
      {"C:\\DOCS\\new.txt", "docs/NEW.TXT"},  // a new name is its DOS name
      {"C:\\DOCS\\longfilename.text", "docs/LONGFILE.TEX"},
      {"C:\\DOCS\\", "docs"},
      {"C:", ""},
  });
  EXPECT_EQ(dos.HostPath("A:"), drives.folder('A'));
  EXPECT_EQ(dos.HostPath("a:\\x.txt"), drives.Path('A', "X.TXT"));
}

// A drive folder is a view of a host folder, not a sandbox: a link inside it is followed as
// the host follows it, while ".." is taken from the path's text and stops at the drive's root,
// also after passing through a link to a folder outside every drive.
TEST_F(Drives, LinksAreFollowedAndDotDotStopsAtTheRoot) {
  TempDrives::WriteHostFile(drives.outside() + "/far/away.txt", "far");
  std::filesystem::create_directory_symlink(drives.outside() + "/far", drives.Path('C', "link"));
  EXPECT_EQ(TempDrives::ReadHostFile(dos.HostPath("C:\\LINK\\AWAY.TXT")), "far");
  // The host would take LINK\.. to the parent of the link's target, outside the drive. Taken from
  // the text, LINK and ".." cancel out, and each further ".." stays at the root.
  ExpectHostPaths({
      {"C:\\LINK\\..\\DOCS\\README.TXT", "docs/Readme.txt"},
      {"C:\\LINK\\..\\..\\..\\DOCS\\README.TXT", "docs/Readme.txt"},
      {"..\\..\\DOCS\\README.TXT", "docs/Readme.txt"},
  });
  // The current directory is kept as the DOS path and not as the link's target, so the first ".."
  // below leaves LINK and the second has nowhere to go.
  dos.ChangeDirectory("C:\\LINK");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\LINK");
  dos.ChangeDirectory("..\\..");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
}

TEST_F(Drives, BadPathsGiveDosErrors) {
  // D stays in the drive table but loses its folder, which gives 71; B was never in the table,
  // which gives 68.
  std::filesystem::remove(drives.folder('D'));
  struct Case {
    const char* dosPath;
    int error;
  };
  // A missing or non-folder name gives 76 only when more path follows it, as with README.TXT\X; a
  // missing last name is simply a new file. Names that break the DOS form give 64, also in a
  // folder's place, as DO?S does.
  const std::vector<Case> cases = {
      {"B:\\X.TXT", 68},          {"b:", 68},
      {"D:\\X.TXT", 71},          {"C:\\NOPE\\X.TXT", 76},
      {"C:\\DOCS\\README.TXT\\X", 76}, {"C:\\NOPE\\DEEPER\\X", 76},
      {"C:\\A+B.TXT", 64},        {"C:\\*.TXT", 64},
      {"C:\\DO?S\\X.TXT", 64},    {"C:\\A.B.C", 64},
      {"1:\\X", 64},              {"C:\\X:Y", 64},
      {"C:\\...\\X", 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { dos.HostPath(c.dosPath); }), c.error) << c.dosPath;
  }
}

TEST_F(Drives, CurrentDirectoryPerDrive) {
  // C is the starting drive although A is in the table too.
  EXPECT_EQ(dos.currentDrive(), 'C');
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  dos.ChangeDirectory("docs");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\DOCS");
  // ChangeDirectory moves the process's own working directory along with the DOS one.
  EXPECT_EQ(HostCwd(), Real(drives.Path('C', "docs")));
  EXPECT_EQ(dos.HostPath("README.TXT"), drives.Path('C', "docs/Readme.txt"));
  // The long folder name is reported by its short alias in upper case, while paths below it still
  // reach the host's real name.
  dos.ChangeDirectory("c:\\mydocu~1");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\MYDOCU~1");
  EXPECT_EQ(dos.HostPath("notes.txt"), drives.Path('C', "My Documents/notes.txt"));
  dos.ChangeDirectory("..");
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");
  dos.ChangeDirectory("..");  // the root has no parent
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\");

  dos.ChangeDirectory("C:\\DOCS");
  EXPECT_EQ(dos.CurrentDirectory('A'), "A:\\");
  // Unlike the DOS CD command, this also makes the named drive the current one.
  dos.ChangeDirectory("A:\\");
  EXPECT_EQ(dos.currentDrive(), 'A');
  EXPECT_EQ(dos.CurrentDirectory(), "A:\\");
  EXPECT_EQ(dos.CurrentDirectory('C'), "C:\\DOCS");  // each drive keeps its own
  // A drive letter without a backslash uses that drive's remembered directory, C:\DOCS, though A
  // is current.
  EXPECT_EQ(dos.HostPath("C:README.TXT"), drives.Path('C', "docs/Readme.txt"));
  EXPECT_EQ(ErrorOf([&] { dos.CurrentDirectory('B'); }), 68);

  EXPECT_EQ(ErrorOf([&] { dos.ChangeDirectory("C:\\NOPE"); }), 76);
  EXPECT_EQ(ErrorOf([&] { dos.ChangeDirectory("C:\\DOCS\\README.TXT"); }), 76);
  EXPECT_EQ(ErrorOf([&] { dos.ChangeDirectory("B:\\"); }), 68);
  // The three failed changes above left both the drive and its directory as they were.
  EXPECT_EQ(dos.CurrentDirectory(), "A:\\");
}

TEST_F(Drives, AdoptsTheHostCurrentDirectory) {
  // A direct chdir goes past Dos, which learns of the new folder only through the adopt call.
  ASSERT_EQ(::chdir(drives.Path('C', "My Documents").c_str()), 0);
  ASSERT_TRUE(dos.AdoptHostCurrentDirectory());
  EXPECT_EQ(dos.currentDrive(), 'C');
  EXPECT_EQ(dos.CurrentDirectory(), "C:\\MYDOCU~1");
  EXPECT_EQ(dos.HostPath("NOTES.TXT"), drives.Path('C', "My Documents/notes.txt"));

  ASSERT_EQ(::chdir(drives.outside().c_str()), 0);
  // No drive's folder contains this one, so it has no DOS path.
  EXPECT_FALSE(dos.AdoptHostCurrentDirectory());

  // A drive inside another: the longest prefix wins.
  platform::DosSettings nested = drives.settings();
  // The host folder docs is now both C:\DOCS and the root of E; E's folder is the longer match, so
  // the result is E:\.
  nested.driveFolders['E' - 'A'] = drives.Path('C', "docs");
  Dos nestedDos(nested);
  ASSERT_EQ(::chdir(drives.Path('C', "docs").c_str()), 0);
  ASSERT_TRUE(nestedDos.AdoptHostCurrentDirectory());
  EXPECT_EQ(nestedDos.CurrentDirectory(), "E:\\");
  // DOCS2 lies beside docs and not in it, so only C matches.
  ASSERT_EQ(::chdir(drives.Path('C', "DOCS2").c_str()), 0);
  ASSERT_TRUE(nestedDos.AdoptHostCurrentDirectory());
  EXPECT_EQ(nestedDos.CurrentDirectory(), "C:\\DOCS2");
}

// Clears the variables that the settings are read from, so that the tests do not depend on the
// caller's environment, and puts them back afterwards.
class Environment : public ::testing::Test {
 protected:
  // A variable that a test sets must be listed here, or its value leaks into later tests.
  static constexpr const char* kNames[] = {"LUMAVEX_DRIVE_A", "LUMAVEX_DRIVE_C", "LUMAVEX_DRIVE_D",
                                           "LUMAVEX_DRIVE_Z", "LUMAVEX_LPT1",    "XDG_DATA_HOME",
                                           "LUMAVEX_STATE",   "XDG_STATE_HOME",  "HOME",
                                           "LUMAVEX_LPT1_TIMEOUT"};
  Environment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, after which getenv's pointer may no longer be used.
      // nullopt keeps "unset" apart from "set but empty", which mean different things for a drive.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~Environment() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Environment, DefaultsAndOverrides) {
  ::setenv("HOME", "/home/u", 1);
  platform::DosSettings s = platform::DosSettings::FromEnvironment();
  EXPECT_EQ(s.driveFolders['C' - 'A'], "/home/u/.local/share/lumavex/drive_c");
  EXPECT_EQ(s.driveFolders['Z' - 'A'], "/");
  EXPECT_EQ(s.driveFolders['A' - 'A'], "");
  // The default printer file lies inside drive C's folder.
  EXPECT_EQ(s.lpt1, "/home/u/.local/share/lumavex/drive_c/lpt1.prn");
  EXPECT_EQ(s.stateFolder, "/home/u/.local/state/lumavex");

  ::setenv("XDG_DATA_HOME", "/data", 1);
  ::setenv("LUMAVEX_DRIVE_A", "/floppy", 1);
  ::setenv("LUMAVEX_DRIVE_Z", "", 1);  // empty: no such drive
  ::setenv("LUMAVEX_LPT1", "|lp", 1);
  s = platform::DosSettings::FromEnvironment();
  EXPECT_EQ(s.driveFolders['C' - 'A'], "/data/lumavex/drive_c");
  EXPECT_EQ(s.driveFolders['A' - 'A'], "/floppy");
  // Unset, Z defaults to the host's root; set but empty, it removes the drive.
  EXPECT_EQ(s.driveFolders['Z' - 'A'], "");
  EXPECT_EQ(s.lpt1, "|lp");
  EXPECT_EQ(s.stateFolder, "/home/u/.local/state/lumavex");
  ::setenv("XDG_STATE_HOME", "/state", 1);
  EXPECT_EQ(platform::DosSettings::FromEnvironment().stateFolder, "/state/lumavex");
  ::setenv("LUMAVEX_STATE", "/mine", 1);
  // LUMAVEX_STATE beats XDG_STATE_HOME, which beats HOME, and is taken whole, with no lumavex
  // folder added.
  EXPECT_EQ(platform::DosSettings::FromEnvironment().stateFolder, "/mine");

  ::setenv("LUMAVEX_DRIVE_C", "/c", 1);
  ::unsetenv("LUMAVEX_LPT1");
  // The printer default follows drive C's final folder: /c, although XDG_DATA_HOME still says
  // /data.
  EXPECT_EQ(platform::DosSettings::FromEnvironment().lpt1, "/c/lpt1.prn");
}

// A relative XDG base folder would put drive C and the memory wherever the program started
// (inside the listed folder): it is ignored, as XDG says, for the home's.
TEST_F(Environment, ARelativeXdgFolderIsIgnored) {
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "data", 1);
  ::setenv("XDG_STATE_HOME", "./state", 1);
  platform::DosSettings s = platform::DosSettings::FromEnvironment();
  EXPECT_EQ(s.driveFolders['C' - 'A'], "/home/u/.local/share/lumavex/drive_c");
  EXPECT_EQ(s.stateFolder, "/home/u/.local/state/lumavex");
  ::unsetenv("HOME");
  // With the relative folders ignored and no home to fall back on, both settings are left empty.
  s = platform::DosSettings::FromEnvironment();
  EXPECT_EQ(s.driveFolders['C' - 'A'], "");
  EXPECT_EQ(s.stateFolder, "");
}

TEST_F(Environment, PrinterTimeoutInSeconds) {
  EXPECT_EQ(platform::DosSettings::FromEnvironment().lpt1Timeout, std::chrono::seconds(30));
  // Fractions of a millisecond round up: 0.0001 s is 0.1 ms and becomes 1 ms, never a zero
  // timeout, and 1.0005 s becomes 1001 ms. Zero, negative, infinite or empty values, and text that
  // is not wholly a number such as "2s", give the default of 30 seconds.
  const std::pair<const char*, std::chrono::milliseconds> cases[] = {
      {"5", std::chrono::seconds(5)},     {"0.25", std::chrono::milliseconds(250)},
      {"0.0001", std::chrono::milliseconds(1)}, {"1.0005", std::chrono::milliseconds(1001)},
      {"0", std::chrono::seconds(30)},    {"-3", std::chrono::seconds(30)},
      {"soon", std::chrono::seconds(30)}, {"2s", std::chrono::seconds(30)},
      {"", std::chrono::seconds(30)},     {"inf", std::chrono::seconds(30)},
  };
  for (const auto& [text, expected] : cases) {
    ::setenv("LUMAVEX_LPT1_TIMEOUT", text, 1);
    EXPECT_EQ(platform::DosSettings::FromEnvironment().lpt1Timeout, expected) << '"' << text << '"';
  }
}

}  // namespace
