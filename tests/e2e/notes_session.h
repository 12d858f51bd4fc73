// The program over a drive C of its own, for the tests that work on a viewed file: C:\NOTES.TXT
// and the folder C:\SUB in a temporary folder that also takes the printer's file (lpt1.prn)
// and the program's data folder. A test changes the drive as it needs, then starts the
// program with the viewer open on NOTES.TXT.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

namespace e2e {

class NotesSession : public ::testing::Test {
 protected:
  static inline const std::string kFile = "NOTES.TXT";
  static inline const std::string kBytes = "first line of the notes\r\nsecond line\r\n";

  explicit NotesSession(const std::string& folderPrefix) : folder_(folderPrefix) {}

  void SetUp() override {
    std::filesystem::create_directories(drive_ / "SUB");
    testing_support::WriteFile(drive_ / kFile, kBytes);
  }

  // Starts kctwrx09 on C:\ and opens the viewer on NOTES.TXT with Enter; `env` is added to
  // the program's settings, and a `launcher` (a program and its arguments) starts it.
  void StartViewer(bool withMouse, const std::vector<std::pair<std::string, std::string>>& env = {},
                   std::vector<std::string> launcher = {}) {
    TerminalOptions options;
    options.cwd = drive_.string();
    options.env = {{"LUMAVEX_DRIVE_C", drive_.string()},
                   {"LUMAVEX_LPT1", (root_ / "lpt1.prn").string()},
                   {"LUMAVEX_SOUND", "0"},
                   {"XDG_DATA_HOME", root_.string()}};
    if (!withMouse) options.env.emplace_back("LUMAVEX_MOUSE", "0");
    for (const auto& setting : env) {
      std::erase_if(options.env, [&](const auto& given) { return given.first == setting.first; });
      options.env.push_back(setting);
    }
    launcher.push_back(BinaryPath("kctwrx09"));
    const std::string program = launcher.front();
    launcher.erase(launcher.begin());
    term_ = std::make_unique<VTermTerminal>(program, launcher, options);
    ASSERT_TRUE(term_->WaitForText(kFile)) << term_->ScreenText();
    term_->Press(Key::Enter);
    ASSERT_TRUE(term_->WaitForText("first line of the notes")) << term_->ScreenText();
  }

  // The menu has closed and the viewer's page is drawn again over the box.
  bool PageBack() {
    return term_->WaitUntil([this] {
      return term_->RowText(21).find("Close Menu") == std::string::npos &&
             term_->ScreenText().find("first line of the notes") != std::string::npos;
    });
  }

  VTermTerminal& t() { return *term_; }

  // In this order, so that the program has ended before its folder goes.
  testing_support::ScratchFolder folder_;
  const std::filesystem::path root_ = folder_.path();
  const std::filesystem::path drive_ = root_ / "c";
  std::unique_ptr<VTermTerminal> term_;
};

}  // namespace e2e
