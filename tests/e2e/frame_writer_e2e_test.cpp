// The frame writer against a real terminal emulator (libvterm, in this process): whatever
// the frames do (bands of rows moving by a line, scattered changes, colours, forgetting what
// the terminal shows), the emulator's screen after each frame is that frame, cell by cell.
#include <vterm.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/base/host_charset.h"
#include "platform/terminal/terminal_frame_writer.h"
#include "platform/terminal/terminal_last_frame.h"
#include "platform/base/vga_colours.h"

namespace {

using platform::Cell;
using platform::ColourDepth;
using platform::FrameWriter;
using platform::kScreenCols;
using platform::kScreenRows;
using platform::ScreenCells;
using platform::TerminalTraits;

Cell& At(ScreenCells& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

// A libvterm terminal kScreenCols wide taking UTF-8 (or, where utf8 is false, Latin-1), freed
// with this. Its callbacks, when given, are set before the reset, so they see the reset's
// damage too.
class LibVTerm {
 public:
  explicit LibVTerm(int rows = kScreenRows, const VTermScreenCallbacks* callbacks = nullptr, void* user = nullptr,
                    bool utf8 = true)
      : vt(vterm_new(rows, kScreenCols)) {
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    screen = vterm_obtain_screen(vt);
    if (callbacks != nullptr) vterm_screen_set_callbacks(screen, callbacks, user);
    vterm_screen_reset(screen, 1);
  }
  ~LibVTerm() { vterm_free(vt); }
  LibVTerm(const LibVTerm&) = delete;
  LibVTerm& operator=(const LibVTerm&) = delete;

  // A byte at a time, as a slow link delivers them.
  void FeedBytewise(const std::string& bytes) {
    for (const char byte : bytes) vterm_input_write(vt, &byte, 1);
  }

  VTerm* vt;
  VTermScreen* screen;
};

class Emulator {
 public:
  explicit Emulator(int rows = kScreenRows) : term_(rows) {}
  // A Latin-1 terminal, which shows each code as shownAs says.
  explicit Emulator(std::function<char32_t(std::uint8_t)> shownAs)
      : term_(kScreenRows, nullptr, nullptr, false), shownAs_(std::move(shownAs)) {}

  void Feed(const std::string& bytes) {
    vterm_input_write(term_.vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(term_.screen);
  }

  char32_t At(int row, int col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(term_.screen, VTermPos{row - 1, col - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }

  // Where the screen differs from the frame (glyph, colour indexes), or "" when it does not.
  std::string Compare(const ScreenCells& frame) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenCols; ++col) {
        VTermScreenCell cell;
        vterm_screen_get_cell(term_.screen, VTermPos{row - 1, col - 1}, &cell);
        const Cell& want = frame[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
        const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        const int fg = VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? cell.fg.indexed.idx : -1;
        const int bg = VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? cell.bg.indexed.idx : -1;
        const platform::TerminalColours wanted =
            platform::ColoursFor(ColourDepth::Indexed256, platform::AttrFg(want.attr), platform::AttrBg(want.attr));
        const int wantFg = wanted.fg;
        const int wantBg = wanted.bg;
        const char32_t wantShown = shownAs_ ? shownAs_(want.ch) : platform::GlyphOf(platform::CodePage(), want.ch);
        // A blank shows no foreground: only its background counts.
        const bool blank = wantShown == U' ';
        if (shown != wantShown || bg != wantBg || (!blank && fg != wantFg)) {
          return "row " + std::to_string(row) + " col " + std::to_string(col) + ": shows U+" +
                 std::to_string(shown) + " " + std::to_string(fg) + "/" + std::to_string(bg) + ", want U+" +
                 std::to_string(wantShown) + " " + std::to_string(wantFg) + "/" + std::to_string(wantBg);
        }
      }
    }
    return "";
  }

 private:
  LibVTerm term_;
  std::function<char32_t(std::uint8_t)> shownAs_;
};

TerminalTraits XtermTraits(bool scrollRegion, bool bce) {
  TerminalTraits traits;
  traits.showCursor = "\x1b[?25h";
  traits.hideCursor = "\x1b[?25l";
  traits.scrollRegion = scrollRegion;
  traits.erasesInColour = bce;
  return traits;
}

// A page as the viewer draws it: title, 22 text rows of the given lines, status and key rows.
ScreenCells Page(const std::vector<std::string>& lines, int top) {
  ScreenCells cells;
  for (int col = 1; col <= kScreenCols; ++col) {
    At(cells, 1, col) = Cell{' ', platform::MakeAttr(12, 4)};
    At(cells, 24, col) = Cell{' ', platform::MakeAttr(1, 2)};
    At(cells, 25, col) = Cell{'-', platform::MakeAttr(12, 4)};
  }
  for (int r = 0; r < 22; ++r) {
    const std::size_t line = static_cast<std::size_t>(top - 1 + r);
    const std::string text = line < lines.size() ? lines[line] : "";
    for (int col = 1; col <= kScreenCols; ++col) {
      const std::size_t at = static_cast<std::size_t>(col - 1);
      At(cells, 2 + r, col) = Cell{static_cast<std::uint8_t>(at < text.size() ? text[at] : ' '), platform::MakeAttr(0, 7)};
    }
  }
  const std::string status = " Lines: " + std::to_string(top + 21) + "   Top line: " + std::to_string(top);
  for (std::size_t i = 0; i < status.size(); ++i) At(cells, 24, 1 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(status[i]);
  return cells;
}

std::vector<std::string> Lines(std::mt19937& random, int count) {
  std::vector<std::string> lines;
  std::uniform_int_distribution<int> length(0, 90);
  std::uniform_int_distribution<int> letter(0, 40);
  for (int i = 0; i < count; ++i) {
    std::string line(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : line) {
      const int l = letter(random);
      c = l < 26 ? static_cast<char>('a' + l) : l < 36 ? ' ' : l < 38 ? '\xb3' : l < 39 ? '\x01' : '\xdb';
    }
    lines.push_back(line);
  }
  return lines;
}

// Of a random step's ten kinds (0 to 9), four are Down and three Up: the page's top moves.
bool LineStep(int what, int& top) {
  if (what < 4) {
    top = std::min(top + 1, 170);
  } else if (what < 7) {
    top = std::max(top - 1, 1);
  } else {
    return false;
  }
  return true;
}

// A box of 5 rows and 20 columns over the page, in colours of its own, as the menu and the
// dialogs draw, its top row between the two given.
void AddBox(ScreenCells& frame, std::mt19937& random, int firstTop, int lastTop) {
  const int row = std::uniform_int_distribution<int>(firstTop, lastTop)(random);
  const int col = std::uniform_int_distribution<int>(1, 60)(random);
  const auto attr = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
  for (int r = row; r < row + 5; ++r) {
    for (int c = col; c < col + 20; ++c) At(frame, r, c) = Cell{0xC4, attr};
  }
}

// 400 random steps of the frames' kinds, the emulator's screen checked after each.
void ShowsEveryFrame(Emulator& emulator, FrameWriter& writer, std::mt19937& random) {
  const std::vector<std::string> lines = Lines(random, 200);
  int top = 1;
  ScreenCells frame = Page(lines, top);
  for (int step = 0; step < 400; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 9)(random);
    if (LineStep(what, top)) {
      frame = Page(lines, top);
    } else if (what < 8) {
      top = std::uniform_int_distribution<int>(1, 170)(random);
      frame = Page(lines, top);
    } else if (what < 9) {
      AddBox(frame, random, 1, 20);
    } else {
      writer.Forget();
      emulator.Feed("\x1b[0m\x1b[H\x1b[2Jjunk");
    }
    emulator.Feed(writer.Frame(frame, 1, 1, false));
    const std::string difference = emulator.Compare(frame);
    ASSERT_EQ(difference, "") << "step " << step;
  }
}

// Every way of writing: with and without the scroll region and erasing in colour, and with a
// cursor addressing of the terminal's own (here the same bytes, through the general path).
TEST(FrameWriter, TheTerminalShowsEveryFrameWhateverTheFramesDo) {
  for (int way = 0; way < 5; ++way) {
    const bool scrollRegion = way < 2;
    const bool bce = way % 2 == 0;
    const bool ownMoves = way == 4;
    {
      SCOPED_TRACE(std::string(scrollRegion ? "scroll region" : "no region") + (bce ? ", bce" : ", no bce") +
                   (ownMoves ? ", own cursor addressing" : ""));
      std::mt19937 random(static_cast<unsigned>(way + 1));
      Emulator emulator;
      TerminalTraits traits = XtermTraits(scrollRegion, bce);
      if (ownMoves) {
        traits.move = [](int row, int col) { return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H'; };
      }
      FrameWriter writer(ColourDepth::Indexed256, traits);
      ShowsEveryFrame(emulator, writer, random);
    }
  }
}

// A terminal that is not UTF-8: libvterm taking bytes, with xterm's alternate set (no double
// lines, no block). Each code shows as the terminal's own character, a line piece of the
// alternate set, or '?'; letters right after a line piece are letters again. libvterm has no
// Latin-1 set: it shows a byte from A0h up through its G1 set, US ASCII, as the byte less 80h,
// so a Latin-1 letter is seen here by where it lands, and its byte in the frame's bytes.
const platform::AlternateSet kXtermAlternate{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                                             "\x1b(B"};

char32_t ShownOnLatin1(std::uint8_t code) {
  switch (code) {
    case 0xB3: return U'\u2502';                    // │
    case 0xC4: return U'\u2500';                    // ─
    case 0xC9: case 0xDA: return U'\u250C';         // ╔ as ┌
    case 0xCD: return U'\u2500';                    // ═ as ─
    case 0xBB: return U'\u2510';                    // ╗ as ┐
    case 0xB0: return U'\u2592';                    // ░ as the stipple
    case 0x82: return 0xE9 - 0x80;                   // é
    case 0x85: return 0xE0 - 0x80;                   // à
    case 0x8A: return 0xE8 - 0x80;                   // è
    default: return code >= 0x20 && code < 0x7F ? code : U'?';
  }
}

platform::TerminalGlyphs Latin1Glyphs() {
  return platform::TerminalGlyphs(platform::CodePage(), platform::HostCharset::OfCodeset("ISO-8859-1"), kXtermAlternate);
}

TEST(FrameWriter, ALatin1TerminalShowsEveryFrameInItsCharactersAndLineDrawing) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    std::mt19937 random(static_cast<unsigned>(way + 11));
    Emulator emulator(ShownOnLatin1);
    FrameWriter writer(ColourDepth::Indexed256, XtermTraits(way < 2, way == 0), Latin1Glyphs());
    ShowsEveryFrame(emulator, writer, random);
  }
}

TEST(FrameWriter, EveryWayOutOfALatin1FrameLeavesTheAlternateSet) {
  ScreenCells frame;
  frame.fill(Cell{' ', platform::MakeAttr(7, 0)});
  const std::string text = "\xC9\xCD\xBBqx Lettre \x85 H\x82l\x8Ane \xB0\x01";
  for (std::size_t i = 0; i < text.size(); ++i) At(frame, 1, 1 + static_cast<int>(i)).ch = static_cast<std::uint8_t>(text[i]);
  FrameWriter writer(ColourDepth::Indexed256, XtermTraits(true, true), Latin1Glyphs());
  Emulator emulator(ShownOnLatin1);
  std::string bytes = writer.Frame(frame, 1, 1, false);
  EXPECT_NE(bytes.find("Lettre \xE0 H\xE9l\xE8ne"), std::string::npos);
  // The next frame ends in a line piece: the alternate set stays entered after it.
  At(frame, 1, 40).ch = 0xC4;
  bytes += writer.Frame(frame, 1, 1, false);
  emulator.Feed(bytes);
  EXPECT_EQ(emulator.Compare(frame), "");
  EXPECT_EQ(bytes.substr(bytes.size() - 1), "q");

  // What is written after leaving (a shell's prompt) and after the last frame is text again.
  Emulator left(ShownOnLatin1);
  left.Feed(bytes + writer.LeaveBytes() + "\x1b[5;1Hqx");
  EXPECT_EQ(left.At(5, 1), U'q');
  EXPECT_EQ(left.At(5, 2), U'x');
  Emulator signedOff(ShownOnLatin1);
  signedOff.Feed(bytes + platform::LastFrameText(frame, ColourDepth::Indexed256, Latin1Glyphs()) + "qx");
  EXPECT_EQ(signedOff.At(1, 1), U'\u250C');
  EXPECT_EQ(signedOff.At(1, 40), U'\u2500');
  EXPECT_EQ(signedOff.At(2, 1), U'q');
  EXPECT_EQ(signedOff.At(2, 2), U'x');
}

TEST(FrameWriter, ALineStepScrollsThePageRowsAndWritesOnlyTheRowThatCameIn) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 100; ++i) lines.push_back("line number " + std::to_string(i));
  Emulator emulator;
  FrameWriter writer(ColourDepth::Indexed256, XtermTraits(true, true));
  emulator.Feed(writer.Frame(Page(lines, 1), 1, 1, false));

