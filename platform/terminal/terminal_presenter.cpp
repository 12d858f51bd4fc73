// The presenter over ncursesw.
#define NCURSES_WIDECHAR 1
#include "platform/terminal/terminal_presenter.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// term.h defines short macros for every capability; none of them is used here by name.
#undef lines
#undef columns

namespace platform {

namespace {

constexpr std::uint8_t kPointerXor = 0x77;
constexpr std::string_view kSizeRequest = "Please make this terminal at least 80 columns wide and 25 rows high.";

std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// A text cut into lines of at most `width` columns at its blanks; a word wider than a line
// is cut where the line ends.
std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    while (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() > room) {
        lines.push_back(std::move(line));
        line.clear();
      }
      if (!line.empty()) line += ' ';
      const std::size_t take = std::min(word.size(), room - line.size());
      line += word.substr(0, take);
      word.remove_prefix(take);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// The screen needs a terminal type that can place the cursor anywhere and clear the screen;
// a glass teletype (TERM=dumb) would run unseen. Asked of terminfo before the screen library
// starts, so that nothing is written to a terminal that cannot show the screen.
bool TerminalTypeUsable(int outFd) {
  int status = 0;
  if (setupterm(nullptr, outFd, &status) != OK) return false;
  const bool usable = !Capability("cup").empty() && !Capability("clear").empty();
  del_curterm(cur_term);
  return usable;
}

[[noreturn]] void RefuseTerminalType() {
  const char* term = std::getenv("TERM");
  std::fprintf(stderr, "Cannot use the terminal type \"%s\".\n", term != nullptr ? term : "");
  std::exit(1);
}

[[noreturn]] void CannotOpenTerminal(int error) {
  std::fprintf(stderr, "Cannot open the terminal: %s.\n", std::strerror(error));
  std::exit(1);
}

// Box drawing and the other CP437 glyphs need a UTF-8 locale; a bare C locale (common in
// containers and under su) would turn them into question marks, so it is taken as C.UTF-8.
void ChooseLocale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// The program's keys arrive as bytes: no echo, no line editing, no CR to LF, no flow
// control, no suspend or quit characters (DOS had neither). Ctrl+C stays SIGINT.
void ProgramModes(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  modes.c_lflag |= ISIG;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  tcsetattr(fd, TCSANOW, &modes);
}

// ncurses sizes its output buffer from the screen size it starts with, and writes whenever
// the buffer fills. Starting it as a large screen (then resizing to the real one) gives a
// buffer that holds any 80x25 frame, so a frame leaves in one write.
screen* StartScreen(std::FILE* out, std::FILE* in) {
  const char* lines = std::getenv("LINES");
  const char* columns = std::getenv("COLUMNS");
  const std::string savedLines = lines != nullptr ? lines : "";
  const std::string savedColumns = columns != nullptr ? columns : "";
  setenv("LINES", "200", 1);
  setenv("COLUMNS", "300", 1);
  screen* started = newterm(nullptr, out, in);
  auto put = [](const char* name, bool had, const std::string& value) {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  put("LINES", lines != nullptr, savedLines);
  put("COLUMNS", columns != nullptr, savedColumns);
  return started;
}

}  // namespace

TerminalPresenter::TerminalPresenter(int inFd, int outFd) : outFd_(outFd) {
  ChooseLocale();
  // The screen library gets its own descriptors, so closing its streams leaves ours open.
  auto open = [](int fd, const char* mode) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = copy >= 0 ? fdopen(copy, mode) : nullptr;
    if (stream == nullptr) CannotOpenTerminal(errno);
    return stream;
  };
  out_ = open(outFd, "w");
  in_ = open(inFd, "r");
  // Reading the terminal description takes one more descriptor. Without one the library
  // would only say that it found no description, so the lack is named here.
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) CannotOpenTerminal(errno);
  ::close(probe);
  if (!TerminalTypeUsable(outFd)) RefuseTerminalType();
  screen_ = StartScreen(out_, in_);
  if (screen_ == nullptr) RefuseTerminalType();
  set_term(screen_);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  typeahead(-1);  // a frame is never cut short by keys waiting
  ProgramModes(inFd);
  def_prog_mode();

  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  } else {
    resize_term(kScreenRows, kScreenCols);
  }
  // Until it has once come back from endwin, ncurses also flushes at every cursor move
  // (several writes a frame); one round trip before the first frame ends that.
  refresh();
  endwin();
  refresh();

  if (has_colors()) {
    start_color();
    depth_ = DepthOf(COLORS, tigetflag("RGB") > 0);
    // Pair 0 is light grey on black, so terminals with only 64 pairs hold all 64.
    const TerminalColours grey = ColoursFor(depth_, 7, 0);
    assume_default_colors(grey.fg, grey.bg);
    pairs_.emplace(std::pair{grey.fg, grey.bg}, short{0});
  }
  reportsMouse_ = !Capability("kmous").empty();
  keypadOn_ = Capability("smkx");
  keypadOff_ = Capability("rmkx");
  leaveModes_ = keypadOff_ + Capability("cnorm") + Capability("rmcup");
  curs_set(0);
  shownCursorVisible_ = false;
}

