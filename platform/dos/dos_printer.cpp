// The printer device over a host file or a command's standard input (see dos_printer.h).
#include "platform/dos/dos_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/dos/dos.h"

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

// The milliseconds left until a deadline, for poll.
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Starts the command with its standard input on a pipe; its output goes nowhere, since the
// screen belongs to the program. It leads a process group of its own, so a pipeline it
// starts can be ended with it, and a key's signal at the terminal is not its business. The
// write end, which never blocks, or -1.
int StartCommand(const std::string& command, pid_t& pid) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const int flags = ::fcntl(ends[1], F_GETFL);
  if (flags < 0 || ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipeSignal;
  sigemptyset(&none);
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    errno = failed;
    return -1;
  }
  return ends[1];
}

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

}  // namespace

std::unique_ptr<Printer> Printer::Open(const std::string& setting, std::chrono::milliseconds timeout,
                                       FaultInjector* injector) {
  int error = 0;
  if (setting.empty() || InjectedFault(injector, setting, error)) Raise(err::kDeviceTimeout);
  pid_t pid = 0;
  int fd;
  if (setting.front() == '|') {
    fd = StartCommand(setting.substr(1), pid);
  } else {
    // Never waiting: a pipe or device that nobody takes from is a printer that is not
    // ready, at the open and at every write (a host file takes its bytes all the same).
    fd = ::open(setting.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  }
  // Out of descriptors is the program's own limit, not a printer that is not ready.
  if (fd < 0) Raise(errno == EMFILE || errno == ENFILE ? err::kTooManyFiles : err::kDeviceTimeout);
  return std::unique_ptr<Printer>(new Printer(setting, fd, pid, timeout));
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
  if (!EndsBy(command_, Clock::now() + timeout_)) {
    Abandon();
    Raise(err::kDeviceTimeout);
  }
  const int status = Reap(std::exchange(command_, 0));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Raise(err::kDeviceFault);
}

void Printer::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (command_ == 0) return;
  // The group is signalled before its leader is reaped, while its number cannot be reused.
  ::kill(-command_, SIGTERM);
  EndsBy(command_, Clock::now() + std::chrono::seconds(1));
  ::kill(-command_, SIGKILL);  // whatever did not end by then
  Reap(std::exchange(command_, 0));
}

Printer::~Printer() {
  try {
    Close();
  } catch (const RuntimeError&) {
    // A job that failed while nobody closed it has nobody to tell.
  }
}

}  // namespace platform