  const std::string down = writer.Frame(Page(lines, 2), 1, 1, false);
  emulator.Feed(down);
  EXPECT_NE(down.find("\x1b[2;23r"), std::string::npos);
  EXPECT_NE(down.find("line number 23"), std::string::npos);
  EXPECT_EQ(down.find("line number 22"), std::string::npos) << "a row that only moved was rewritten";
  EXPECT_LT(down.size(), 90u);

  const std::string up = writer.Frame(Page(lines, 1), 1, 1, false);
  emulator.Feed(up);
  EXPECT_NE(up.find("\x1bM"), std::string::npos);
  EXPECT_NE(up.find("line number 1"), std::string::npos);
  EXPECT_EQ(up.find("line number 2"), std::string::npos);
  EXPECT_EQ(emulator.Compare(Page(lines, 1)), "");

  // The region stays set, so the next steps cost less still; leaving resets it.
  const std::string again = writer.Frame(Page(lines, 2), 1, 1, false);
  EXPECT_EQ(again.find("\x1b[2;23r"), std::string::npos);
  EXPECT_EQ(writer.LeaveBytes().substr(0, 3), "\x1b[r");
}

// A terminal that scrolls when its bottom-right cell is written (am without xenl) still gets
// that cell: written beside it and pushed into the corner by an insert.
TEST(FrameWriter, TheBottomRightCellIsShownWhereWritingItWouldScroll) {
  TerminalTraits traits = XtermTraits(false, false);
  traits.lastCellScrolls = true;
  traits.insertCell = "\x1b[@";
  Emulator emulator;
  FrameWriter writer(ColourDepth::Indexed256, traits);
  ScreenCells frame = Page({"first line"}, 1);
  for (int step = 0; step < 6; ++step) {
    At(frame, 25, 80) = Cell{static_cast<std::uint8_t>('a' + step), platform::MakeAttr(step, 7 - step)};
    if (step % 2 == 0) At(frame, 25, 79) = Cell{static_cast<std::uint8_t>('A' + step), platform::MakeAttr(7, step)};
    const std::string bytes = writer.Frame(frame, 1, 1, false);
    emulator.Feed(bytes);
    EXPECT_EQ(emulator.Compare(frame), "") << "step " << step;
    EXPECT_NE(bytes.find("\x1b[@"), std::string::npos) << "step " << step;
  }
  // With a scroll region that a line step left above the bottom row, where an insert does
  // nothing on some terminals (libvterm, for one).
  TerminalTraits regionTraits = traits;
  regionTraits.scrollRegion = true;
  FrameWriter stepped(ColourDepth::Indexed256, regionTraits);
  Emulator region;
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("line " + std::to_string(i));
  region.Feed(stepped.Frame(Page(lines, 1), 1, 1, false));
  ScreenCells next = Page(lines, 2);
  At(next, 25, 80) = Cell{'z', platform::MakeAttr(1, 6)};
  const std::string bytes = stepped.Frame(next, 1, 1, false);
  ASSERT_NE(bytes.find("\x1b[2;23r"), std::string::npos) << "the step scrolled a region";
  region.Feed(bytes);
  EXPECT_EQ(region.Compare(next), "");
  // Without an insert the corner is left as it is rather than scroll the screen.
  traits.insertCell.clear();
  FrameWriter plain(ColourDepth::Indexed256, traits);
  Emulator other;
  other.Feed(plain.Frame(frame, 1, 1, false));
  EXPECT_EQ(other.Compare(frame).rfind("row 25 col 80:", 0), 0u) << "the only cell not shown";
}

