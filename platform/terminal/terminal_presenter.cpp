// The presenter over ncurses' terminfo library.
#include "platform/terminal/terminal_presenter.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_bytes.h"
#include "platform/terminal/terminal_guard.h"

// term.h defines short macros for every capability; none of them is used here by name.
#undef lines
#undef columns
#undef bell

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

// Colours need a number of them and a way to set both the foreground and the background.
bool HasColours() {
  auto has = [](const char* name) { return !TerminfoString(name).empty(); };
  return tigetnum("colors") > 0 && tigetnum("pairs") > 0 &&
         ((has("setaf") && has("setab")) || (has("setf") && has("setb")) || has("scp"));
}

// The refusal says what would help where something would: a TERM to set, or the terminal's
// own terminfo entry, which a minimal system lacks for the newer emulators.
[[noreturn]] void RefuseTerminalType(bool described) {
  const char* set = std::getenv("TERM");
  const std::string term = set != nullptr ? set : "";
  std::string line = "Cannot use the terminal type \"" + term + "\".";
  if (term.empty()) {
    line += " TERM is not set: set it to the terminal's type (TERM=xterm-256color suits most).";
  } else if (!described) {
    line += " terminfo has no entry for it: install the one that comes with the terminal (kitty-terminfo for"
            " kitty, ncurses-term for most others), or run with TERM=xterm-256color.";
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::exit(1);
}

[[noreturn]] void CannotOpenTerminal(const char* reason) {
  std::fprintf(stderr, "Cannot open the terminal: %s.\n", reason);
  std::exit(1);
}

[[noreturn]] void CannotOpenTerminal(int error) { CannotOpenTerminal(std::strerror(error)); }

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

TerminalPresenter::TerminalPresenter(int inFd, int outFd, CodePage codePage, const HostCharset& charset)
    : inFd_(inFd), outFd_(outFd), glyphs_(codePage) {
  // Without a terminal to read keys from (no controlling terminal, input redirected) the
  // program could only draw its screen unseen and end at its first read.
  if (isatty(inFd) == 0) CannotOpenTerminal("the input is not a terminal");
  // Reading the terminal description takes one more descriptor, and signals wake the
  // program's waits through a pipe. Without a descriptor the library would only say that it
  // found no description, and signals would go unseen, so the lack is named here.
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe < 0) CannotOpenTerminal(errno);
  ::close(probe);
  if (terminal_guard::WakeFd() < 0) CannotOpenTerminal(EMFILE);
  int found = 0;
  if (setupterm(nullptr, outFd, &found) != OK) RefuseTerminalType(false);
  // A type that cannot show the screen is refused before any output or change of modes.
  if (!TerminalTypeUsable()) RefuseTerminalType(true);
  ProgramModes(inFd);
  tcgetattr(inFd, &programModes_);

  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  }

  if (HasColours()) depth_ = DepthOf(tigetnum("colors"), tigetflag("RGB") > 0);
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
  const bool margins = tigetflag("am") > 0;
  traits.lastCellScrolls = margins && tigetflag("xenl") <= 0;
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
  if (charset.kind() != HostCharset::Kind::Utf8) {
    glyphs_ = TerminalGlyphs(codePage, charset,
                             AlternateSet{TerminfoString("acsc"), TerminfoString("smacs"), TerminfoString("rmacs")});
  }
  // Another program may have left insert mode on or the margins changed; the frames count on
  // overwriting and on the margins the description names.
  enterScreen_ = TerminfoString("smcup") + TerminfoString("rmir");
  if (const std::string on = TerminfoString("smam"), off = TerminfoString("rmam"); !on.empty() && !off.empty()) {
    enterScreen_ += margins ? on : off;
  }
  if (glyphs_.usesAlternate()) enterScreen_ += TerminfoString("enacs");
  leaveScreen_ = traits.showCursor + TerminfoString("rmcup");
  writer_ = std::make_unique<FrameWriter>(depth_, std::move(traits), glyphs_);
  leaveModes_ = writer_->ResetBytes() + keypadOff_ + leaveScreen_;
}

TerminalPresenter::~TerminalPresenter() { del_curterm(cur_term); }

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
  const std::vector<std::string> lines = WrapWords(kSizeRequest, cols_);
  for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
    const char* move = tiparm(cup_.c_str(), row, 0);
    if (move != nullptr) bytes += move;
    bytes += lines[static_cast<std::size_t>(row)];
  }
  Send(bytes);
  requestShown_ = true;
}

void TerminalPresenter::Show() {
  if (rows_ < kScreenRows || cols_ < kScreenCols) {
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
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  }
  writer_->Forget();
  requestShown_ = false;
  Show();
}

void TerminalPresenter::Leave() {
  // The cursor goes to the bottom line first, where a terminal without an alternate screen
  // goes on below what the program drew.
  std::string bytes = writer_->LeaveBytes();
  if (const char* bottom = tiparm(cup_.c_str(), rows_ - 1, 0)) bytes += bottom;
  Send(bytes + leaveScreen_);
}

void TerminalPresenter::Reenter() {
  tcsetattr(inFd_, TCSANOW, &programModes_);
  Send(enterScreen_);
  writer_->Forget();
  requestShown_ = false;
  Show();
}

void TerminalPresenter::Bell() {
  // A terminal without a bell flashes its screen instead.
  const std::string bell = TerminfoString("bel");
  Send(bell.empty() ? TerminfoString("flash") : bell);
}

}  // namespace platform
