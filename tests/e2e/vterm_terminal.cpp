// The pseudo-terminal and libvterm behind VTermTerminal. One thread: output is taken in only
// while the test waits or reads, which is enough since the program blocks at worst on a full
// pty buffer until then.
#include "e2e/vterm_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <gtest/gtest.h>

#include "platform/base/utf8.h"

// POSIX leaves this declaration to the program. Environment() walks the list to pass the test's
// own variables on.
extern char** environ;

namespace e2e {

#ifndef LUMAVEX_BIN_DIR
#error "LUMAVEX_BIN_DIR names the build's folder of executables"
#endif

std::string BinaryPath(std::string_view name) { return std::string(LUMAVEX_BIN_DIR) + "/" + std::string(name); }

std::string KeyBytes(Key key) {
  // There is no default label, so a compiler that checks enum switches can point at a key added
  // without bytes. A value outside the list ends at the empty string below, for which Send writes
  // nothing.
  switch (key) {
    case Key::Enter: return "\r";
    case Key::Esc: return "\x1b";
    case Key::Tab: return "\t";
    case Key::ShiftTab: return "\x1b[Z";
    case Key::Backspace: return "\x7f";
    case Key::Up: return "\x1b[A";
    case Key::Down: return "\x1b[B";
    case Key::Right: return "\x1b[C";
    case Key::Left: return "\x1b[D";
    case Key::Home: return "\x1b[H";
    case Key::End: return "\x1b[F";
    case Key::PgUp: return "\x1b[5~";
    case Key::PgDn: return "\x1b[6~";
    case Key::Ins: return "\x1b[2~";
    case Key::Del: return "\x1b[3~";
    // F1 to F4 are ESC O and a letter; from F5 on a key is a number and a tilde, and the numbers
    // skip 16 between F5 and F6.
    case Key::F1: return "\x1bOP";
    case Key::F2: return "\x1bOQ";
    case Key::F3: return "\x1bOR";
    case Key::F4: return "\x1bOS";
    case Key::F5: return "\x1b[15~";
    case Key::F6: return "\x1b[17~";
    case Key::F7: return "\x1b[18~";
    case Key::F8: return "\x1b[19~";
    case Key::F9: return "\x1b[20~";
    case Key::F10: return "\x1b[21~";
  }
  return {};
}

// The column goes before the row, the reverse of the parameters: a left drag at row 5, column 10
// gives ESC [<32;10;5M. Only the final letter tells a release (m) from a press (M). Move and the
// wheel have fixed codes, so button has no effect on them.
std::string MouseBytes(MouseAction action, int row, int col, int button) {
  int code = button;
  char final = 'M';
  switch (action) {
    case MouseAction::Press: break;
    case MouseAction::Release: final = 'm'; break;
    case MouseAction::Drag: code += 32; break;
    case MouseAction::Move: code = 35; break;
    case MouseAction::WheelUp: code = 64; break;
    case MouseAction::WheelDown: code = 65; break;
  }
  return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col) + ";" + std::to_string(row) + final;
}

// The libvterm side of the terminal, with the state its callbacks report. libvterm is handed this
// object's address as user data, so the object must stay where it was made; VTermTerminal holds it
// through a pointer for its whole life.
struct VTermTerminal::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;
  std::string* capture = nullptr;  // while set, what the emulator sends goes here instead
  bool cursorVisible = true;
  bool altScreen = false;
  int mouse = VTERM_PROP_MOUSE_NONE;
  VTermPos cursor{0, 0};

  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) self->mouse = value->number;
    // 1 accepts the change; libvterm does not store a property whose callback returned 0.
    return 1;
  }
  // libvterm counts from 0; cursorRow() and cursorCol() add the 1.
  static int MoveCursor(VTermPos pos, VTermPos, int, void* user) {
    static_cast<Emulator*>(user)->cursor = pos;
    return 1;
  }
  // Answers the program's queries (cursor position, device attributes) as a terminal would.
  static void Output(const char* bytes, size_t len, void* user) {
    auto* self = static_cast<Emulator*>(user);
    // Diverted bytes never reach the program, which lets keypadTransmit() try a key without typing
    // it.
    if (self->capture != nullptr) {
      self->capture->append(bytes, len);
      return;
    }
    // A write may take only part of the bytes, so the rest is tried again. Before the pty is open
    // and after Hangup master is -1 and the answer is dropped.
    while (len > 0 && self->master >= 0) {
      const ssize_t n = write(self->master, bytes, len);
      if (n <= 0) return;
      bytes += n;
      len -= static_cast<size_t>(n);
    }
  }

  // libvterm keeps a pointer to this table rather than a copy, so it must live as long as the
  // screen does.
  VTermScreenCallbacks callbacks{};

  Emulator(int rows, int cols, bool utf8) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    vterm_output_set_callback(vt, &Output, this);
    screen = vterm_obtain_screen(vt);
    callbacks.settermprop = &SetTermProp;
    callbacks.movecursor = &MoveCursor;
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    // The reset comes after the callbacks are set, so the initial property values are reported
    // through them too. Without the enabling call before it, libvterm would keep no separate
    // alternate screen.
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
};

