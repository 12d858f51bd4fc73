// The printer device "LPT1": a host file that each print job is appended to, or a command
// ("|lp") started with /bin/sh -c when the device is opened and waited for when it is closed.
// Every write goes to the host at once, as DOS writes a device unbuffered. A printer is not
// ready when it takes no byte for the timeout, or when its command has not ended the timeout
// after the device was closed: Device timeout, and the command and everything it started
// (also what left its process group) are ended then by the command's keeper process, so no
// print job can hold the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class FaultInjector;

class Printer {
 public:
  // 24 when the file cannot be opened without waiting (a pipe nobody reads) or the command
  // cannot be started; 67 when no descriptor is left for it.
  static std::unique_ptr<Printer> Open(const std::string& setting, std::chrono::milliseconds timeout,
                                       FaultInjector* injector);
  ~Printer();  // a printer not closed is closed quietly
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // 27 out of paper (no space left), 25 device fault (the command went away), 24 no byte
  // taken for the timeout (the job is then ended), 57 otherwise.
  void Write(std::string_view bytes, FaultInjector* injector);
  // Ends the print job; 25 when the command failed, 24 when it did not end in time.
  void Close();

  int fd() const { return fd_; }
  std::int64_t written() const { return written_; }

 private:
  Printer(std::string setting, int fd, pid_t command, int control, std::chrono::milliseconds timeout)
      : setting_(std::move(setting)), fd_(fd), command_(command), control_(control), timeout_(timeout) {}
  // The job is given up: the device closed, the command and all it started ended, the
  // keeper reaped.
  void Abandon();

  std::string setting_;
  int fd_;
  pid_t command_;  // 0 for a file; else the command's keeper
  int control_;    // the program's end of the keeper's socket, or -1
  std::chrono::milliseconds timeout_;
  std::int64_t written_ = 0;
};

}  // namespace platform
