// The terminal console in a real terminal: screen_demo under libvterm.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "e2e/vterm_terminal.h"
#include "platform/base/vga_colours.h"
#include "support/scratch_folder.h"

namespace {

using e2e::Key;
using e2e::MouseAction;
using e2e::VTermTerminal;
using platform::Nearest256;
using platform::VgaRgb;

using namespace std::chrono_literals;

// Drives screen_demo through a terminal emulator and compares what arrives there, cells, colours,
// cursor, terminal modes and exit status, with what the demo is known to draw. The demo paints a
// fixed page down to row 12, then reports keys on row 14, mouse events on row 15 and failed Exec
// calls on row 16. A test therefore waits for one of those rows before it checks anything that
// depends on input sent earlier. The reports are numbered from 1 in each run, so the order of
// sends within a test matters, and a number also proves that nothing extra arrived.
constexpr const char* kSizeRequest = "Please make this terminal at least 80 columns wide";

e2e::TerminalOptions WithEnv(std::string name, std::string value) {
  e2e::TerminalOptions options;
  options.env.emplace_back(std::move(name), std::move(value));
  return options;
}

e2e::TerminalOptions Sized(int rows, int cols) {
  e2e::TerminalOptions options;
  options.rows = rows;
  options.cols = cols;
  return options;
}

struct Demo : VTermTerminal {
  explicit Demo(e2e::TerminalOptions options = {})
      : VTermTerminal(e2e::BinaryPath("screen_demo"), {}, std::move(options)) {}
  // Returns void because ASSERT_TRUE leaves its function with a plain return. The prompt is part
  // of the demo's first page, so seeing it means the program is up and drawing.
  void Ready() { ASSERT_TRUE(WaitForText("Press a key:")) << ScreenText(); }
};

// Call it once the program has ended: while it runs, these modes are expected to be the other way
// round, as the failed Exec test checks.
void ExpectRestored(Demo& demo) {
  EXPECT_TRUE(demo.canonicalEcho());
  EXPECT_FALSE(demo.mouseReporting());
  EXPECT_TRUE(demo.cursorVisible());
  EXPECT_FALSE(demo.altScreen());
  EXPECT_FALSE(demo.keypadTransmit());
}

TEST(Presenter, BoxDrawingAndControlGlyphsArriveAsUnicode) {
  Demo demo;
  demo.Ready();
  EXPECT_EQ(demo.RowText(3), "╔══════════════════╗");
  EXPECT_EQ(demo.RowText(4), "║┌────────────────┐║");
  // Shades, blocks, a square, two faces, the house of 127, and 255 drawn as a blank.
  EXPECT_EQ(demo.RowText(5), "║│ ░▒▓█▄▌▐▀■ ☺☻⌂ │║");
  EXPECT_EQ(demo.Cell(5, 17).ch, U' ');
  EXPECT_EQ(demo.RowText(7), "╚══════════════════╝");
  // Nothing but cells reached the terminal: no byte of the screen was sent raw.
  EXPECT_EQ(demo.output().find('\x7f'), std::string::npos);
  EXPECT_EQ(demo.output().find('\x01'), std::string::npos);
}

TEST(Presenter, SixteenColoursAsNearestEntriesOfThe256Cube) {
  Demo demo;
  demo.Ready();
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE("colour " + std::to_string(c));
    // Colour c sits at column 1 + 2c in both rows, so colour 9 is at column 19; row 10 swaps the
    // foreground and background of row 9.
    const e2e::ScreenCell asFg = demo.Cell(9, 1 + 2 * c);
    const e2e::ScreenCell asBg = demo.Cell(10, 1 + 2 * c);
    EXPECT_EQ(asFg.ch, static_cast<char32_t>("0123456789ABCDEF"[c]));
    EXPECT_EQ(asFg.fg.index, Nearest256(VgaRgb(c)));
    EXPECT_EQ(asFg.bg.index, Nearest256(VgaRgb(15 - c)));
    EXPECT_EQ(asBg.bg.index, Nearest256(VgaRgb(c)));
    EXPECT_EQ(asBg.fg.index, Nearest256(VgaRgb(15 - c)));
    // Row 10 has the bright foregrounds 15 to 8 for c from 0 to 7; here the palette entry alone
    // must carry the brightness, not the bold attribute.
    EXPECT_FALSE(asBg.bold);
  }
  EXPECT_TRUE(demo.cursorVisible());
  // The 12 characters of the prompt fill columns 1 to 12, and the demo then places the cursor at
  // column 14, one blank further on.
  EXPECT_EQ(demo.cursorRow(), 12);
  EXPECT_EQ(demo.cursorCol(), 14);
}