// A terminal that, whatever terminfo says of it, fills a row brought in by a scroll with its
// default colours, as tmux does when it draws for a terminal without bce: libvterm fed one
// byte at a time, and the cells a scroll brings in shown in the default colours until
// something is written or erased there. An erased cell takes only the colours in force, not
// reverse video, as xterm erases (libvterm 0.1 kept reverse there too).
class DefaultFillTerminal {
 public:
  void Feed(const std::string& bytes) { term_.FeedBytewise(bytes); }

  // A cell as shown: glyph, colours, reverse and bold.
  std::string Shown(int row, int col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(term_.screen, VTermPos{row - 1, col - 1}, &cell);
    const char32_t ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    if (filled_[Index(row - 1, col - 1)]) return Describe(ch, nullptr, nullptr, false, false);
    const bool erased = cell.chars[0] == 0;
    return Describe(ch, &cell.fg, &cell.bg, !erased && cell.attrs.reverse != 0, cell.attrs.bold != 0);
  }

  static std::string Describe(char32_t ch, const VTermColor* fg, const VTermColor* bg, bool reverse, bool bold) {
    auto colour = [](const VTermColor* c, bool foreground) {
      if (c == nullptr || (foreground ? VTERM_COLOR_IS_DEFAULT_FG(c) : VTERM_COLOR_IS_DEFAULT_BG(c))) {
        return std::string("default");
      }
      if (VTERM_COLOR_IS_INDEXED(c)) return "index " + std::to_string(c->indexed.idx);
      return "rgb " + std::to_string(c->rgb.red) + "," + std::to_string(c->rgb.green) + "," +
             std::to_string(c->rgb.blue);
    };
    // A blank shows no foreground, nor boldness.
    const bool blank = ch == U' ';
    return "U+" + std::to_string(ch) + (blank ? "" : " fg " + colour(fg, true)) + " bg " + colour(bg, false) +
           (reverse ? " reverse" : "") + (bold && !blank ? " bold" : "");
  }

