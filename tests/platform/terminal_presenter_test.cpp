// The terminal console on a pseudo-terminal in this process, to see exactly what a frame
// writes to the terminal.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/base/screen.h"
#include "platform/terminal/terminal_console.h"

namespace {

using platform::PointerCell;
using platform::TerminalConsole;
using platform::TextScreen;

class TerminalPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { Open("xterm-256color"); }
  void TearDown() override { Close(); }
  void Open(const char* term) {
    setenv("TERM", term, 1);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    console_ = std::make_unique<TerminalConsole>(slave_, slave_);
    Written();
  }
  void Close() {
    console_.reset();
    close(master_);
    close(slave_);
  }
  // What reached the terminal since the last call.
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }
  std::string Present(const TextScreen& screen, std::optional<PointerCell> pointer = std::nullopt) {
    console_->Present(screen, pointer);
    return Written();
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalPresenterTest, OnlyChangesReachTheTerminal) {
  TextScreen screen;
  screen.Color(14, 1);
  screen.Print("Hello", false);
  EXPECT_NE(Present(screen).find("Hello"), std::string::npos);
  EXPECT_EQ(Present(screen), "");

  screen.Locate(10, 40);
  screen.Print("\xDB", false);
  const std::string change = Present(screen);
  EXPECT_NE(change.find("█"), std::string::npos);
  EXPECT_LT(change.size(), 100u) << change;  // a move, the colours, one glyph
  EXPECT_EQ(change.find("Hello"), std::string::npos);

  // The hidden cursor's moves write nothing; the visible one's do.
  screen.Locate(20, 1);
  EXPECT_EQ(Present(screen), "");
  screen.Locate(20, 5, 1);
  EXPECT_NE(Present(screen), "");
  EXPECT_EQ(Present(screen), "");
}

TEST_F(TerminalPresenterTest, PointerIsAnOverlay) {
  TextScreen screen;
  screen.Color(1, 7);
  screen.Print("AB", false);
  Present(screen);
  // The pointer over B: 1 on 7 drawn as 6 on 0 (130 on 16), the screen itself untouched.
  const std::string over = Present(screen, PointerCell{1, 2});
  EXPECT_NE(over.find("38;5;130m"), std::string::npos) << over;
  EXPECT_EQ(screen.ScreenRead(1, 2, 1), platform::MakeAttr(1, 7));
  EXPECT_EQ(Present(screen, PointerCell{1, 2}), "");
  const std::string away = Present(screen);
  EXPECT_NE(away.find('B'), std::string::npos) << away;
}

TEST_F(TerminalPresenterTest, FileBytesNeverReachTheTerminalRaw) {
  TextScreen screen;
  // ESC and other control codes that the print operation shows as glyphs.
  screen.Print("\x1b[31m\x1b]0;title\x1b\\\x05\x7f\x9b", false);
  const std::string bytes = Present(screen);
  EXPECT_EQ(bytes.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b]0;"), std::string::npos);
  EXPECT_EQ(bytes.find('\x05'), std::string::npos);
  EXPECT_EQ(bytes.find('\x7f'), std::string::npos);
  EXPECT_EQ(bytes.find('\x9b'), std::string::npos);
  EXPECT_NE(bytes.find("←[31m"), std::string::npos);  // 27 drawn as its arrow
  EXPECT_NE(bytes.find("⌂"), std::string::npos);
  EXPECT_NE(bytes.find("¢"), std::string::npos);  // 9B
}

TEST_F(TerminalPresenterTest, EveryAttributeKeepsItsColoursOnAnEightColourTerminal) {
  Close();
  Open("xterm");  // 8 colours, 64 pairs for 256 attributes
  TextScreen screen;
  for (int attr = 0; attr < 256; ++attr) {
    if (attr == 0xE4) continue;
    screen.Locate(1 + attr / 80, 1 + attr % 80);
    screen.Color(attr & 15, attr >> 4);
    screen.Print("x", false);
  }
  Present(screen);
  // Red on yellow, the last attribute to come: red (ANSI 1) on brown's ANSI 3.
  screen.Locate(10, 1);
  screen.Color(4, 14);
  screen.Print("y", false);
  const std::string bytes = Present(screen);
  EXPECT_NE(bytes.find("31;43m"), std::string::npos) << bytes;
}

}  // namespace
