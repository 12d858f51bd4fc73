// A small program of ours on the real terminal console, for the end-to-end tests: a text
// screen with box drawing, control-range glyphs and all 16 colours as foregrounds and as
// (bright) backgrounds, then a loop that shows every key and mouse report it is given.
//   q  clears the screen, signs off on rows 2 and 3 and ends (code 0)
//   b  sounds a tone         a  aborts (a fatal error)
//   x  runs a missing program (the failure is shown, the program goes on)
//   r  clears the screen and runs /bin/true in its place
// The mouse pointer is drawn at the last reported cell.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/screen.h"
#include "platform/terminal/terminal_console.h"

namespace {

using platform::TextScreen;

void At(TextScreen& screen, int row, int col, int fg, int bg, const std::string& text) {
  screen.Locate(row, col);
  screen.Color(fg, bg);
  screen.Print(text, false);
}

void DrawDemo(TextScreen& screen) {
  At(screen, 1, 1, 15, 1, " Screen demo ");
  // A double frame with a single one inside, rows 3 to 7.
  At(screen, 3, 1, 14, 1, "\xC9" + std::string(18, '\xCD') + "\xBB");
  At(screen, 4, 1, 14, 1, "\xBA\xDA" + std::string(16, '\xC4') + "\xBF\xBA");
  At(screen, 5, 1, 14, 1, "\xBA\xB3 \xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xFE \x01\x02\x7F\xFF\xB3\xBA");
  At(screen, 6, 1, 14, 1, "\xBA\xC0" + std::string(16, '\xC4') + "\xD9\xBA");
  At(screen, 7, 1, 14, 1, "\xC8" + std::string(18, '\xCD') + "\xBC");
  // Row 9: colour c as the foreground of "c" on 15 - c; row 10: c as the background.
  for (int c = 0; c < 16; ++c) {
    At(screen, 9, 1 + 2 * c, c, 15 - c, std::string(1, "0123456789ABCDEF"[c]));
    At(screen, 10, 1 + 2 * c, 15 - c, c, std::string(1, "0123456789ABCDEF"[c]));
  }
  At(screen, 12, 1, 7, 0, "Press a key:");
  screen.Locate(12, 14, 1);
}

std::string Hex(const std::string& key) {
  std::string text;
  char buffer[4];
  for (unsigned char ch : key) {
    std::snprintf(buffer, sizeof buffer, "%02X ", ch);
    text += buffer;
  }
  return text;
}

const char* ActionName(platform::MouseReport::Action action) {
  switch (action) {
    case platform::MouseReport::Action::Press: return "press";
    case platform::MouseReport::Action::Release: return "release";
    case platform::MouseReport::Action::Motion: return "motion";
    case platform::MouseReport::Action::WheelUp: return "wheel-up";
    case platform::MouseReport::Action::WheelDown: return "wheel-down";
  }
  return "";
}

void ShowLine(TextScreen& screen, int row, const std::string& text) {
  At(screen, row, 1, 7, 0, text + std::string(60 - text.size(), ' '));
}

void ClearScreen(TextScreen& screen) {
  screen.WholeScreenTextWindow();
  screen.Color(7, 0);
  screen.Print("\x0C", false);
}

}  // namespace

int main() {
  platform::TerminalConsole console;
  TextScreen screen;
  DrawDemo(screen);
  std::optional<platform::PointerCell> pointer;
  int keys = 0;
  int mice = 0;
  for (;;) {
    console.Present(screen, pointer);
    std::vector<platform::InputEvent> events;
    console.ReadInput(platform::Console::kWaitForever, events);
    for (const platform::InputEvent& event : events) {
      if (event.kind == platform::InputEvent::Kind::Mouse) {
        const platform::MouseReport& m = event.mouse;
        ShowLine(screen, 15, "Mouse " + std::to_string(++mice) + ": " + ActionName(m.action) + " " +
                                 std::to_string(m.row) + "," + std::to_string(m.col));
        pointer = platform::PointerCell{m.row, m.col};
        continue;
      }
      ShowLine(screen, 14, "Key " + std::to_string(++keys) + ": " + Hex(event.key));
      if (event.key == "q") {
        ClearScreen(screen);
        At(screen, 2, 1, 7, 0, "Screen demo ended.");
        At(screen, 3, 1, 14, 0, "Goodbye.");
        console.Present(screen, std::nullopt);
        console.Restore();
        console.Exit(0);
      } else if (event.key == "b") {
        console.Tone(400, 0.05);
      } else if (event.key == "a") {
        std::abort();
      } else if (event.key == "x") {
        console.Exec("/nonexistent/program", {"program"});
        ShowLine(screen, 16, "Exec failed: " + std::to_string(errno));
      } else if (event.key == "r") {
        ClearScreen(screen);
        console.Present(screen, std::nullopt);
        console.Exec("/bin/true", {"true"});
        ShowLine(screen, 16, "Exec failed: " + std::to_string(errno));
      }
    }
  }
}