 private:
  static const VTermScreenCallbacks* Callbacks() {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.damage = [](VTermRect rect, void* self) { return static_cast<DefaultFillTerminal*>(self)->Damage(rect); };
      c.moverect = [](VTermRect dest, VTermRect src, void* self) {
        return static_cast<DefaultFillTerminal*>(self)->Move(dest, src);
      };
      return c;
    }();
    return &callbacks;
  }
  static std::size_t Index(int row, int col) { return static_cast<std::size_t>(row * kScreenCols + col); }
  int Damage(VTermRect rect) {
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int col = rect.start_col; col < rect.end_col; ++col) filled_[Index(row, col)] = scrolled_;
    }
    scrolled_ = false;
    return 1;
  }
  // A scroll: the cells move (and what they show with them); the damage that follows at once
  // is the row brought in, which this terminal fills with its defaults.
  int Move(VTermRect dest, VTermRect src) {
    std::vector<bool> moved = filled_;
    for (int row = 0; row < dest.end_row - dest.start_row; ++row) {
      for (int col = 0; col < dest.end_col - dest.start_col; ++col) {
        moved[Index(dest.start_row + row, dest.start_col + col)] =
            filled_[Index(src.start_row + row, src.start_col + col)];
      }
    }
    filled_ = moved;
    scrolled_ = true;
    return 1;
  }

  static constexpr std::size_t kCells = kScreenRows * kScreenCols;
  std::vector<bool> filled_ = std::vector<bool>(kCells, false);
  bool scrolled_ = false;
  LibVTerm term_{kScreenRows, Callbacks(), this};  // last: the reset's damage needs filled_
};

