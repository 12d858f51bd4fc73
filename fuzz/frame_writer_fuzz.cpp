// Differential fuzz target of the frame writer against a terminal emulator (libvterm): for any
// run of frames (cells set, boxes filled, bands of rows moved by a line, the terminal's screen
// forgotten and left in disorder), the emulator's screen after each frame's bytes is that
// frame, cell by cell: each cell's glyph, its colours at the colour depth, bold and reverse
// video, and the cursor where the frame puts it when shown. Every colour depth, in UTF-8, in
// ISO-8859-1 with the alternate character set, and in a multi-byte set (GB18030, of which
// only ASCII is written), with and without a scroll region, erasing in colour, the
// terminal's own cursor addressing and a bottom-right cell that scrolls.
// libvterm takes UTF-8 or single bytes (a byte from A0h up it shows through its G1 set as the
// byte less 80h): what a glyph looks like there is read once, from a fresh emulator, so the
// comparison is of where the writer puts glyphs and colours, not of libvterm's tables.
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/base/host_charset.h"
#include "platform/base/vga_colours.h"
#include "platform/terminal/terminal_frame_writer.h"
#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_last_frame.h"

namespace {

using fuzz_support::Check;
using platform::Cell;
using platform::ColourDepth;
using platform::kScreenCols;
using platform::kScreenRows;
using platform::ScreenCells;

// xterm's alternate set: no double lines, no block.
const platform::AlternateSet kXtermAlternate{"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
                                             "\x1b(B"};

class Emulator {
 public:
  explicit Emulator(bool utf8, int rows = kScreenRows) : vt_(vterm_new(rows, kScreenCols)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  VTermScreenCell At(int row, int col) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

char32_t Shown(const VTermScreenCell& cell) { return cell.chars[0] == 0 ? U' ' : cell.chars[0]; }

// A terminal character set: its glyphs, and what each code looks like on the emulator.
struct Charset {
  Charset(platform::TerminalGlyphs g, bool isUtf8) : glyphs(std::move(g)), utf8(isUtf8) {
    for (int code = 0; code < 256; ++code) {
      Emulator fresh(utf8, 1);
      std::string bytes;
      bool alternate = false;
      glyphs.Append(bytes, static_cast<std::uint8_t>(code), alternate);
      fresh.Feed(bytes);
      shown[static_cast<std::size_t>(code)] = Shown(fresh.At(1, 1));
      // libvterm shows FFh as its G1 set's 7Fh, which it prints as nothing: a frame that held
      // ÿ would show every cell after it a cell to the left.
      shows[static_cast<std::size_t>(code)] = fresh.cursor().col == 1;
      // Under UTF-8 each glyph is the code page's own.
      if (utf8) {
        Check(shown[static_cast<std::size_t>(code)] ==
              platform::GlyphOf(platform::CodePage(), static_cast<std::uint8_t>(code)));
      }
    }
  }
  platform::TerminalGlyphs glyphs;
  bool utf8;
  std::array<char32_t, 256> shown{};
  std::array<bool, 256> shows{};
  // A code of the input, or '?' where the emulator cannot show it as a cell.
  std::uint8_t Code(int code) const {
    return shows[static_cast<std::size_t>(code)] ? static_cast<std::uint8_t>(code) : std::uint8_t{'?'};
  }
};

const Charset& CharsetOf(int which) {
  static const Charset kSets[] = {
      {platform::TerminalGlyphs(), true},
      {platform::TerminalGlyphs(platform::CodePage(), platform::HostCharset::OfCodeset("ISO-8859-1"), kXtermAlternate),
       false},
      {platform::TerminalGlyphs(platform::CodePage(), platform::HostCharset::OfCodeset("GB18030"), kXtermAlternate),
       false},
  };
  return kSets[which];
}

// A colour as the emulator holds it: -1 the default, else the index or 0xRRGGBB.
int ColourOf(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue;
}

void CheckShows(const Emulator& emulator, const ScreenCells& frame, ColourDepth depth, const Charset& charset,
                int cursorRow, int cursorCol, bool cursorVisible) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& want = frame[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
      const VTermScreenCell cell = emulator.At(row, col);
      const char32_t wantShown = charset.shown[want.ch];
      const platform::TerminalColours colours =
          platform::ColoursFor(depth, platform::AttrFg(want.attr), platform::AttrBg(want.attr));
      // A blank shows no foreground, nor boldness.
      const bool blank = wantShown == U' ';
      if (Shown(cell) != wantShown || ColourOf(cell.bg, false) != colours.bg ||
          (cell.attrs.reverse != 0) != colours.reverse ||
          (!blank && (ColourOf(cell.fg, true) != colours.fg || (cell.attrs.bold != 0) != colours.bold))) {
        std::fprintf(stderr,
                     "row %d col %d shows U+%04X fg %d bg %d bold %d reverse %d; the frame's code %02X attribute %02X: "
                     "U+%04X fg %d bg %d bold %d reverse %d\n",
                     row, col, static_cast<unsigned>(Shown(cell)), ColourOf(cell.fg, true), ColourOf(cell.bg, false),
                     cell.attrs.bold, cell.attrs.reverse, want.ch, want.attr, static_cast<unsigned>(wantShown),
                     colours.fg, colours.bg, colours.bold, colours.reverse);
        std::abort();
      }
    }
  }
  if (cursorVisible) {
    const VTermPos pos = emulator.cursor();
    Check(pos.row == cursorRow - 1 && pos.col == cursorCol - 1);
  }
}

// The input, a byte at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  int Next() { return at_ < size_ ? data_[at_++] : 0; }
  int Next(int below) { return Next() % below; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

Cell& At(ScreenCells& cells, int row, int col) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  constexpr ColourDepth kDepths[] = {ColourDepth::Mono, ColourDepth::Eight, ColourDepth::Sixteen,
                                     ColourDepth::Indexed256, ColourDepth::Direct};
  const ColourDepth depth = kDepths[in.Next(5)];
  const int ways = in.Next();
  const Charset& charset = CharsetOf(ways % 3);
  platform::TerminalTraits traits;
  traits.showCursor = "\x1b[?25h";
  traits.hideCursor = "\x1b[?25l";
  traits.scrollRegion = (ways & 4) != 0;
  traits.erasesInColour = (ways & 8) != 0;
  if ((ways & 16) != 0) {
    traits.move = [](int row, int col) { return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H'; };
  }
  if ((ways & 32) != 0) {
    traits.lastCellScrolls = true;
    traits.insertCell = "\x1b[@";
  }
  platform::FrameWriter writer(depth, traits, charset.glyphs);
  Emulator emulator(charset.utf8);

  // A first frame of one code and attribute, then the steps.
  ScreenCells frame;
  frame.fill(Cell{charset.Code(in.Next()), static_cast<std::uint8_t>(in.Next())});
  int cursorRow = 1;
  int cursorCol = 1;
  bool cursorVisible = false;
  const auto show = [&] {
    emulator.Feed(writer.Frame(frame, cursorRow, cursorCol, cursorVisible));
    CheckShows(emulator, frame, depth, charset, cursorRow, cursorCol, cursorVisible);
  };
  show();
  for (int frames = 0; frames < 24 && !in.empty();) {
    const int op = in.Next(6);
    if (op == 0) {  // a cell
      const int row = 1 + in.Next(kScreenRows);
      const int col = 1 + in.Next(kScreenCols);
      At(frame, row, col) = Cell{charset.Code(in.Next()), static_cast<std::uint8_t>(in.Next())};
    } else if (op == 1) {  // a box
      const int row = 1 + in.Next(kScreenRows);
      const int col = 1 + in.Next(kScreenCols);
      const int rows = 1 + in.Next(kScreenRows);
      const int cols = 1 + in.Next(kScreenCols);
      const Cell fill{charset.Code(in.Next()), static_cast<std::uint8_t>(in.Next())};
      for (int r = row; r < row + rows && r <= kScreenRows; ++r) {
        for (int c = col; c < col + cols && c <= kScreenCols; ++c) At(frame, r, c) = fill;
      }
    } else if (op == 2 || op == 3) {  // a band of rows moved up or down a line, a row coming in
      int top = 1 + in.Next(kScreenRows);
      int bottom = 1 + in.Next(kScreenRows);
      if (top > bottom) std::swap(top, bottom);
      const Cell fill{charset.Code(in.Next()), static_cast<std::uint8_t>(in.Next())};
      const int text = in.Next();
      const int from = op == 2 ? top : bottom;
      const int step = op == 2 ? 1 : -1;
      for (int r = from; r != (op == 2 ? bottom : top); r += step) {
        for (int c = 1; c <= kScreenCols; ++c) At(frame, r, c) = At(frame, r + step, c);
      }
      const int incoming = op == 2 ? bottom : top;
      for (int c = 1; c <= kScreenCols; ++c) {
        At(frame, incoming, c) = fill;
        if (c <= text % 64) At(frame, incoming, c).ch = static_cast<std::uint8_t>('a' + (text + c) % 26);
      }
    } else if (op == 4) {  // the frame goes out
      cursorRow = 1 + in.Next(kScreenRows);
      cursorCol = 1 + in.Next(kScreenCols);
      cursorVisible = in.Next(2) == 1;
      ++frames;
      show();
    } else {  // the screen is no longer known, and shows something else
      writer.Forget();
      emulator.Feed("\x1b[0m\x1b[H\x1b[2Jjunk\x1b[12;1H");
    }
  }
  show();
  return 0;
}
