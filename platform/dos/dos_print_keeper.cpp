// The printer command's keeper process (see dos_print_keeper.h). It runs in a child forked
// from a program that may have threads, so it allocates nothing and uses system calls only.
#include "platform/dos/dos_print_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform::print_keeper {

namespace {

// The keeper's descriptors once it has set itself up.
constexpr int kControl = 3;

// How long the command and its processes are given to end after SIGTERM, before SIGKILL.
constexpr int kGraceMs = 1000;

[[noreturn]] void Fail() { ::_exit(127); }

// No handler of the program's runs in the keeper or, before its exec, in the command; what
// the program ignores stays ignored, as for any command it starts. SIGCHLD is the keeper's.
void DropHandlers() {
  for (int signo = 1; signo < NSIG; ++signo) {
    struct sigaction current {};
    if (::sigaction(signo, nullptr, &current) != 0) continue;
    if (signo != SIGCHLD && (current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL)) continue;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signo, &standard, nullptr);
  }
}

// 0: the job's input, 1 and 2: /dev/null, kControl: the socket; nothing else of the program's.
void TakeDescriptors(const Setup& setup) {
  const int input = ::fcntl(setup.input, F_DUPFD_CLOEXEC, 10);
  const int control = ::fcntl(setup.control, F_DUPFD_CLOEXEC, 10);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (input < 0 || control < 0 || nowhere < 0) Fail();
  if (::dup2(input, 0) < 0 || ::dup2(nowhere, 1) < 0 || ::dup2(nowhere, 2) < 0 || ::dup2(control, kControl) < 0) Fail();
  ::fcntl(kControl, F_SETFD, FD_CLOEXEC);
  if (::syscall(SYS_close_range, kControl + 1, ~0U, 0) != 0) {
    for (long fd = kControl + 1; fd < setup.mostDescriptors; ++fd) ::close(static_cast<int>(fd));
  }
}

// Starts the command in a process group of its own; its pid, or -1 when it did not start.
pid_t StartCommand(const Setup& setup) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    ::setpgid(0, 0);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);  // a printer that went away ends the command
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve("/bin/sh", setup.argv, setup.envp);
    const int error = errno;
    (void)!::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return -1;
  }
  // Nothing comes through the report when the exec succeeded: it closes at the exec.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    int status;
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return pid;
}

pid_t ParseNumber(const char* text, const char* end) {
  pid_t value = 0;
  for (; text < end && *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

// The parent of process `name` (a decimal pid), or 0 when it cannot be read.
pid_t ParentOf(const char* name) {
  char path[48] = "/proc/";
  std::size_t at = 6;
  for (const char* c = name; *c != '\0' && at < sizeof path - 6; ++c) path[at++] = *c;
  for (const char* c = "/stat"; *c != '\0'; ++c) path[at++] = *c;
  path[at] = '\0';
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char stat[512];
  const ssize_t got = ::read(fd, stat, sizeof stat);
  ::close(fd);
  if (got <= 0) return 0;
  // "pid (name) state ppid ...": the name may hold anything, so the last ")" ends it.
  const char* end = stat + got;
  const char* paren = nullptr;
  for (const char* c = stat; c < end; ++c) {
    if (*c == ')') paren = c;
  }
  if (paren == nullptr || end - paren < 5) return 0;
  return ParseNumber(paren + 4, end);
}

// Sends the signal to every child of the keeper: the command, and every process of it that
// was orphaned, whatever group or session it moved to. A child not yet reaped keeps its pid,
// so no other process is ever hit.
void SignalChildren(int signo) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return;
  const pid_t self = ::getpid();
  alignas(8) char buffer[8192];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      const char* record = buffer + at;
      unsigned short length;
      __builtin_memcpy(&length, record + 16, sizeof length);
      const char* name = record + 19;
      if (name[0] >= '1' && name[0] <= '9' && ParentOf(name) == self) {
        ::kill(ParseNumber(name, record + length), signo);
      }
      at += length;
    }
  }
  ::close(proc);
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Reaps every child that has ended and notes the command's status when it is among them;
// false when no child is left.
bool ReapEnded(pid_t command, bool& commandEnded, int& commandStatus) {
  int status;
  pid_t pid;
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    if (pid == command) {
      commandEnded = true;
      commandStatus = status;
    }
  }
  return pid == 0;
}

void DrainSignals(int childSignals) {
  signalfd_siginfo info;
  while (::read(childSignals, &info, sizeof info) > 0) {
  }
}

std::int64_t NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// The command and everything it started: SIGTERM first, and what is left after the grace
// SIGKILL, until the keeper has no child left. A killed process's children come to the
// keeper, so they are met in the next round. The command's group is signalled only while
// the command is not reaped, so that its number still names that group.
[[noreturn]] void EndAll(pid_t command, bool commandEnded, int childSignals) {
  int status = 0;
  if (!commandEnded) ::kill(-command, SIGTERM);
  SignalChildren(SIGTERM);
  const std::int64_t graceEnds = NowMs() + kGraceMs;
  for (;;) {
    if (!ReapEnded(command, commandEnded, status)) ::_exit(1);
    const std::int64_t left = graceEnds - NowMs();
    if (left <= 0) break;
    pollfd ended{childSignals, POLLIN, 0};
    if (::poll(&ended, 1, static_cast<int>(left)) > 0) DrainSignals(childSignals);
  }
  for (;;) {
    if (!commandEnded) ::kill(-command, SIGKILL);
    SignalChildren(SIGKILL);
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid == command) commandEnded = true;
    if (!ReapEnded(command, commandEnded, status)) ::_exit(1);
  }
}

}  // namespace

void Run(const Setup& setup) {
  DropHandlers();
  ::setpgid(0, 0);  // keys at the terminal are the program's business, not the printer's
  TakeDescriptors(setup);
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) Fail();
  sigset_t childEnded;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  const int childSignals = ::signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
  if (childSignals < 0) Fail();
  const pid_t command = StartCommand(setup);
  if (command < 0) Fail();
  // The keeper holds no end of the job's pipe: a command that goes away is a broken pipe to
  // the program at once.
  ::close(0);
  if (::send(kControl, &kStarted, 1, MSG_NOSIGNAL) != 1) EndAll(command, false, childSignals);

  bool commandEnded = false;
  int commandStatus = 0;
  bool jobDone = false;
  bool programThere = true;
  for (;;) {
    pollfd waits[2] = {{programThere ? kControl : -1, POLLIN, 0}, {childSignals, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents != 0) {
      DrainSignals(childSignals);
      ReapEnded(command, commandEnded, commandStatus);
    }
    if (waits[0].revents != 0) {
      char word = 0;
      const ssize_t got = ::read(kControl, &word, 1);
      if (got == 1 && word == kEndAll) EndAll(command, commandEnded, childSignals);
      if (got == 1 && word == kJobDone) jobDone = true;
      // The program has gone: the command goes on with what it was given.
      if (got == 0 || (got < 0 && errno != EINTR)) {
        programThere = false;
        jobDone = true;
      }
    }
    if (jobDone && commandEnded) ::_exit(ExitCode(commandStatus));
  }
}

}  // namespace platform::print_keeper