// What the frame shows when drawn whole on a fresh terminal of that colour depth, every cell
// written as a glyph, none erased.
std::vector<std::string> Repainted(ColourDepth depth, const ScreenCells& frame) {
  LibVTerm term;
  const std::string bytes = FrameWriter(depth, XtermTraits(true, false)).Frame(frame, 1, 1, false);
  vterm_input_write(term.vt, bytes.data(), bytes.size());
  std::vector<std::string> cells;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      VTermScreenCell cell;
      vterm_screen_get_cell(term.screen, VTermPos{row, col}, &cell);
      cells.push_back(DefaultFillTerminal::Describe(cell.chars[0] == 0 ? U' ' : cell.chars[0], &cell.fg, &cell.bg,
                                                    cell.attrs.reverse != 0, cell.attrs.bold != 0));
    }
  }
  return cells;
}

// Where terminfo claims bce but the terminal fills scrolled-in rows with its defaults, line
// steps both ways, boxes opened and closed over the page (the menu's) and scattered changes
// still show each frame as a full repaint would, in every colour depth (in monochrome the
// page's light background is reverse video, which an erase does not give).
TEST(FrameWriter, ARowBroughtInByAScrollNeverShowsTheTerminalsOwnFill) {
  const ColourDepth depths[] = {ColourDepth::Mono, ColourDepth::Eight, ColourDepth::Sixteen,
                                ColourDepth::Indexed256, ColourDepth::Direct};
  for (const ColourDepth depth : depths) {
    SCOPED_TRACE("colour depth " + std::to_string(static_cast<int>(depth)));
    std::mt19937 random(7);
    const std::vector<std::string> lines = Lines(random, 200);
    const TerminalTraits traits = XtermTraits(true, true);
    DefaultFillTerminal terminal;
    FrameWriter writer(depth, traits);
    int top = 1;
    ScreenCells frame = Page(lines, top);
    int scrolls = 0;
    for (int step = 0; step < 150; ++step) {
      const int what = std::uniform_int_distribution<int>(0, 9)(random);
      if (LineStep(what, top)) {
        frame = Page(lines, top);
      } else if (what < 9) {
        // A box over the page, then the page again without it.
        AddBox(frame, random, 2, 18);
        terminal.Feed(writer.Frame(frame, 1, 1, false));
        frame = Page(lines, top);
      } else {
        At(frame, 12, 40) = Cell{'*', platform::MakeAttr(15, 1)};
      }
      const std::string bytes = writer.Frame(frame, 1, 1, false);
      if (bytes.find("\n") != std::string::npos || bytes.find("\x1bM") != std::string::npos) ++scrolls;
      terminal.Feed(bytes);
      const std::vector<std::string> want = Repainted(depth, frame);
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenCols; ++col) {
          ASSERT_EQ(terminal.Shown(row, col), want[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)])
              << "step " << step << ", row " << row << " col " << col;
        }
      }
    }
    EXPECT_GT(scrolls, 40) << "the steps scrolled";
  }
}

