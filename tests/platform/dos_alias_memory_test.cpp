// The alias memory as the DOS layer uses it: aliases that stay with their host files while
// other programs add and remove files, names that resolve through the same memory, one
// memory for every spelling of a folder and every process, bounded by age and count, and a
// state folder that cannot be written costing nothing but the memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/error_of.h"
#include "support/temp_drives.h"

namespace {

namespace fs = std::filesystem;
using platform::Dos;
using platform::OpenMode;
using testing_support::ErrorOf;
using testing_support::TempDrives;

// DOS name -> host name of a folder's files.
std::map<std::string, std::string> Aliases(const Dos& dos, std::string_view folder = "C:\\") {
  std::map<std::string, std::string> names;
  for (const platform::DirEntry& e : dos.List(folder, "*.*", platform::attr::kHidden)) names[e.dosName] = e.hostName;
  return names;
}

std::string FirstLine(Dos& dos, std::string_view name) {
  dos.Open(name, OpenMode::Input, 1);
  std::string line = dos.LineInput(1);
  dos.Close(1);
  return line;
}

std::size_t MemoryFiles(const std::string& stateFolder) {
  std::size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(stateFolder + "/aliases", ignored)) {
    if (entry.path().filename().string().front() != '.') ++count;
  }
  return count;
}

TEST(AliasMemory, NamesOnScreenKeepNamingTheirFilesWhileTheFolderChanges) {
  TempDrives drives;
  drives.Write('C', "report number one.txt", "ONE");
  drives.Write('C', "report number two.txt", "TWO");
  Dos dos(drives.settings());
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"REPORT~1.TXT", "report number one.txt"},
                                                              {"REPORT~2.TXT", "report number two.txt"}}));
  // Another program adds a file that sorts first; the names shown before still mean their files,
  // read before any new listing and after it.
  drives.Write('C', "report number a.txt", "A");
  EXPECT_EQ(FirstLine(dos, "report~2.txt"), "TWO");
  EXPECT_EQ(FirstLine(dos, "C:\\REPORT~1.TXT"), "ONE");
  EXPECT_EQ(FirstLine(dos, "REPORT~3.TXT"), "A");
  dos.Kill("REPORT~2.TXT");
  EXPECT_TRUE(drives.Exists('C', "report number one.txt"));
  EXPECT_FALSE(drives.Exists('C', "report number two.txt"));

  // A host name that is literally an alias in force gets another one.
  drives.Write('C', "REPORT~1.TXT", "LITERAL");
  EXPECT_EQ(FirstLine(dos, "REPORT~1.TXT"), "ONE");
  EXPECT_EQ(Aliases(dos)["REPORT~2.TXT"], "REPORT~1.TXT");
  EXPECT_EQ(FirstLine(dos, "REPORT~2.TXT"), "LITERAL");
}

TEST(AliasMemory, AStaleNameOfADeletedFileIsNotFoundRatherThanItsNamesake) {
  TempDrives drives;
  drives.Write('C', "README.TXT", "UPPER");
  drives.Write('C', "readme.txt", "lower");
  Dos dos(drives.settings());
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"README.TXT", "README.TXT"}, {"README~1.TXT", "readme.txt"}}));
  dos.Kill("README.TXT");
  EXPECT_EQ(ErrorOf([&] { dos.Open("README.TXT", OpenMode::Input, 1); }), 53);
  EXPECT_EQ(ErrorOf([&] { dos.Kill("readme.txt"); }), 53);
  EXPECT_EQ(dos.FindNormalFile("README.TXT"), "");
  EXPECT_EQ(FirstLine(dos, "README~1.TXT"), "lower");
  EXPECT_TRUE(dos.SameFile("README~1.TXT", "C:\\README~1.TXT"));
  EXPECT_FALSE(dos.SameFile("README.TXT", "README~1.TXT"));
  // A new file of the plain name takes it; the old one keeps its alias.
  dos.Open("readme.txt", OpenMode::Output, 1);
  dos.Close(1);
  EXPECT_TRUE(drives.Exists('C', "README.TXT"));
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"README.TXT", "README.TXT"}, {"README~1.TXT", "readme.txt"}}));
}

