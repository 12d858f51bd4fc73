// The printer device over a host file or a command's standard input (see dos_printer.h).
#include "platform/dos/dos_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_print_keeper.h"

extern char** environ;

namespace platform {

namespace {

bool InjectedFault(FaultInjector* injector, const std::string& setting, int& error) {
  if (injector == nullptr) return false;
  const std::optional<int> fault = injector->Fault(HostOp::Device, setting);
  if (fault) error = *fault;
  return fault.has_value();
}

using Clock = std::chrono::steady_clock;

// How long the keeper may take to end a job's processes: their grace after SIGTERM, and a
// moment for those killed then.
constexpr std::chrono::seconds kKeeperEnds{5};

// The milliseconds left until a deadline, for poll.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Waits until the process has ended, at most until the deadline, without reaping it; true
// when it has ended. (A host without process descriptors waits as long as it takes.)
bool EndsBy(pid_t pid, Clock::time_point deadline) {
  // Through syscall: glibc 2.36's declaration of pidfd_open lacks C linkage for C++.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    return true;
  }
  pollfd ended{handle, POLLIN, 0};
  int polled;
  do {
    polled = ::poll(&ended, 1, Remaining(deadline));
  } while (polled < 0 && errno == EINTR);
  ::close(handle);
  return polled > 0;
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Starts the command's keeper (see dos_print_keeper.h) and under it the command, with its
// standard input on a pipe; its output goes nowhere, since the screen belongs to the
// program. The write end, which never blocks, or -1; `keeper` and `control` are the
// keeper's pid and the program's end of its socket.
int StartCommand(const std::string& command, pid_t& keeper, int& control) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  int sockets[2];
  const int flags = ::fcntl(ends[1], F_GETFL);
  if (flags < 0 || ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK) != 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    errno = error;
    return -1;
  }
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  const print_keeper::Setup setup{const_cast<char* const*>(argv), environ, ends[0], sockets[1], ::sysconf(_SC_OPEN_MAX)};
  // The child starts with every signal blocked, so no handler of the program's runs in it.
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) print_keeper::Run(setup);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(ends[0]);
  ::close(sockets[1]);
  char word = 0;
  ssize_t got = -1;
  if (pid > 0) {
    do {
      got = ::read(sockets[0], &word, 1);
    } while (got < 0 && errno == EINTR);
  }
  if (got != 1 || word != print_keeper::kStarted) {
    if (pid > 0) Reap(pid);
    ::close(sockets[0]);
    ::close(ends[1]);
    errno = pid < 0 ? forkError : ECHILD;
    return -1;
  }
  keeper = pid;
  control = sockets[0];
  return ends[1];
}

// A word to the keeper; one that has gone needs none.
void Tell(int control, char word) { (void)::send(control, &word, 1, MSG_NOSIGNAL); }

// A write with SIGPIPE held back, so a command that went away is an EPIPE and not the end
// of the program. The descriptor never blocks: a printer that takes nothing for the timeout
// is ETIMEDOUT. Returns the errno of a failure, or 0.
int WriteAll(int fd, std::string_view bytes, std::chrono::milliseconds timeout) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  int error = 0;
  Clock::time_point deadline = Clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      deadline = Clock::now() + timeout;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      error = errno;
      break;
    }
    // The deadline is looked at here too: a device whose poll says ready while its writes
    // take nothing must not keep the loop going.
    const int left = Remaining(deadline);
    pollfd ready{fd, POLLOUT, 0};
    const int polled = left == 0 ? 0 : ::poll(&ready, 1, left);
    if (polled == 0) {
      error = ETIMEDOUT;
      break;
    }
    if (polled < 0 && errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (error == EPIPE && !sigismember(&previous, SIGPIPE)) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);  // the SIGPIPE this write raised
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

}  // namespace

std::unique_ptr<Printer> Printer::Open(const std::string& setting, std::chrono::milliseconds timeout,
                                       FaultInjector* injector) {
  int error = 0;
  if (setting.empty() || InjectedFault(injector, setting, error)) Raise(err::kDeviceTimeout);
  pid_t pid = 0;
  int control = -1;
  int fd;
  if (setting.front() == '|') {
    fd = StartCommand(setting.substr(1), pid, control);
  } else {
    // Never waiting: a pipe or device that nobody takes from is a printer that is not
    // ready, at the open and at every write (a host file takes its bytes all the same).
    fd = ::open(setting.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  }
  // Out of descriptors is the program's own limit, not a printer that is not ready.
  if (fd < 0) Raise(errno == EMFILE || errno == ENFILE ? err::kTooManyFiles : err::kDeviceTimeout);
  return std::unique_ptr<Printer>(new Printer(setting, fd, pid, control, timeout));
}

void Printer::Write(std::string_view bytes, FaultInjector* injector) {
  if (fd_ < 0) Raise(err::kDeviceTimeout);  // given up after a timeout
  int error = 0;
  if (!InjectedFault(injector, setting_, error)) error = WriteAll(fd_, bytes, timeout_);
  if (error == ETIMEDOUT) Abandon();
  if (error != 0) RaiseErrno(error, HostOp::Device);
  written_ += static_cast<std::int64_t>(bytes.size());
}

void Printer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (command_ == 0) return;
  Tell(control_, print_keeper::kJobDone);
  if (!EndsBy(command_, Clock::now() + timeout_)) {
    Abandon();
    Raise(err::kDeviceTimeout);
  }
  const int status = Reap(std::exchange(command_, 0));
  ::close(std::exchange(control_, -1));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Raise(err::kDeviceFault);
}

void Printer::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (command_ == 0) return;
  // The keeper ends the command and all it started; one that cannot (a process that does
  // not die) is given up, with whatever it keeps.
  Tell(control_, print_keeper::kEndAll);
  if (!EndsBy(command_, Clock::now() + kKeeperEnds)) ::kill(command_, SIGKILL);
  Reap(std::exchange(command_, 0));
  ::close(std::exchange(control_, -1));
}

Printer::~Printer() {
  try {
    Close();
  } catch (const RuntimeError&) {
    // A job that failed while nobody closed it has nobody to tell.
  }
}

}  // namespace platform