TEST(Presenter, EightColourTerminalShowsBrightForegroundsBoldAndBackgroundsByLowBits) {
  Demo demo(WithEnv("TERM", "xterm"));
  demo.Ready();
  // Colour 9, light blue: ANSI blue (4) bold as a foreground, plain blue as a background.
  const e2e::ScreenCell asFg = demo.Cell(9, 19);
  const e2e::ScreenCell asBg = demo.Cell(10, 19);
  // VGA counts blue as 1 and red as 4, ANSI the reverse. Colour 9 is 8 + 1: the 1 becomes ANSI 4,
  // and the 8 can only be shown as bold, which a background does not have.
  EXPECT_EQ(asFg.fg.index, 4);
  EXPECT_TRUE(asFg.bold);
  EXPECT_EQ(asFg.bg.index, 3);  // 15 - 9 = 6, brown, is ANSI yellow
  EXPECT_EQ(asBg.bg.index, 4);
}

// A direct-colour terminal description of our own, compiled for the test into `folder`:
// xterm-256color that takes 24-bit colours. Returns the terminfo folder, empty on failure.
std::string DirectColourTerminfo(const testing_support::ScratchFolder& folder) {
  const std::string dir = (folder.path() / "terminfo").string();
  const std::string source = (folder.path() / "lumavex-direct.src").string();
  std::FILE* file = std::fopen(source.c_str(), "w");
  if (file == nullptr) return {};
  // Values below 8 stay palette numbers and give codes 30 to 37 or 40 to 47. Larger ones are split
  // into channels: 0xAA5500 as a background gives 170, 85 and 0, sent as 48;2;170;85;0. The use=
  // entry comes last so that it fills in only what is not set above it.
  std::fputs(
      "lumavex-direct|xterm-256color with direct colour,\n"
      "\tRGB, colors#0x1000000, pairs#0x10000,\n"
      "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
      "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,\n"
      "\tuse=xterm-256color,\n",
      file);
  std::fclose(file);
  // Without -x, tic drops capabilities it does not know as standard, and RGB is one of them.
  const std::string command = "tic -x -o '" + dir + "' '" + source + "' 2>/dev/null";
  return std::system(command.c_str()) == 0 ? dir : std::string();
}

TEST(Presenter, DirectColourTerminalGetsExactVgaColours) {
  // Declared before the demo, so that the compiled description outlives the program that reads it.
  const testing_support::ScratchFolder folder("lumavex-terminfo");
  const std::string terminfo = DirectColourTerminfo(folder);
  ASSERT_FALSE(terminfo.empty()) << "tic could not compile the test terminal";
  e2e::TerminalOptions options = WithEnv("TERM", "lumavex-direct");
  options.env.emplace_back("TERMINFO", terminfo);
  Demo demo(options);
  demo.Ready();
  for (int c = 1; c < 16; ++c) {  // black is sent as 0x000100, which no palette index names
    SCOPED_TRACE("colour " + std::to_string(c));
    const platform::Rgb vga = VgaRgb(c);
    const std::uint32_t rgb = (std::uint32_t{vga.red} << 16) | (std::uint32_t{vga.green} << 8) | vga.blue;
    const e2e::ScreenCell asFg = demo.Cell(9, 1 + 2 * c);
    const e2e::ScreenCell asBg = demo.Cell(10, 1 + 2 * c);
    // -1 is a colour given by its channels instead of by a palette index.
    EXPECT_EQ(asFg.fg.index, -1);
    EXPECT_EQ(asFg.fg.rgb(), rgb);
    EXPECT_EQ(asBg.bg.rgb(), rgb);
  }
}

