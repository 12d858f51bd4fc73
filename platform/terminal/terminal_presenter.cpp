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

#include "platform/terminal/terminal_bytes.h"
#include "platform/terminal/terminal_guard.h"

// term.h defines short macros for every capability; none of them is used here by name.
#undef lines
#undef columns

namespace platform {

namespace {

// The DOS mouse driver's default text pointer: screen mask 77FFh keeps the character and
// clears blink and intensity, cursor mask 7700h then inverts the colours.
constexpr std::uint8_t kPointerAnd = 0x77;
constexpr std::uint8_t kPointerXor = 0x77;
constexpr std::string_view kAnsiCup = "\x1b[%i%p1%d;%p2%dH";
constexpr std::string_view kAnsiCsr = "\x1b[%i%p1%d;%p2%dr";
constexpr std::string_view kSizeRequest = "Please make this terminal at least 80 columns wide and 25 rows high.";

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
// a glass teletype (TERM=dumb) would run unseen.
bool TerminalTypeUsable() { return !TerminfoString("cup").empty() && !TerminfoString("clear").empty(); }

[[noreturn]] void RefuseTerminalType() {
  const char* term = std::getenv("TERM");
  std::fprintf(stderr, "Cannot use the terminal type \"%s\".\n", term != nullptr ? term : "");
  std::exit(1);
}

[[noreturn]] void CannotOpenTerminal(const char* reason) {
  std::fprintf(stderr, "Cannot open the terminal: %s.\n", reason);
  std::exit(1);
}

[[noreturn]] void CannotOpenTerminal(int error) { CannotOpenTerminal(std::strerror(error)); }

// Box drawing and the other glyphs of the code pages need a UTF-8 locale; a bare C locale (common in
// containers and under su) would turn them into question marks, so it is taken as C.UTF-8.
// Only the character type is taken from the user: the messages stay in English like the
// program's own, numbers keep their C form, and the other categories are not loaded at start.
void ChooseLocale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

// The program's keys arrive as bytes: no echo, no line editing, no CR to LF, no flow
// control, no suspend or quit characters (DOS had neither). Ctrl+C stays SIGINT and leaves
// the keys typed before it waiting. A line feed the frames send moves down only.
void ProgramModes(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return;
  modes.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
  modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  tcsetattr(fd, TCSANOW, &modes);
}

}  // namespace

TerminalPresenter::TerminalPresenter(int inFd, int outFd, CodePage codePage) : outFd_(outFd), codePage_(codePage) {
  // Without a terminal to read keys from (no controlling terminal, input redirected) the
  // program could only draw its screen unseen and end at its first read.
  if (isatty(inFd) == 0) CannotOpenTerminal("the input is not a terminal");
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
  screen_ = newterm(nullptr, out_, in_);
  if (screen_ == nullptr) RefuseTerminalType();
  set_term(screen_);
  // newterm has read the description and taken cbreak mode, but written nothing yet: a type
  // that cannot show the screen gets the shell's modes back and is refused before any output.
  if (!TerminalTypeUsable()) {
    reset_shell_mode();
    RefuseTerminalType();
  }
  // newterm itself takes cbreak mode; the rest of the program's modes come in one call below.
  noecho();
  nonl();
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
  // The screen library takes the terminal over (alternate screen, cleared); the frames are
  // the writer's from here on.
  refresh();
  curs_set(0);

  if (has_colors()) depth_ = DepthOf(tigetnum("colors"), tigetflag("RGB") > 0);
  reportsMouse_ = !TerminfoString("kmous").empty();
  keypadOn_ = TerminfoString("smkx");
  keypadOff_ = TerminfoString("rmkx");

  TerminalTraits traits;
  cup_ = TerminfoString("cup");
  const bool ansi = cup_ == kAnsiCup;
  if (!ansi) {
    traits.move = [cup = cup_](int row, int col) {
      const char* bytes = tiparm(cup.c_str(), row - 1, col - 1);
      return std::string(bytes != nullptr ? bytes : "");
    };
  }
  traits.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  traits.insertCell = TerminfoString("ich1");
  if (const std::string ich = TerminfoString("ich"); traits.insertCell.empty() && !ich.empty()) {
    if (const char* one = tiparm(ich.c_str(), 1)) traits.insertCell = one;
  }
  traits.scrollRegion = ansi && !traits.lastCellScrolls && TerminfoString("csr") == kAnsiCsr &&
                        TerminfoString("ind") == "\n" && TerminfoString("ri") == "\x1bM";
  traits.erasesInColour = ansi && tigetflag("bce") > 0;
  if (const std::string clear = TerminfoString("clear"); !clear.empty()) traits.clear = clear;
  traits.showCursor = TerminfoString("cnorm");
  traits.hideCursor = TerminfoString("civis");
  clear_ = traits.clear;
  hideCursor_ = traits.hideCursor;
  writer_ = std::make_unique<FrameWriter>(depth_, std::move(traits), codePage_);
  leaveModes_ = writer_->ResetBytes() + keypadOff_ + TerminfoString("cnorm") + TerminfoString("rmcup");
}

TerminalPresenter::~TerminalPresenter() {
  if (!isendwin()) endwin();
  delscreen(screen_);
  std::fclose(out_);
  std::fclose(in_);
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

void TerminalPresenter::Send(std::string_view bytes) {
  switch (WriteAll(outFd_, bytes)) {
    case Written::All: return;
    case Written::Gone: terminal_guard::EndAsHungUp();
    case Written::Failed:
      // What the terminal took of it is unknown: the next frame draws everything.
      writer_->Forget();
      requestShown_ = false;
      return;
  }
}

void TerminalPresenter::ShowSizeRequest() {
  writer_->Forget();
  std::string bytes = writer_->ResetBytes() + clear_ + hideCursor_;
  const std::vector<std::string> lines = WrapWords(kSizeRequest, COLS);
  for (int row = 0; row < LINES && row < static_cast<int>(lines.size()); ++row) {
    const char* move = tiparm(cup_.c_str(), row, 0);
    if (move != nullptr) bytes += move;
    bytes += lines[static_cast<std::size_t>(row)];
  }
  Send(bytes);
  requestShown_ = true;
}

void TerminalPresenter::Show() {
  if (LINES < kScreenRows || COLS < kScreenCols) {
    if (!small_ || !requestShown_) ShowSizeRequest();
    small_ = true;
    return;
  }
  if (small_) writer_->Forget();
  small_ = false;
  if (!hasFrame_) return;

  ScreenCells composed = frame_;
  if (pointer_ && pointer_->row >= 1 && pointer_->row <= kScreenRows && pointer_->col >= 1 &&
      pointer_->col <= kScreenCols) {
    Cell& cell = composed[static_cast<std::size_t>((pointer_->row - 1) * kScreenCols + pointer_->col - 1)];
    cell.attr = static_cast<std::uint8_t>((cell.attr & kPointerAnd) ^ kPointerXor);
  }
  Send(writer_->Frame(composed, cursorRow_, cursorCol_, cursorVisible_));
}

void TerminalPresenter::Resize() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  writer_->Forget();
  requestShown_ = false;
  Show();
}

void TerminalPresenter::Leave() {
  Send(writer_->LeaveBytes());
  endwin();
  std::fflush(out_);
}

void TerminalPresenter::Reenter() {
  reset_prog_mode();
  refresh();  // the screen library takes the terminal back (alternate screen, modes)
  writer_->Forget();
  requestShown_ = false;
  Show();
}

void TerminalPresenter::Bell() { beep(); }

}  // namespace platform