// A process that lists nothing first (lumavex running a batch file) resolves a plain name to
// the file that held it, not to a newcomer that is the name itself.
TEST(AliasMemory, APlainNameNamesItsFirstHolderInEveryProcess) {
  TempDrives drives;
  drives.Write('C', "readme.txt", "USER'S");
  Aliases(Dos(drives.settings()));
  drives.Write('C', "README.TXT", "NEWCOMER");
  Dos other(drives.settings());
  EXPECT_EQ(FirstLine(other, "README.TXT"), "USER'S");
  EXPECT_EQ(FirstLine(other, "README~1.TXT"), "NEWCOMER");
  Dos third(drives.settings());
  EXPECT_EQ(FirstLine(third, "C:\\README.TXT"), "USER'S");
}

TEST(AliasMemory, EverySpellingOfAFolderSharesOneMemory) {
  TempDrives drives({'C', 'D'});
  drives.MakeFolder('C', "Project Files");
  drives.Write('C', "Project Files/long name one.txt", "1");
  fs::remove(drives.folder('D'));
  fs::create_directory_symlink(drives.Path('C', "Project Files"), drives.folder('D'));
  Dos first(drives.settings());
  EXPECT_EQ(Aliases(first, "C:\\PROJEC~1"), (std::map<std::string, std::string>{{"LONGNA~1.TXT", "long name one.txt"}}));
  drives.Write('C', "Project Files/long name a.txt", "A");
  Dos second(drives.settings());
  EXPECT_EQ(Aliases(second, "D:\\"), (std::map<std::string, std::string>{{"LONGNA~1.TXT", "long name one.txt"},
                                                                         {"LONGNA~2.TXT", "long name a.txt"}}));
  EXPECT_EQ(FirstLine(first, "C:\\projec~1\\LONGNA~2.TXT"), "A");
}

// Two processes, each with its own Dos, add files to one folder and list it in turns that
// overlap: every host name is seen with one alias, and every alias with one host name.
TEST(AliasMemory, TwoProcessesSeeTheSameAliasesAtEveryMoment) {
  TempDrives drives;
  drives.Write('C', "shared name.txt", "first");
  Aliases(Dos(drives.settings()));
  const std::string seenByChild = drives.outside() + "/child";
  const auto work = [&](const std::string& who, std::multimap<std::string, std::string>* seen) {
    Dos dos(drives.settings());
    for (int i = 0; i < 40; ++i) {
      drives.Write('C', "shared name " + who + std::to_string(i) + ".txt", who);
      for (const auto& [dosName, hostName] : Aliases(dos)) seen->emplace(hostName, dosName);
    }
  };
  const pid_t child = ::fork();
  if (child == 0) {
    std::multimap<std::string, std::string> seen;
    work("c", &seen);
    std::ofstream out(seenByChild);
    for (const auto& [host, dos] : seen) out << host << '\n' << dos << '\n';
    ::_exit(out ? 0 : 1);
  }
  std::multimap<std::string, std::string> seen;
  work("p", &seen);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(seenByChild);
  for (std::string host, dos; std::getline(in, host) && std::getline(in, dos);) seen.emplace(host, dos);

  std::map<std::string, std::string> aliasOf;
  std::map<std::string, std::string> hostOf;
  for (const auto& [host, dos] : seen) {
    EXPECT_EQ(aliasOf.try_emplace(host, dos).first->second, dos) << host;
    EXPECT_EQ(hostOf.try_emplace(dos, host).first->second, host) << dos;
  }
  EXPECT_EQ(aliasOf.size(), 81u);
  EXPECT_EQ(aliasOf["shared name.txt"], "SHARED~1.TXT");
}