TEST(Presenter, SmallTerminalAsksForItsSizeAndRepaintsWhenItGrows) {
  Demo demo(Sized(20, 60));
  ASSERT_TRUE(demo.WaitForText(kSizeRequest)) << demo.ScreenText();
  // No key is sent: the resize alone must bring the page up.
  demo.Resize(25, 80);
  ASSERT_TRUE(demo.WaitForText("Press a key:")) << demo.ScreenText();
  EXPECT_EQ(demo.RowText(3), "╔══════════════════╗");
  EXPECT_EQ(demo.ScreenText().find(kSizeRequest), std::string::npos);

  // Shrinking keeps the program's state, and what is typed or clicked while the screen
  // cannot be seen never reaches the program; what comes after it does.
  demo.Resize(24, 80);
  ASSERT_TRUE(demo.WaitForText(kSizeRequest)) << demo.ScreenText();
  demo.Send("k");
  demo.Click(5, 5);
  // Gives the program time to read the key and the click while the screen is still too small;
  // otherwise they could be read after the resize and count as ordinary input.
  demo.WaitForQuiet();
  demo.Resize(30, 100);
  ASSERT_TRUE(demo.WaitForRowText(1, " Screen demo")) << demo.ScreenText();
  ASSERT_TRUE(demo.WaitForQuiet());
  EXPECT_EQ(demo.RowText(14), "") << demo.ScreenText();
  EXPECT_EQ(demo.RowText(15), "");
  EXPECT_EQ(demo.RowText(26), "");
  demo.Send("j");
  // Still number 1, and 6A is "j": had the earlier "k" got through, this would be key 2.
  ASSERT_TRUE(demo.WaitForRowText(14, "Key 1: 6A")) << demo.ScreenText();
}

TEST(Presenter, TheSizeRequestBreaksItsLinesBetweenWords) {
  Demo demo(Sized(20, 30));
  // The last line is awaited first, so the two above it are there to compare. Each of those is 28
  // characters long, and the next word would pass column 30.
  ASSERT_TRUE(demo.WaitForRowText(3, "rows high.")) << demo.ScreenText();
  EXPECT_EQ(demo.RowText(1), "Please make this terminal at");
  EXPECT_EQ(demo.RowText(2), "least 80 columns wide and 25");
}

TEST(Presenter, EscArrivesPromptlyAndMouseReportsNeverAsKeys) {
  Demo demo;
  demo.Ready();
  EXPECT_TRUE(demo.mouseReporting());

  const auto start = std::chrono::steady_clock::now();
  demo.Press(Key::Esc);
  ASSERT_TRUE(demo.WaitForRowText(14, "Key 1: 1B", 2s)) << demo.ScreenText();
  // Esc also begins longer sequences, so the console has to wait a little before it reports a lone
  // one; this bounds that wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);

  // A report split across two reads, with a pause longer than the lone-Esc wait.
  demo.Send("\x1b[<0;7");
  demo.WaitForQuiet(80ms);
  demo.Send(";5M");
  // The report gives the column before the row, so 7;5 is row 5, column 7.
  ASSERT_TRUE(demo.WaitForRowText(15, "Mouse 1: press 5,7")) << demo.ScreenText();
  demo.Mouse(MouseAction::Release, 9, 3);
  ASSERT_TRUE(demo.WaitForRowText(15, "Mouse 2: release 9,3")) << demo.ScreenText();
  demo.Press(Key::F1);
  // Key 2 directly after the Esc: no byte of the mouse reports was counted as a key.
  ASSERT_TRUE(demo.WaitForRowText(14, "Key 2: 00 3B")) << demo.ScreenText();

  // The pointer at (9,3) with the driver's default masks: colour 1 on 14 (attribute E1h)
  // AND 77h is 61h, XOR 77h 16h: brown on blue, the intensity of both cleared.
  const e2e::ScreenCell pointer = demo.Cell(9, 3);
  EXPECT_EQ(pointer.fg.index, Nearest256(VgaRgb(6)));
  EXPECT_EQ(pointer.bg.index, Nearest256(VgaRgb(1)));
}

TEST(Presenter, NoMouseReportingWhenTurnedOffOrOnTheLinuxConsole) {
  for (const auto& [name, value] : {std::pair{"LUMAVEX_MOUSE", "0"}, std::pair{"TERM", "linux"}}) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    Demo demo(WithEnv(name, value));
    demo.Ready();
    EXPECT_FALSE(demo.mouseReporting());
    EXPECT_EQ(demo.RowText(3), "╔══════════════════╗");
  }
}