namespace {

std::vector<std::string> Environment(const TerminalOptions& options) {
  std::vector<std::pair<std::string, std::string>> vars = {{"TERM", "xterm-256color"},
                                                           {"LC_ALL", "C.UTF-8"}};
  for (const auto& [name, value] : options.env) {
    bool replaced = false;
    for (auto& var : vars) {
      if (var.first == name) {
        var.second = value;
        replaced = true;
      }
    }
    if (!replaced) vars.emplace_back(name, value);
  }
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string name(text.substr(0, text.find('=')));
    // Curses programs can take these in place of the pty's real size, so inherited values would
    // give a wrong screen and hide a later resize.
    if (name == "LINES" || name == "COLUMNS") continue;
    bool overridden = false;
    for (const auto& var : vars) overridden = overridden || var.first == name;
    if (!overridden) env.emplace_back(text);
  }
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

VTermTerminal::VTermTerminal(const std::string& program, std::vector<std::string> args,
                             TerminalOptions options)
    : rows_(options.rows), cols_(options.cols), lastOutput_(std::chrono::steady_clock::now()),
      lastInput_(lastOutput_),
      emulator_(std::make_unique<Emulator>(options.rows, options.cols, options.utf8)) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The size is set before the program exists, so its first query already finds the right rows and
  // columns.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    // A status of -1 counts as ended, yet is neither a normal exit nor a signal: exited() is true
    // while exitCode() and exitSignal() stay empty.
    status_ = -1;
    return;
  }
  // Without this the program would inherit a copy of the master, and closing ours in Hangup would
  // no longer hang up the terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  emulator_->master = master_;
  const bool stateGiven = std::any_of(options.env.begin(), options.env.end(),
                                      [](const auto& var) { return var.first == "LUMAVEX_STATE"; });
  if (!stateGiven) {
    try {
      stateFolder_.emplace("lumavex-state");
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      status_ = -1;
      return;
    }
    // The program's own, also when it runs as another user.
    if (options.user && chown(stateFolder_->path().c_str(), options.user->first, options.user->second) != 0) {
      ADD_FAILURE() << "state folder for the user: " << std::strerror(errno);
    }
    options.env.emplace_back("LUMAVEX_STATE", stateFolder_->path().string());
  }

  // All that execve needs is laid out before the fork, leaving the child nothing to allocate. The
  // pointer arrays point into argvText and envCopy, so neither may change once they are filled;
  // both must end with a null pointer.
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  const std::vector<std::string> envText = Environment(options);
  std::vector<char*> argv;
  for (auto& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = envText;
  std::vector<char*> envp;
  for (auto& var : envCopy) envp.push_back(var.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    const int childSlave = dup(slave_);
    close(slave_);
    // login_tty starts a new session with the pty as its controlling terminal and as descriptors
    // 0, 1 and 2. The program thereby leads a process group numbered pid_, which SignalGroup
    // relies on.
    if (login_tty(childSlave) != 0) _exit(126);
    // The user is changed last, since the groups can no longer be set once root is given up. The
    // chdir below then runs with the new user's rights.
    if (options.user && (setgroups(0, nullptr) != 0 || setgid(options.user->second) != 0 ||
                         setuid(options.user->first) != 0)) {
      _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    // The program starts as from a shell: default dispositions, nothing blocked.
    for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH}) signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // _exit skips the exit handlers and buffered output copied from the test process. A failed
    // exec shows as exit code 127, a failed step before it as 126.
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    status_ = -1;
  }
}

VTermTerminal::~VTermTerminal() {
  // status_ is set once the program has been reaped; its pid may then belong to another process
  // and must not be killed. SIGKILL cannot be caught and also ends a stopped program, so the
  // blocking waitpid returns and leaves no zombie.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Loops over partial writes and retries one broken off by a signal. After Hangup nothing is
// written and no failure is reported.
void VTermTerminal::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  lastInput_ = std::chrono::steady_clock::now();
}

