// Names that stay with their files in the real program while other programs work on the
// folders: a plain name stays with the file that held it when another program saves a file
// that is that name itself, at once and at every later start; and a folder's names follow the
// folder, through a moment of absence, a rename, and a new folder made at its old path; a host
// file named like a DOS device is listed under an alias that opens it. Each test has its own
// state folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using testing_support::WriteFile;

const std::string kOne = "report number one.txt";
const std::string kTwo = "report number two.txt";
const std::string kNew = "report number a.txt";  // sorts first: by itself it would take ~1

class NameHolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(drive_);
  }

  void Start(const fs::path& where) {
    term_.reset();
    e2e::TerminalOptions options;
    options.cwd = where.string();
    options.env = {{"LUMAVEX_DRIVE_C", drive_.string()}, {"LUMAVEX_SOUND", "0"},  {"LUMAVEX_MOUSE", "0"},
                   {"XDG_DATA_HOME", root_.string()},    {"LUMAVEX_STATE", (root_ / "state").string()}};
    term_ = std::make_unique<e2e::VTermTerminal>(e2e::BinaryPath("kctwrx09"), std::vector<std::string>{}, options);
  }

  // The list, once it shows `name`.
  void ListShows(const std::string& name) {
    ASSERT_TRUE(t().WaitForText(name)) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
  }

  // Enter on the highlighted entry of the list shows `dosName` holding `text`; Esc goes back.
  void OpenShows(const std::string& dosName, const std::string& text) {
    t().Press(Key::Enter);
    ASSERT_TRUE(t().WaitForText(text)) << t().ScreenText();
    EXPECT_EQ(t().RowText(1).substr(t().RowText(1).find_first_not_of(' ')), dosName);
    ASSERT_TRUE(t().WaitForQuiet());
    t().Press(Key::Esc);
    ASSERT_TRUE(t().WaitUntil([&] { return t().ScreenText().find(text) == std::string::npos; })) << t().ScreenText();
    ASSERT_TRUE(t().WaitForQuiet());
  }

  void Quit() {
    t().Press(Key::Esc);
    ASSERT_TRUE(t().WaitForExit()) << t().ScreenText();
  }

  // A folder of two long names, listed by one run of the program.
  void ListedOnce(const fs::path& folder) {
    fs::create_directories(folder);
    WriteFile(folder / kOne, "ONE\r\n");
    WriteFile(folder / kTwo, "TWO\r\n");
    Start(folder);
    ListShows("REPORT~2.TXT");
    Quit();
  }

  e2e::VTermTerminal& t() { return *term_; }

  // In this order, so that the program has ended before its folder goes.
  testing_support::ScratchFolder folder_{"lumavex-holders-e2e"};
  const fs::path root_ = folder_.path();
  const fs::path drive_ = root_ / "c";
  std::unique_ptr<e2e::VTermTerminal> term_;
};

struct Holder {
  const char* test;      // the test's name
  const char* holder;    // the user's file
  const char* newcomer;  // another program's, literally the holder's DOS name
  const char* dosName;   // as the screen shows it
  const char* alias;     // the newcomer's
};

void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.holder; }

class FirstHolder : public NameHolders, public ::testing::WithParamInterface<Holder> {};

TEST_P(FirstHolder, KeepsItsNameWhenAnotherProgramSavesAFileOfThatName) {
  const Holder& h = GetParam();
  WriteFile(drive_ / h.holder, "USER'S TEXT\r\n");
  Start(drive_);
  ListShows(h.dosName);
  WriteFile(drive_ / h.newcomer, "NEWCOMER\r\n");
  OpenShows(h.dosName, "USER'S TEXT");  // the name on screen still opens the user's file
  Quit();
  // At the next start the newcomer has an alias and the user's file its name.
  Start(drive_);
  ListShows(h.alias);
  EXPECT_NE(t().ScreenText().find(h.dosName), std::string::npos) << t().ScreenText();
  OpenShows(h.dosName, "USER'S TEXT");
  t().Press(Key::Down);
  OpenShows(h.alias, "NEWCOMER");
  Quit();
}

INSTANTIATE_TEST_SUITE_P(PlainAndAccented, FirstHolder,
                         ::testing::Values(Holder{"Plain", "readme.txt", "README.TXT", "README.TXT", "README~1.TXT"},
                                           Holder{"Accented", "caf\xC3\xA9.txt", "CAF\xC3\x89.TXT", "CAF\xC3\x89.TXT",
                                                  "CAF\xC3\x89~1.TXT"}),
                         [](const ::testing::TestParamInfo<Holder>& param) { return std::string(param.param.test); });

// The folder is away while another folder's names are written (an unmounted drive, a folder
// renamed for a moment); back, with a newcomer, its names are where they were.
TEST_F(NameHolders, AFolderAwayForAMomentKeepsItsNames) {
  const fs::path docs = drive_ / "docs";
  ListedOnce(docs);
  fs::rename(docs, root_ / "away");
  WriteFile(drive_ / "a long name.txt", "LONG\r\n");
  Start(drive_);
  ListShows("ALONGN~1.TXT");
  Quit();
  fs::rename(root_ / "away", docs);
  WriteFile(docs / kNew, "A\r\n");
  Start(docs);
  ListShows("REPORT~3.TXT");
  OpenShows("REPORT~1.TXT", "ONE");
  Quit();
}

// A renamed folder keeps its names; a new folder made at its old path gets its own.
TEST_F(NameHolders, ARenamedFolderKeepsItsNamesAndANewOneAtItsPathStartsAfresh) {
  const fs::path docs = drive_ / "docs";
  ListedOnce(docs);
  const fs::path papers = drive_ / "papers";
  fs::rename(docs, papers);
  WriteFile(papers / kNew, "A\r\n");
  fs::create_directories(docs);
  WriteFile(docs / kNew, "NEW A\r\n");
  WriteFile(docs / kOne, "NEW ONE\r\n");
  Start(papers);
  ListShows("REPORT~3.TXT");
  OpenShows("REPORT~1.TXT", "ONE");
  Quit();
  Start(docs);
  ListShows("REPORT~2.TXT");
  OpenShows("REPORT~1.TXT", "NEW A");
  Quit();
}

// Under its own name the program would reach the device, not the file.
TEST_F(NameHolders, AFileNamedLikeADeviceIsListedUnderAnAliasThatOpensIt) {
  WriteFile(drive_ / "con.txt", "CONSOLE NOTES\r\n");
  WriteFile(drive_ / "lpt1", "PRINTER NOTES\r\n");
  Start(drive_);
  ListShows("LPT1~1");
  OpenShows("CON~1.TXT", "CONSOLE NOTES");
  t().Press(Key::Down);
  OpenShows("LPT1~1", "PRINTER NOTES");
  Quit();
}

}  // namespace
