// screen_pictures OUTDIR: runs the real program in the end-to-end tests' terminal on a copy of
// the sample files, mapped as drive D:, and writes SVG pictures of five screens to OUTDIR:
// main.svg (the file list), viewer.svg (LONG.TXT), menu.svg (the menu over the page),
// message.svg (the question before a delete) and, with LUMAVEX_CODEPAGE=866, viewer-866.svg
// (CP866.TXT). The same files and keys give the same pictures.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "e2e/shown_colours.h"
#include "e2e/vterm_terminal.h"
#include "platform/base/vga_colours.h"
#include "tools/screen_pictures/svg_screen.h"

namespace {

namespace fs = std::filesystem;

// The VGA colour nearest to what the terminal shows.
int NearestVga(const e2e::Colour& colour, int whenDefault) {
  if (colour.isDefault) return whenDefault;
  const std::uint32_t rgb = e2e::ChosenRgb(colour);
  int best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (int vga = 0; vga < 16; ++vga) {
    const platform::Rgb want = platform::VgaRgb(vga);
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - want.red;
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - want.green;
    const int db = static_cast<int>(rgb & 0xFF) - want.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = vga;
      bestDistance = distance;
    }
  }
  return best;
}

std::vector<pictures::PictureCell> Cells(e2e::VTermTerminal& term) {
  std::vector<pictures::PictureCell> cells;
  for (int row = 1; row <= term.rows(); ++row) {
    for (int col = 1; col <= term.cols(); ++col) {
      const e2e::ScreenCell cell = term.Cell(row, col);
      pictures::PictureCell picture{cell.ch, NearestVga(cell.fg, 7), NearestVga(cell.bg, 0)};
      if (cell.reverse) std::swap(picture.fg, picture.bg);
      cells.push_back(picture);
    }
  }
  return cells;
}

struct Shot {
  const char* file;
  std::string keys;
  std::string shows;  // the text that says the screen is there
};

// Types each shot's keys into the running program and writes the screen it waits for.
bool TakeShots(e2e::VTermTerminal& term, const std::vector<Shot>& shots, const fs::path& out) {
  for (const Shot& shot : shots) {
    term.Send(shot.keys);
    if (!term.WaitForText(shot.shows) || !term.WaitForQuiet()) {
      std::cerr << "screen_pictures: " << shot.file << ": the screen never showed \"" << shot.shows << "\":\n"
                << term.ScreenText();
      return false;
    }
    std::ofstream file(out / shot.file, std::ios::binary);
    file << pictures::SvgScreen(Cells(term), term.rows(), term.cols());
    if (!file.flush()) {
      std::cerr << "screen_pictures: cannot write " << (out / shot.file).string() << '\n';
      return false;
    }
  }
  return true;
}

// A temporary folder, removed with its contents at the end.
struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "lumavex-pictures-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  fs::path path;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screen_pictures OUTDIR\n";
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code error;
  fs::create_directories(out, error);
  Scratch scratch;
  if (scratch.path.empty() || error) {
    std::cerr << "screen_pictures: no folder to work in\n";
    return 1;
  }
  const fs::path driveC = scratch.path / "c";
  const fs::path driveD = scratch.path / "d";
  fs::create_directories(driveC);
  fs::copy(fs::path(LUMAVEX_SOURCE_DIR) / "samples", driveD, error);
  if (error) {
    std::cerr << "screen_pictures: cannot copy the samples: " << error.message() << '\n';
    return 1;
  }

  e2e::TerminalOptions options;
  options.cwd = driveD.string();
  options.env = {{"LUMAVEX_DRIVE_C", driveC.string()},
                 {"LUMAVEX_DRIVE_D", driveD.string()},
                 {"LUMAVEX_STATE", (scratch.path / "state").string()},
                 {"XDG_DATA_HOME", scratch.path.string()},
                 {"LUMAVEX_LPT1", (scratch.path / "lpt1.prn").string()},
                 {"LUMAVEX_MOUSE", "0"},
                 {"LUMAVEX_SOUND", "0"}};
  const std::string down = e2e::KeyBytes(e2e::Key::Down);
  const std::string enter = e2e::KeyBytes(e2e::Key::Enter);
  {
    e2e::VTermTerminal term(e2e::BinaryPath("kctwrx09"), {}, options);
    // L jumps to LONG.TXT.
    if (!TakeShots(term, {{"main.svg", "", "LONG.TXT"},
                          {"viewer.svg", "L" + enter, "Top line: 1"},
                          {"menu.svg", e2e::KeyBytes(e2e::Key::F1), "Close Menu"},
                          {"message.svg", down + down + enter, "Delete file LONG.TXT ?"}},
                   out)) {
      return 1;
    }
  }
  options.env.emplace_back("LUMAVEX_CODEPAGE", "866");
  e2e::VTermTerminal term(e2e::BinaryPath("kctwrx09"), {}, options);
  // Down from BOXES.TXT to CP850.TXT, CP852.TXT and CP866.TXT, once the list is there.
  if (!term.WaitForText("CP866.TXT") || !term.WaitForQuiet()) {
    std::cerr << "screen_pictures: the program never showed its list under code page 866:\n" << term.ScreenText();
    return 1;
  }
  return TakeShots(term, {{"viewer-866.svg", down + down + down + enter, "Top line: 1"}}, out) ? 0 : 1;
}

