// LUMAVEX_CODEPAGE through the real programs: a value that names no code page ends both
// executables with one line before the terminal is touched; under 866 the viewer shows the
// Russian sample as its writer saw it, and lumavex echoes batch lines through the code page.
#include <gtest/gtest.h>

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

class CodePageE2e : public ::testing::Test {
 protected:
  void Start(const std::string& binary, const std::vector<std::pair<std::string, std::string>>& env,
             std::vector<std::string> args = {}) {
    e2e::TerminalOptions options;
    options.cwd = folder.path().string();
    options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}};
    options.env.insert(options.env.end(), env.begin(), env.end());
    term = std::make_unique<VTermTerminal>(e2e::BinaryPath(binary), std::move(args), options);
  }

  testing_support::ScratchFolder folder{"lumavex-code-page-e2e"};
  std::unique_ptr<VTermTerminal> term;
};

TEST_F(CodePageE2e, AValueNamingNoCodePageIsRefusedBeforeTheTerminalIsTouched) {
  for (const std::string binary : {"kctwrx09", "lumavex"}) {
    for (const std::string value : {"862", "cp866", " 437"}) {
      SCOPED_TRACE(binary + " LUMAVEX_CODEPAGE=" + value);
      Start(binary, {{"LUMAVEX_CODEPAGE", value}});
      ASSERT_TRUE(term->WaitForExit());
      EXPECT_EQ(term->exitCode(), 1);
      EXPECT_EQ(term->output(), binary + ": LUMAVEX_CODEPAGE=\"" + value +
                                    "\" is no code page known here; known: 437, 737, 775, 850, 852, 855, 857, "
                                    "858, 860, 861, 863, 865, 866, 869\r\n");
      EXPECT_TRUE(term->canonicalEcho());
    }
  }
  // No batch file was written either.
  EXPECT_FALSE(fs::exists(folder.path() / "TEXT.BAT"));
}

// The sample as its writer saw it under code page 866.
const char* const kRussianLetter[] = {
    "╔══════════════════════════════════════╗",
    "║  Письмо другу, кодовая страница 866  ║",
    "╚══════════════════════════════════════╝",
    "",
    "Москва, 3 января 1992 г.",
    "",
    "Дорогой Серёжа!",
    "",
    "Дискету получил, спасибо. Программа работает отлично: файлы",
    "открываются сразу, а русские буквы видны как надо, если выбрать",
    "страницу 866. Вот таблица, которую ты просил:",
    "",
    "┌───────────┬───────┐",
    "│ Файл      │ Строк │",
    "├───────────┼───────┤",
    "│ ОТЧЁТ.TXT │   412 │",
    "│ ПЛАН.TXT  │    37 │",
    "└───────────┴───────┘",
    "",
    "Жду ответа. Твой Андрей.",
};

TEST_F(CodePageE2e, TheViewerShowsTheRussianSampleUnder866AndOtherLettersUnder437) {
  fs::copy_file(fs::path(LUMAVEX_SOURCE_DIR) / "samples" / "CP866.TXT", folder.path() / "CP866.TXT");
  for (const char* codePage : {"866", ""}) {
    SCOPED_TRACE(std::string("LUMAVEX_CODEPAGE=") + codePage);
    Start("kctwrx09", {{"LUMAVEX_CODEPAGE", codePage}});
    ASSERT_TRUE(term->WaitForText("CP866.TXT")) << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    term->Press(Key::Enter);
    ASSERT_TRUE(term->WaitForText("Top line: 1")) << term->ScreenText();
    ASSERT_TRUE(term->WaitForQuiet());
    for (std::size_t i = 0; i < std::size(kRussianLetter); ++i) {
      const int row = static_cast<int>(i) + 2;
      // The rows of frame pieces alone read the same under 437.
      const bool frame = i == 0 || i == 2 || i == 12 || i == 14 || i == 17;
      if (*codePage != '\0' || frame) {
        EXPECT_EQ(term->RowText(row), kRussianLetter[i]) << term->ScreenText();
      } else if (*kRussianLetter[i] != '\0') {
        EXPECT_NE(term->RowText(row), kRussianLetter[i]) << "437 has no Cyrillic";
      }
    }
    term.reset();
  }
}

TEST_F(CodePageE2e, LumavexEchoesBatchLinesThroughTheCodePage) {
  // "echo привет" in code page 866, run with echo on: the line, then what it prints.
  folder.Write("HELLO.BAT", "echo \xAF\xE0\xA8\xA2\xA5\xE2\r\n");
  Start("lumavex", {{"LUMAVEX_CODEPAGE", "866"}}, {"C:\\HELLO.BAT"});
  ASSERT_TRUE(term->WaitForExit());
  EXPECT_EQ(term->exitCode(), 0);
  EXPECT_EQ(term->output(), "\r\nC:\\>echo привет\r\nпривет\r\n");
}

}  // namespace