void VTermTerminal::PressKeypadEnter() {
  // Takes in a keypad mode change the program has already written, since the mode decides which
  // bytes the emulator sends through Output.
  Pump(0);
  vterm_keyboard_key(emulator_->vt, VTERM_KEY_KP_ENTER, VTERM_MOD_NONE);
  lastInput_ = std::chrono::steady_clock::now();
}

void VTermTerminal::Reap() {
  // A process can be reaped only once, so the first result is kept. WNOHANG returns at once while
  // the program runs, and a merely stopped program is not reported as ended.
  if (pid_ <= 0 || status_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
}

void VTermTerminal::Pump(int waitMs) {
  if (master_ < 0) {  // after Hangup only the program's end is left to see
    // Sleeping here keeps WaitUntil from spinning when there is no descriptor left to poll.
    if (waitMs > 0) usleep(static_cast<useconds_t>(waitMs) * 1000);
    Reap();
    return;
  }
  pollfd pfd{master_, POLLIN, 0};
  int timeout = waitMs;
  while (poll(&pfd, 1, timeout) > 0 && (pfd.revents & POLLIN) != 0) {
    char buffer[8192];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<size_t>(n));
    // A read may end inside an escape sequence or a UTF-8 character; libvterm keeps its parser
    // state and goes on with the next piece.
    vterm_input_write(emulator_->vt, buffer, static_cast<size_t>(n));
    lastOutput_ = std::chrono::steady_clock::now();
    // Only the first poll may wait; the later ones just drain what is already there.
    timeout = 0;
  }
  vterm_screen_flush_damage(emulator_->screen);
  Reap();
}

// The condition is tested before the deadline, so it runs at least once even with a zero timeout,
// and once more after the last wait. Waits are cut into slices of at most 20 ms because some
// conditions, such as quiet or the program's end, come true without any output.
bool VTermTerminal::WaitUntil(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Pump(0);
    if (condition()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::duration_cast<Millis>(deadline - now).count();
    Pump(static_cast<int>(std::min<long long>(left, 20)));
  }
}

bool VTermTerminal::WaitForText(std::string_view text, Millis timeout) {
  return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeout);
}

