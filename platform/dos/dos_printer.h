// The printer device "LPT1": a host file that each print job is appended to, or a command
// ("|lp") started with /bin/sh -c when the device is opened and waited for when it is closed.
// Every write goes to the host at once, as DOS writes a device unbuffered.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class FaultInjector;

class Printer {
 public:
  // 24 when the file cannot be opened or the command cannot be started; 67 when no
  // descriptor is left for it.
  static std::unique_ptr<Printer> Open(const std::string& setting, FaultInjector* injector);
  ~Printer();  // a printer not closed is closed quietly
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // 27 out of paper (no space left), 25 device fault (the command went away), 57 otherwise.
  void Write(std::string_view bytes, FaultInjector* injector);
  // Ends the print job; 25 when the command failed.
  void Close();

  int fd() const { return fd_; }
  std::int64_t written() const { return written_; }

 private:
  Printer(std::string setting, int fd, pid_t command) : setting_(std::move(setting)), fd_(fd), command_(command) {}

  std::string setting_;
  int fd_;
  pid_t command_;  // 0 for a file
  std::int64_t written_ = 0;
};

}  // namespace platform