// A folder missing for a moment (an unmounted drive, a folder renamed and renamed back)
// keeps its memory through every other folder's writes; memories not read for a long time go,
// and beyond the most the state folder keeps, the least recently read; so does what a writer
// killed while writing left.
TEST(AliasMemory, MemoriesGoByAgeAndCountNeverByAbsence) {
  TempDrives drives;
  drives.MakeFolder('C', "old");
  drives.Write('C', "old/a long name.txt", "x");
  const std::string state = drives.stateFolder();
  Aliases(Dos(drives.settings()), "C:\\OLD");
  const std::size_t before = MemoryFiles(state);
  fs::rename(drives.Path('C', "old"), drives.outside() + "/old");
  drives.Write('C', "one long name.txt", "x");
  const std::string halfWritten = state + "/aliases/.new-999999";
  TempDrives::WriteHostFile(halfWritten, "LUMAVEX-ALIASES 2");
  Aliases(Dos(drives.settings()));
  EXPECT_FALSE(fs::exists(halfWritten));
  EXPECT_EQ(MemoryFiles(state), before);
  TempDrives::WriteHostFile(drives.outside() + "/old/a long name b.txt", "b");  // would take ~1 by itself
  fs::rename(drives.outside() + "/old", drives.Path('C', "old"));
  EXPECT_EQ(Aliases(Dos(drives.settings()), "C:\\OLD"),
            (std::map<std::string, std::string>{{"ALONGN~1.TXT", "a long name.txt"}, {"ALONGN~2.TXT", "a long name b.txt"}}));

  // Every memory but the one of C:\ left unread for well over a year, and many more of
  // folders read a few days ago than the state folder keeps.
  for (const auto& entry : fs::directory_iterator(state + "/aliases")) {
    if (entry.path().filename().string().front() == '.') continue;
    if (TempDrives::ReadHostFile(entry.path().string()).find("one long name.txt") != std::string::npos) continue;
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 500));
  }
  const std::size_t kept = 10'000;
  for (std::size_t i = 0; i < kept; ++i) {
    const fs::path other = state + "/aliases/" + std::to_string(i) + "-437";
    TempDrives::WriteHostFile(other.string(), "");
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(72) - std::chrono::minutes(i));
  }
  drives.Write('C', "two long name.txt", "x");
  Aliases(Dos(drives.settings()));
  EXPECT_EQ(MemoryFiles(state), kept);
  EXPECT_TRUE(fs::exists(state + "/aliases/0-437"));  // the most recently read stay
  EXPECT_FALSE(fs::exists(state + "/aliases/" + std::to_string(kept - 1) + "-437"));
  EXPECT_EQ(Aliases(Dos(drives.settings())).at("ONELON~1.TXT"), "one long name.txt");
}

TEST(AliasMemory, AStateFolderThatCannotBeWrittenLeavesTheFolderAliasesOnly) {
  TempDrives drives;
  TempDrives::WriteHostFile(drives.outside() + "/file", "not a folder");
  platform::DosSettings settings = drives.settings();
  settings.stateFolder = drives.outside() + "/file/state";
  drives.Write('C', "report number one.txt", "ONE");
  drives.Write('C', "report number two.txt", "TWO");
  Dos dos(settings);
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"REPORT~1.TXT", "report number one.txt"},
                                                              {"REPORT~2.TXT", "report number two.txt"}}));
  EXPECT_EQ(FirstLine(dos, "REPORT~2.TXT"), "TWO");
  dos.Rename("REPORT~2.TXT", "TWO.TXT");
  EXPECT_TRUE(drives.Exists('C', "TWO.TXT"));
  EXPECT_EQ(TempDrives::ReadHostFile(drives.outside() + "/file"), "not a folder");
  // Nor does the process remember in its stead.
  drives.Write('C', "report number a.txt", "A");
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"REPORT~1.TXT", "report number a.txt"},
                                                              {"REPORT~2.TXT", "report number one.txt"},
                                                              {"TWO.TXT", "TWO.TXT"}}));
}

