#include "viewer/draw_page.h"

#include <string_view>

namespace lumavex {

namespace {

constexpr std::string_view kKeyText =
    " <Page Down> <Page Up> <Arrow Keys>                 <Home>  <End>  <Esc> RETURN ";
constexpr std::string_view kMenuText = "<F1> MENU";
constexpr std::string_view kStatusText =
    " Lines:                    *  Quillorex International  *        Top line: ";

// Form feeds and tabs show as one blank each (tabs are not expanded to tab stops); every
// other character goes to the print operation as it is.
void BlankFormFeedsAndTabs(std::string& text) {
  for (char& c : text) {
    if (c == '\f') c = ' ';
  }
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
}

}  // namespace

void DrawPage(platform::Machine& pc, const std::string& fileName, const LineIndex& index,
              const ViewState& state) {
  platform::TextScreen& screen = pc.screen;
  platform::Dos& dos = pc.dos;

  screen.Color(0, 7);
  // Each row is read from its own line start, and only as far as the columns shown, so a
  // page of very long lines costs what a page of short ones does. Rows past the last line,
  // every row of a file without lines, and rows whose start another program has cut off
  // the file stay blank.
  for (int r = 1; r <= kTextRows; ++r) {
    const int line = state.topLine + r - 1;
    std::string row;
    if (line <= index.lineCount) {
      dos.Seek(kViewFileNumber, index.Start(line));
      if (!dos.Eof(kViewFileNumber)) {
        row = dos.LineColumns(kViewFileNumber, state.leftCol, platform::kScreenCols);
      }
    }
    BlankFormFeedsAndTabs(row);
    row.resize(platform::kScreenCols, ' ');
    // Placed at column 2 of the row above: 80 characters do not fit in the 79 columns left,
    // so the print operation starts them at column 1 of row r + 1.
    screen.Locate(r, 2, 0);
    screen.Print(row, false);
  }

  screen.Color(12, 4);
  screen.Locate(1, 1);
  screen.Print(std::string(platform::kScreenCols, ' '), false);
  screen.Locate(1, 35);
  screen.Print(fileName, true);

  screen.Color(12, 4);
  screen.Locate(25, 1);
  screen.Print(kKeyText, false);
  screen.Color(12, 5);
  screen.Locate(25, 38);
  screen.Print(kMenuText, false);

  screen.Color(1, 2);
  screen.Locate(24, 70);
  screen.Print(std::string(11, ' '), false);
  screen.Locate(24, 1);
  screen.Print(kStatusText, false);
  screen.Locate(24, 8);
  screen.PrintInteger(state.topLine + (kTextRows - 1), false);
  screen.Print("/", false);
  screen.PrintInteger(state.lineCount, false);
  screen.Locate(24, 74);
  screen.PrintInteger(state.topLine, false);
}

}  // namespace lumavex