TEST(Presenter, NormalEndRestoresModesAndLeavesTheSignOffAboveThePrompt) {
  Demo demo;
  demo.Ready();
  demo.Send("q");
  ASSERT_TRUE(demo.WaitForExit());
  EXPECT_EQ(demo.exitCode(), 0);
  ExpectRestored(demo);
  EXPECT_EQ(demo.RowText(1), "");
  EXPECT_EQ(demo.RowText(2), "Screen demo ended.");
  EXPECT_EQ(demo.RowText(3), "Goodbye.");
  EXPECT_EQ(demo.Cell(3, 1).fg.index, Nearest256(VgaRgb(14)));
  EXPECT_EQ(demo.cursorRow(), 4);
  EXPECT_EQ(demo.cursorCol(), 1);
}

TEST(Presenter, SignalsAndFatalErrorsRestoreTheTerminal) {
  // Each case uses either signo or key. An empty code means the program must die of the signal
  // itself, not exit with a number after cleaning up.
  struct Case {
    const char* name;
    int signo;      // sent to the program, or 0
    const char* key;  // typed instead
    std::optional<int> code;
    std::optional<int> signal;
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, nullptr, std::nullopt, SIGTERM},
      {"SIGINT", SIGINT, nullptr, std::nullopt, SIGINT},
      {"Ctrl+C", 0, "\x03", std::nullopt, SIGINT},
      {"abort", 0, "a", std::nullopt, SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Demo demo;
    demo.Ready();
    // Lets the first page finish, since its frame is looked for after the program's death.
    demo.WaitForQuiet(50ms);
    if (c.signo != 0) demo.Signal(c.signo);
    if (c.key != nullptr) demo.Send(c.key);
    ASSERT_TRUE(demo.WaitForExit());
    EXPECT_EQ(demo.exitCode(), c.code);
    EXPECT_EQ(demo.exitSignal(), c.signal);
    ExpectRestored(demo);
    EXPECT_EQ(demo.RowText(3), "╔══════════════════╗");  // the last frame stays
  }
}

// The terminal's modes are not checked, as the terminal is gone. SIGHUP is 1, so the exit code
// accepted below is 129.
TEST(Presenter, HangupEndsTheProgram) {
  Demo demo;
  demo.Ready();
  demo.Hangup();
  ASSERT_TRUE(demo.WaitForExit(3s));
  // By the signal when it came first, else by the read that found the terminal gone.
  EXPECT_TRUE(demo.exitSignal() == SIGHUP || demo.exitCode() == 128 + SIGHUP)
      << demo.exitSignal().value_or(0) << " " << demo.exitCode().value_or(0);
}

TEST(Presenter, ExecFailureReturnsToTheProgramAndSuccessStartsOnABlankScreen) {
  Demo demo;
  demo.Ready();
  demo.Send("x");
  // 2 is ENOENT, for a path that does not exist. Exec has to take the terminal back when it fails,
  // hence the checks that every mode is on again.
  ASSERT_TRUE(demo.WaitForRowText(16, "Exec failed: 2")) << demo.ScreenText();
  EXPECT_TRUE(demo.mouseReporting());
  EXPECT_TRUE(demo.keypadTransmit());
  EXPECT_TRUE(demo.altScreen());
  EXPECT_FALSE(demo.canonicalEcho());
  EXPECT_EQ(demo.RowText(3), "╔══════════════════╗");

  demo.Send("r");
  ASSERT_TRUE(demo.WaitForExit());
  EXPECT_EQ(demo.exitCode(), 0);  // /bin/true's
  // /bin/true never touches the terminal, so these modes were restored before it took the
  // program's place.
  ExpectRestored(demo);
  EXPECT_EQ(demo.ScreenText(), std::string(25, '\n'));
}

TEST(Presenter, ToneRingsTheBellOutsideALinuxConsole) {
  Demo demo;
  demo.Ready();
  const std::size_t before = demo.output().size();
  demo.Send("b");
  // The demo sounds the tone before it presents the new key line, so once the line shows, Tone has
  // returned. The search starts at the earlier size to pass over older output.
  ASSERT_TRUE(demo.WaitForRowText(14, "Key 1: 62")) << demo.ScreenText();
  EXPECT_NE(demo.output().find('\a', before), std::string::npos);
}

}  // namespace