// A memory that cannot be written whole (the disk full, here a file size limit) is not
// written at all: the one before it stays as it was and no part of the new one is left. The
// listing itself is the same, and so is the next one after the disk has room again.
TEST(AliasMemory, AMemoryThatCannotBeWrittenWholeLeavesTheOneBefore) {
  TempDrives drives;
  for (const char* name : {"report number one.txt", "report number two.txt", "report number three.txt"}) {
    drives.Write('C', name, name);
  }
  Aliases(Dos(drives.settings()));
  ASSERT_EQ(MemoryFiles(drives.stateFolder()), 1u);
  const fs::path memory = [&] {
    for (const auto& entry : fs::directory_iterator(drives.stateFolder() + "/aliases")) {
      if (entry.path().filename().string().front() != '.') return entry.path();
    }
    return fs::path();
  }();
  const std::string before = TempDrives::ReadHostFile(memory.string());
  drives.Write('C', "report number a.txt", "A");
  const std::map<std::string, std::string> expected = {{"REPORT~1.TXT", "report number one.txt"},
                                                       {"REPORT~2.TXT", "report number three.txt"},
                                                       {"REPORT~3.TXT", "report number two.txt"},
                                                       {"REPORT~4.TXT", "report number a.txt"}};
  const auto child = [&] {
    ::signal(SIGXFSZ, SIG_DFL);  // as a fresh process has it: the layer catches it itself
    const rlimit low{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &low);
    Dos limited(drives.settings());
    std::_Exit(Aliases(limited) == expected ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(TempDrives::ReadHostFile(memory.string()), before);
  for (const auto& entry : fs::directory_iterator(drives.stateFolder() + "/aliases")) {
    EXPECT_TRUE(entry.path() == memory || entry.path().filename() == ".lock") << entry.path();
  }
  EXPECT_EQ(Aliases(Dos(drives.settings())), expected);
  EXPECT_NE(TempDrives::ReadHostFile(memory.string()), before);
}

// A memory cut short after its first pairs, or holding a DOS name that is no 8.3 name, is as
// unreadable as any other: a name is opened as the listing shows it, not as the damaged
// memory said.
TEST(AliasMemory, AMemoryCutShortOrOutOfFormGivesNoneOfItsNames) {
  const std::vector<std::function<void(const fs::path&)>> damages = {
      [](const fs::path& memory) { fs::resize_file(memory, fs::file_size(memory) - 1); },
      [](const fs::path& memory) {
        std::string bytes = TempDrives::ReadHostFile(memory.string());
        const std::string alias("REPORT~2.TXT\0", 13);
        const std::size_t at = bytes.find(alias);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, alias.size(), std::string("REPORT~2.TEXT\0", 14));
        TempDrives::WriteHostFile(memory.string(), bytes);
      },
  };
  for (std::size_t d = 0; d < damages.size(); ++d) {
    TempDrives drives;
    drives.Write('C', "report number one.txt", "ONE");
    drives.Write('C', "report number two.txt", "TWO");
    Aliases(Dos(drives.settings()));
    ASSERT_EQ(MemoryFiles(drives.stateFolder()), 1u);
    for (const auto& entry : fs::directory_iterator(drives.stateFolder() + "/aliases")) {
      if (entry.path().filename().string().front() != '.') damages[d](entry.path());
    }
    drives.Write('C', "report number a.txt", "A");
    Dos dos(drives.settings());
    EXPECT_EQ(FirstLine(dos, "REPORT~1.TXT"), "A") << "damage " << d;
    EXPECT_EQ(Aliases(dos)["REPORT~1.TXT"], "report number a.txt") << "damage " << d;
  }
}

TEST(AliasMemory, TypedCodePage437NamesRoundTripToTheirHostNames) {
  TempDrives drives;
  drives.Write('C', "old.txt", "x");
  drives.Write('C', "caf\xC3\xA9.txt", "cafe");
  Dos dos(drives.settings());
  EXPECT_EQ(FirstLine(dos, "CAF\x82.TXT"), "cafe");  // typed small, listed capital: one name
  dos.Rename("OLD.TXT", "\x81" "ber.txt");
  EXPECT_TRUE(drives.Exists('C', "\xC3\x9C" "BER.TXT"));
  EXPECT_EQ(Aliases(dos), (std::map<std::string, std::string>{{"CAF\x90.TXT", "caf\xC3\xA9.txt"},
                                                              {"\x9A" "BER.TXT", "\xC3\x9C" "BER.TXT"}}));
}

platform::DosSettings UnderCodePage(platform::DosSettings settings, int number) {
  settings.codePage = *platform::CodePage::OfNumber(number);
  return settings;
}

// Typed names are bytes of the code page: typed in small letters they reach the file, and a
// new name becomes its characters in UTF-8, upper case.
TEST(AliasMemory, TypedNamesOfTheCodePageRoundTripToTheirHostNames) {
  TempDrives drives;
  drives.Write('C', "old.txt", "x");
  drives.Write('C', "\u043F\u0440\u0438\u0432\u0435\u0442.txt", "hello");  // Russian, small
  Dos dos(UnderCodePage(drives.settings(), 866));
  EXPECT_EQ(FirstLine(dos, "\xAF\xE0\xA8\xA2\xA5\xE2.txt"), "hello");
  dos.Rename("OLD.TXT", "\xAC\xA8\xE0.txt");  // small "peace" in 866
  EXPECT_TRUE(drives.Exists('C', "\u041C\u0418\u0420.TXT"));
  EXPECT_EQ(Aliases(dos),
            (std::map<std::string, std::string>{{"\x8F\x90\x88\x82\x85\x92.TXT", "\u043F\u0440\u0438\u0432\u0435\u0442.txt"},
                                                {"\x8C\x88\x90.TXT", "\u041C\u0418\u0420.TXT"}}));
}

// UCase$ upper-cases as names are upper-cased: 866's a and ya, 437's a acute and the
// intersection sign in the same bytes.
TEST(AliasMemory, UCaseTakesTheCodePagesUpperCase) {
  TempDrives drives;
  EXPECT_EQ(Dos(UnderCodePage(drives.settings(), 866)).UCase("\xA0\xEFz"), "\x80\x9FZ");
  EXPECT_EQ(Dos(drives.settings()).UCase("\xA0\xEFz"), "A\xEFZ");
}

// Each code page keeps its own memory: a run under 866 starts its memory from 437's and
// leaves that one as it is, whose aliases are all there when the program runs under 437
// again. The Russian name, which 437 could only alias, takes its own name under 866.
TEST(AliasMemory, EachCodePageRemembersItsOwnNames) {
  TempDrives drives;
  const std::string russian = "\u043F\u0440\u0438\u0432\u0435\u0442.txt";
  drives.Write('C', russian, "R");
  drives.Write('C', "report number one.txt", "ONE");
  const std::map<std::string, std::string> under437 = {{"______~1.TXT", russian},
                                                       {"REPORT~1.TXT", "report number one.txt"}};
  EXPECT_EQ(Aliases(Dos(drives.settings())), under437);
  const fs::path aliases = drives.stateFolder() + "/aliases";
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::directory_iterator(aliases)) {
    if (entry.path().filename().string().front() == '.') continue;  // the lock
    std::ifstream in(entry.path(), std::ios::binary);
    before[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before.begin()->first.ends_with("-437"));

  drives.Write('C', "report number two.txt", "TWO");
  EXPECT_EQ(Aliases(Dos(UnderCodePage(drives.settings(), 866))),
            (std::map<std::string, std::string>{{"\x8F\x90\x88\x82\x85\x92.TXT", russian},
                                                {"REPORT~1.TXT", "report number one.txt"},
                                                {"REPORT~2.TXT", "report number two.txt"}}));
  std::ifstream in(aliases / before.begin()->first, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before.begin()->second);
  EXPECT_EQ(MemoryFiles(drives.stateFolder()), 2u);

  fs::remove(drives.folder('C') + "/report number two.txt");
  EXPECT_EQ(Aliases(Dos(drives.settings())), under437);
}

// A code page's first memory of a folder starts from the one written last under another:
// names spelled alike under both keep their holders, the contested plain name and the aliases
// of a newcomer that sorts first included.
TEST(AliasMemory, ANameSpelledAlikeUnderTwoCodePagesKeepsItsHolderAcrossASwitch) {
  TempDrives drives;
  drives.Write('C', "readme.txt", "USER'S");
  drives.Write('C', "report number one.txt", "ONE");
  drives.Write('C', "report number two.txt", "TWO");
  Aliases(Dos(drives.settings()));
  drives.Write('C', "README.TXT", "NEWCOMER");
  drives.Write('C', "report number a.txt", "A");
  const std::map<std::string, std::string> under437 = {{"README.TXT", "readme.txt"},
                                                       {"README~1.TXT", "README.TXT"},
                                                       {"REPORT~1.TXT", "report number one.txt"},
                                                       {"REPORT~2.TXT", "report number two.txt"},
                                                       {"REPORT~3.TXT", "report number a.txt"}};
  EXPECT_EQ(Aliases(Dos(drives.settings())), under437);
  EXPECT_EQ(Aliases(Dos(UnderCodePage(drives.settings(), 850))), under437);
  Dos under850(UnderCodePage(drives.settings(), 850));
  EXPECT_EQ(FirstLine(under850, "README.TXT"), "USER'S");

  // The memory written last is the one taken: 850's knows a newcomer 437's does not, which
  // keeps its name when one that sorts before it comes.
  fs::remove(drives.Path('C', "report number one.txt"));
  drives.Write('C', "report number b.txt", "B");
  EXPECT_EQ(Aliases(under850)["REPORT~1.TXT"], "report number b.txt");
  drives.Write('C', "report number 0.txt", "0");
  const std::map<std::string, std::string> under866 = {{"README.TXT", "readme.txt"},
                                                       {"README~1.TXT", "README.TXT"},
                                                       {"REPORT~1.TXT", "report number b.txt"},
                                                       {"REPORT~2.TXT", "report number two.txt"},
                                                       {"REPORT~3.TXT", "report number a.txt"},
                                                       {"REPORT~4.TXT", "report number 0.txt"}};
  EXPECT_EQ(Aliases(Dos(UnderCodePage(drives.settings(), 866))), under866);
}

}  // namespace
