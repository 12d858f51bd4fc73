// The printer device over a host file or a command's standard input (see dos_printer.h).
#include "platform/dos/dos_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

// Starts the command with its standard input on a pipe; its output goes nowhere, since the
// screen belongs to the program. The write end, or -1.
int StartCommand(const std::string& command, pid_t& pid) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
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
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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
// of the program. Returns the errno of a failure, or 0.
int WriteAll(int fd, std::string_view bytes) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  int error = 0;
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (error == EPIPE && !sigismember(&previous, SIGPIPE)) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);  // the SIGPIPE this write raised
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

}  // namespace

std::unique_ptr<Printer> Printer::Open(const std::string& setting, FaultInjector* injector) {
  int error = 0;
  if (setting.empty() || InjectedFault(injector, setting, error)) Raise(err::kDeviceTimeout);
  pid_t pid = 0;
  int fd;
  if (setting.front() == '|') {
    fd = StartCommand(setting.substr(1), pid);
  } else {
    // Opened without waiting: a pipe or device that nobody takes from is a printer that is
    // not ready, not a program that hangs. The writes after the open may wait as usual.
    fd = ::open(setting.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        Raise(err::kDeviceTimeout);
      }
    }
  }
  // Out of descriptors is the program's own limit, not a printer that is not ready.
  if (fd < 0) Raise(errno == EMFILE || errno == ENFILE ? err::kTooManyFiles : err::kDeviceTimeout);
  return std::unique_ptr<Printer>(new Printer(setting, fd, pid));
}

void Printer::Write(std::string_view bytes, FaultInjector* injector) {
  int error = 0;
  if (!InjectedFault(injector, setting_, error)) error = WriteAll(fd_, bytes);
  if (error != 0) RaiseErrno(error, HostOp::Device);
  written_ += static_cast<std::int64_t>(bytes.size());
}

void Printer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (command_ == 0) return;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(command_, &status, 0);
  } while (done < 0 && errno == EINTR);
  command_ = 0;
  if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Raise(err::kDeviceFault);
}

Printer::~Printer() {
  try {
    Close();
  } catch (const RuntimeError&) {
    // A job that failed while nobody closed it has nobody to tell.
  }
}

}  // namespace platform