TerminalPresenter::~TerminalPresenter() {
  if (!isendwin()) endwin();
  delscreen(screen_);
  std::fclose(out_);
  std::fclose(in_);
}

void TerminalPresenter::MakeAttr(std::uint8_t attr) {
  const TerminalColours colours = ColoursFor(depth_, AttrFg(attr), AttrBg(attr));
  attr_t bits = A_NORMAL;
  if (colours.bold) bits |= A_BOLD;
  if (colours.reverse) bits |= A_REVERSE;
  short pair = 0;
  if (depth_ != ColourDepth::Mono) {
    // Pairs go by terminal colours: on 8 colours many attributes share one.
    const auto key = std::pair{colours.fg, colours.bg};
    const auto found = pairs_.find(key);
    if (found != pairs_.end()) {
      pair = found->second;
    } else if (nextPair_ < COLOR_PAIRS && init_extended_pair(nextPair_, colours.fg, colours.bg) == OK) {
      pair = static_cast<short>(nextPair_++);
      pairs_.emplace(key, pair);
    }
  }
  attrBits_[attr] = bits;
  attrPair_[attr] = pair;
  attrMade_[attr] = true;
}

void TerminalPresenter::DrawCell(int row, int col, const Cell& cell) {
  if (!attrMade_[cell.attr]) MakeAttr(cell.attr);
  const wchar_t glyph[2] = {static_cast<wchar_t>(GlyphOf(cell.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, glyph, attrBits_[cell.attr], attrPair_[cell.attr], nullptr);
  mvadd_wch(row - 1, col - 1, &cc);  // the bottom-right cell reports ERR but is drawn
}

bool TerminalPresenter::Take(const TextScreen& screen, std::optional<PointerCell> pointer) {
  bool changed = !hasFrame_;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      Cell& cell = frame_[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
      if (cell != screen.At(row, col)) {
        cell = screen.At(row, col);
        changed = true;
      }
    }
  }
  hasFrame_ = true;
  cursorRow_ = screen.cursorRow();
  cursorCol_ = std::min(screen.cursorCol(), kScreenCols);
  cursorVisible_ = screen.cursorVisible();
  pointer_ = pointer;
  return changed;
}

void TerminalPresenter::ShowSizeRequest() {
  erase();
  const std::vector<std::string> lines = WrapWords(kSizeRequest, COLS);
  for (int row = 0; row < LINES && row < static_cast<int>(lines.size()); ++row) {
    mvaddstr(row, 0, lines[static_cast<std::size_t>(row)].c_str());
  }
  if (shownCursorVisible_) curs_set(0);
  shownCursorVisible_ = false;
  refresh();
}

void TerminalPresenter::Show() {
  if (LINES < kScreenRows || COLS < kScreenCols) {
    if (!small_ || repaint_) ShowSizeRequest();
    small_ = true;
    repaint_ = false;
    return;
  }
  if (small_) repaint_ = true;
  small_ = false;
  if (!hasFrame_) return;

  ScreenCells composed = frame_;
  if (pointer_ && pointer_->row >= 1 && pointer_->row <= kScreenRows && pointer_->col >= 1 &&
      pointer_->col <= kScreenCols) {
    Cell& cell = composed[static_cast<std::size_t>((pointer_->row - 1) * kScreenCols + pointer_->col - 1)];
    cell.attr ^= kPointerXor;
  }

  bool changed = false;
  if (repaint_) erase();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const auto index = static_cast<std::size_t>((row - 1) * kScreenCols + col - 1);
      if (repaint_ || composed[index] != shown_[index]) {
        DrawCell(row, col, composed[index]);
        changed = true;
      }
    }
  }
  shown_ = composed;
  repaint_ = false;

  if (cursorVisible_ != shownCursorVisible_) {
    curs_set(cursorVisible_ ? 1 : 0);
    shownCursorVisible_ = cursorVisible_;
    changed = true;
  }
  if (cursorVisible_ && (cursorRow_ != shownRow_ || cursorCol_ != shownCol_)) changed = true;
  if (!changed) return;
  move(cursorRow_ - 1, cursorCol_ - 1);
  shownRow_ = cursorRow_;
  shownCol_ = cursorCol_;
  refresh();
}

void TerminalPresenter::Resize() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  clearok(curscr, TRUE);
  repaint_ = true;
  Show();
}

void TerminalPresenter::Leave() {
  endwin();
  std::fflush(out_);
}

void TerminalPresenter::Reenter() {
  reset_prog_mode();
  clearok(curscr, TRUE);
  repaint_ = true;
  shownCursorVisible_ = !cursorVisible_;  // endwin showed the cursor: set it again
  Show();
  if (!hasFrame_ || small_) refresh();
}

void TerminalPresenter::Bell() { beep(); }

}  // namespace platform