TEST(FrameWriter, AnUnchangedFrameWritesNothing) {
  FrameWriter writer(ColourDepth::Indexed256, XtermTraits(true, true));
  const ScreenCells frame = Page({"a", "b"}, 1);
  writer.Frame(frame, 3, 4, true);
  EXPECT_EQ(writer.Frame(frame, 3, 4, true), "");
  EXPECT_EQ(writer.Frame(frame, 3, 5, true), "\x1b[C");
}

// A terminal that notes, at each scroll, whether the background in force is that of the page's
// text (a row in the middle of the page shows it).
class ScrollColours {
 public:
  void Feed(const std::string& bytes) { term_.FeedBytewise(bytes); }

  int scrolls = 0;
  int inOtherColours = 0;

 private:
  static const VTermScreenCallbacks* Callbacks() {
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.moverect = [](VTermRect, VTermRect, void* self) {
        static_cast<ScrollColours*>(self)->Scrolled();
        return 0;
      };
      return c;
    }();
    return &callbacks;
  }
  void Scrolled() {
    VTermValue pen;
    vterm_state_get_penattr(vterm_obtain_state(term_.vt), VTERM_ATTR_BACKGROUND, &pen);
    VTermScreenCell text;
    vterm_screen_get_cell(term_.screen, VTermPos{11, 0}, &text);
    ++scrolls;
    if (!vterm_color_is_equal(&pen.color, &text.bg)) ++inOtherColours;
  }

  LibVTerm term_{kScreenRows, Callbacks(), this};
};

// A multiplexer that passes a scroll on to its own terminal (tmux) fills the row brought in
// with the colours in force at the scroll; in the row's own colours its text then goes out
// without a change of colours. Line steps both ways, with and without bce.
TEST(FrameWriter, AScrollHappensInTheColoursOfTheRowItBringsIn) {
  std::mt19937 random(11);
  const std::vector<std::string> lines = Lines(random, 200);
  for (const bool bce : {true, false}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    ScrollColours terminal;
    FrameWriter writer(ColourDepth::Indexed256, XtermTraits(true, bce));
    int top = 1;
    terminal.Feed(writer.Frame(Page(lines, top), 1, 1, false));
    for (int step = 0; step < 60; ++step) {
      top += step % 5 == 4 ? -1 : 1;
      terminal.Feed(writer.Frame(Page(lines, top), 1, 1, false));
    }
    EXPECT_GT(terminal.scrolls, 50);
    EXPECT_EQ(terminal.inOtherColours, 0);
  }
}

}  // namespace