bool VTermTerminal::WaitForRowText(int row, std::string_view text, Millis timeout) {
  return WaitUntil([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

// With the default 200 ms, a key at 0 ms answered by output at 150 ms gives quiet at 350 ms at the
// earliest.
bool VTermTerminal::WaitForQuiet(Millis quiet, Millis timeout) {
  // Quiet counts from the later of the last output and the last input, so a wait right after
  // a key gives the program time to answer it before the screen is taken as settled.
  return WaitUntil([&] { return std::chrono::steady_clock::now() - std::max(lastOutput_, lastInput_) >= quiet; },
                   timeout);
}

// Pump reads before it reaps, so the program can write and end between the two; the extra Pump
// fetches those bytes, which the slave kept open here leaves readable.
bool VTermTerminal::WaitForExit(Millis timeout) {
  const bool ended = WaitUntil([&] { return status_.has_value(); }, timeout);
  Pump(0);  // whatever it wrote last
  return ended;
}

ScreenCell VTermTerminal::Cell(int row, int col) {
  Pump(0);
  ScreenCell out;
  VTermScreenCell cell{};
  // A position off the screen gives a plain blank cell with no colours set, not a failure.
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return out;
  vterm_screen_get_cell(emulator_->screen, VTermPos{row - 1, col - 1}, &cell);
  out.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  out.bold = cell.attrs.bold != 0;
  out.reverse = cell.attrs.reverse != 0;
  auto convert = [this](VTermColor colour, bool isDefault) {
    Colour c;
    c.isDefault = isDefault;
    // The index must be read before the conversion below, which overwrites colour in place with
    // its RGB form. The lambda works on a copy, so the cell itself is unchanged.
    if (!isDefault && VTERM_COLOR_IS_INDEXED(&colour)) c.index = colour.indexed.idx;
    vterm_screen_convert_color_to_rgb(emulator_->screen, &colour);
    c.red = colour.rgb.red;
    c.green = colour.rgb.green;
    c.blue = colour.rgb.blue;
    return c;
  };
  out.fg = convert(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  out.bg = convert(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  return out;
}

// Trailing blanks go whatever their background, so a coloured but textless row reads as empty, as
// does a row number off the screen.
std::string VTermTerminal::RowText(int row) {
  Pump(0);
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(emulator_->screen, VTermPos{row - 1, col - 1}, &cell);
    platform::AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string VTermTerminal::ScreenText() {
  std::string text;
  // RowText takes in new output for each row, so while a frame is still arriving the rows can come
  // from different moments. A WaitForQuiet beforehand gives one settled frame.
  for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
  return text;
}

int VTermTerminal::cursorRow() {
  Pump(0);
  return emulator_->cursor.row + 1;
}

int VTermTerminal::cursorCol() {
  Pump(0);
  return emulator_->cursor.col + 1;
}

bool VTermTerminal::cursorVisible() {
  Pump(0);
  return emulator_->cursorVisible;
}

bool VTermTerminal::mouseReporting() {
  Pump(0);
  return emulator_->mouse != VTERM_PROP_MOUSE_NONE;
}

bool VTermTerminal::altScreen() {
  Pump(0);
  return emulator_->altScreen;
}

bool VTermTerminal::canonicalEcho() {
  termios modes{};
  // These modes live in the kernel's terminal, not in the output, so no Pump is needed. After
  // Hangup slave_ is -1, the call fails and the answer is false.
  if (tcgetattr(slave_, &modes) != 0) return false;
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}

bool VTermTerminal::keypadTransmit() {
  Pump(0);
  std::string sent;
  // The mode is found by pressing the keypad's Enter in the emulator and looking at what it would
  // send. The pointer must be cleared afterwards, or later answers to the program would go to a
  // string that is gone.
  emulator_->capture = &sent;
  vterm_keyboard_key(emulator_->vt, VTERM_KEY_KP_ENTER, VTERM_MOD_NONE);
  emulator_->capture = nullptr;
  return sent == "\x1bOM";
}

void VTermTerminal::Resize(int rows, int cols) {
  // Output written for the old size is taken in at that size. The emulator is then resized before
  // the kernel is told, so the repaint that follows meets the new size.
  Pump(0);
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(emulator_->vt, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel sends SIGWINCH only when the size really changes; to force a repaint at the same
  // size, go to another size and back.
  ioctl(master_, TIOCSWINSZ, &size);
  // The program answers a resize as it answers a key: a wait for quiet gives it the time.
  // Without this a wait right after a resize could end before the repaint came, leaving
  // whatever the emulator made of the old screen at the new size (which depends on its
  // version: some keep the rows where they were, some move them).
  lastInput_ = std::chrono::steady_clock::now();
}

void VTermTerminal::Signal(int signo) {
  if (pid_ > 0 && !status_) kill(pid_, signo);
}

void VTermTerminal::SignalGroup(int signo) {
  // A negative id addresses the whole process group.
  if (pid_ > 0 && !status_) kill(-pid_, signo);
}

bool VTermTerminal::ProcessStopped(pid_t pid) {
  // The state follows the command name, which is in parentheses and may hold blanks.
  const std::string stat = testing_support::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // Searching from the end copes with a name that itself holds a parenthesis. In "12 (a) b) T 1"
  // the last one is followed by a blank and then the state, hence the step of 2.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

std::vector<pid_t> VTermTerminal::ChildrenOf(pid_t pid) {
  std::vector<pid_t> found;
  // The list belongs to the main thread, so children started by another thread of the process are
  // not in it.
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  const std::string ids = testing_support::ReadFile(task + "/children");
  std::size_t at = 0;
  while (at < ids.size()) {
    // The min turns a missing blank into the end of the text. "12 345 " gives 12 from positions 0
    // to 2, then 345 from 3 to 6, and stops at 7.
    const std::size_t end = std::min(ids.find(' ', at), ids.size());
    if (end > at) found.push_back(static_cast<pid_t>(std::stol(ids.substr(at, end - at))));
    at = end + 1;
  }
  return found;
}

void VTermTerminal::Hangup() {
  // Keeps the last output before the descriptors go; the screen stays readable afterwards.
  Pump(0);
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
  if (master_ >= 0) close(master_);
  master_ = -1;
  // The closed number may be given to another file, so the emulator must not write to it any more.
  emulator_->master = -1;
}

bool VTermTerminal::exited() {
  Reap();
  return status_.has_value();
}

std::optional<int> VTermTerminal::exitCode() {
  Reap();
  // Empty while the program runs and also when a signal ended it; exitSignal() covers that second
  // case.
  if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

std::optional<int> VTermTerminal::exitSignal() {
  Reap();
  if (!status_ || !WIFSIGNALED(*status_)) return std::nullopt;
  return WTERMSIG(*status_);
}

}  // namespace e2e
