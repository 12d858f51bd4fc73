// The real programs under a locale whose codeset is not UTF-8, made with localedef into a
// folder of the test's own (LOCPATH): the screen in the terminal's own bytes, its frames from
// the alternate character set, which every way out leaves again; typed characters read in that
// codeset; lumavex's echo in it. The emulator takes bytes then, not UTF-8.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using e2e::Key;
using e2e::VTermTerminal;

class LocaleCharsetE2e : public ::testing::Test {
 protected:
  // A locale made from the C library's sources (the locales package), or none.
  bool MakeLocale(const std::string& charmap, const std::string& source, const std::string& name) {
    const fs::path locales = folder.path() / "locales";
    fs::create_directories(locales);
    const std::string command = "localedef -f " + charmap + " -i " + source + " '" + (locales / name).string() +
                                "' >/dev/null 2>&1";
    locale = name;
    return std::system(command.c_str()) == 0;
  }

  void Start(const std::string& binary, const std::vector<std::pair<std::string, std::string>>& env,
             std::vector<std::string> args = {}) {
    e2e::TerminalOptions options;
    options.cwd = drive.string();
    options.utf8 = false;
    options.env = {{"LUMAVEX_DRIVE_C", drive.string()}, {"LUMAVEX_SOUND", "0"}, {"LUMAVEX_MOUSE", "0"},
                   {"LOCPATH", (folder.path() / "locales").string()}, {"LC_ALL", locale}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath(binary), std::move(args), options);
  }

  testing_support::ScratchFolder folder{"lumavex-locale-e2e"};
  const fs::path drive = folder.path() / "c";
  std::string locale;
  std::unique_ptr<VTermTerminal> term;

  void SetUp() override { fs::create_directories(drive); }
};

#define REQUIRE_LOCALE(charmap, source, name)                                                         \
  if (!MakeLocale(charmap, source, name))                                                             \
  GTEST_SKIP() << "localedef cannot make " name " here (the locales package holds what it reads)"

TEST_F(LocaleCharsetE2e, UnderLatin1TheScreenIsLatin1BytesAndLineDrawingAndLeavingEndsIt) {
  REQUIRE_LOCALE("ISO-8859-1", "en_US", "en_US.ISO-8859-1");
  fs::copy_file(fs::path(LUMAVEX_SOURCE_DIR) / "samples" / "CP850.TXT", drive / "CP850.TXT");
  Start("kctwrx09", {{"LUMAVEX_CODEPAGE", "850"}});
  ASSERT_TRUE(term->WaitForText("CP850.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  // The window's double frame as the single lines of xterm's alternate set; no UTF-8 anywhere.
  EXPECT_EQ(term->Cell(1, 1).ch, U'\u250C') << term->ScreenText();
  EXPECT_EQ(term->Cell(1, 2).ch, U'\u2500');
  EXPECT_NE(term->output().find("\x1b(0"), std::string::npos);
  EXPECT_EQ(term->output().find("\xE2\x95"), std::string::npos);

  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("Top line: 1")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  EXPECT_NE(term->output().find("Lettre \xE0 H\xE9l\xE8ne"), std::string::npos);
  // libvterm shows a Latin-1 byte as its low seven bits: "à" lands as "`", in its cell.
  EXPECT_NE(term->RowText(3).find("Lettre ` Hilhne"), std::string::npos) << term->ScreenText();

  term->Press(Key::Esc);
  ASSERT_TRUE(term->WaitForText("CP850.TXT"));
  term->Press(Key::Esc);
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 0);
  const std::string& out = term->output();
  EXPECT_GT(out.rfind("\x1b(B"), out.rfind("\x1b(0")) << "the alternate set left entered";
  EXPECT_TRUE(term->canonicalEcho());
}

TEST_F(LocaleCharsetE2e, UnderKoi8rARenameTypedInCyrillicGivesTheCyrillicDosName) {
  REQUIRE_LOCALE("KOI8-R", "ru_RU", "ru_RU.KOI8-R");
  testing_support::WriteFile(drive / "note.txt", "NOTE\r\n");
  Start("kctwrx09", {{"LUMAVEX_CODEPAGE", "866"}});
  ASSERT_TRUE(term->WaitForText("NOTE.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("Top line: 1")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  term->Press(Key::F1);
  ASSERT_TRUE(term->WaitForRowText(21, "Close Menu")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  for (int i = 0; i < 5; ++i) term->Press(Key::Down);
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("Enter new filename.extension.")) << term->ScreenText();
  term->Send("\xD6\xD5\xCB.txt\r");  // "жук" in KOI8-R
  const bool renamed = term->WaitUntil([this] { return fs::exists(drive / "ЖУК.TXT"); });
  std::string names;
  for (const auto& entry : fs::directory_iterator(drive)) names += entry.path().filename().string() + " ";
  ASSERT_TRUE(renamed) << names << term->ScreenText();
  EXPECT_FALSE(fs::exists(drive / "note.txt"));
}

TEST_F(LocaleCharsetE2e, LumavexEchoesInTheTerminalsCodeset) {
  REQUIRE_LOCALE("ISO-8859-1", "en_US", "en_US.ISO-8859-1");
  // "echo à ╔" in code page 850: Latin-1 has the letter, not the frame piece.
  testing_support::WriteFile(drive / "HELLO.BAT", "echo \x85 \xC9\r\n");
  Start("lumavex", {{"LUMAVEX_CODEPAGE", "850"}}, {"C:\\HELLO.BAT"});
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 0);
  EXPECT_EQ(term->output(), "\r\nC:\\>echo \xE0 ?\r\n\xE0 ?\r\n");
}

// A program killed with the alternate set entered leaves it so: lumavex's reset leaves it.
TEST_F(LocaleCharsetE2e, LumavexsResetAfterAKilledProgramLeavesTheAlternateSet) {
  REQUIRE_LOCALE("ISO-8859-1", "en_US", "en_US.ISO-8859-1");
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += std::string(80, '\xC4') + "\r\n";
  testing_support::WriteFile(drive / "BOX.TXT", lines);  // a page of line pieces, written last
  Start("lumavex", {});
  ASSERT_TRUE(term->WaitForText("BOX.TXT")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  term->Press(Key::Enter);
  ASSERT_TRUE(term->WaitForText("Top line: 1")) << term->ScreenText();
  ASSERT_TRUE(term->WaitForQuiet());
  const std::string& out = term->output();
  ASSERT_GT(out.rfind("\x1b(0"), out.rfind("\x1b(B") + 1) << "the frame ends with the alternate set entered";
  const std::vector<pid_t> program = VTermTerminal::ChildrenOf(term->pid());
  ASSERT_EQ(program.size(), 1u);
  kill(program.front(), SIGKILL);
  ASSERT_TRUE(term->WaitForExit()) << term->ScreenText();
  EXPECT_GT(out.rfind("\x1b(B"), out.rfind("\x1b(0"));
}

}  // namespace
