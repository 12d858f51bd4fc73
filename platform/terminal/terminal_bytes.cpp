#include "platform/terminal/terminal_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <term.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

std::int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// "/proc/self/fd/<fd>", made without the C library's formatting, which a handler may not use.
struct FdPath {
  char text[32];
};

FdPath FdPathOf(int fd) {
  FdPath path{"/proc/self/fd/"};
  char digits[12];
  int count = 0;
  unsigned value = static_cast<unsigned>(fd);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t at = sizeof "/proc/self/fd/" - 1;
  while (count > 0) path.text[at++] = digits[--count];
  path.text[at] = '\0';
  return path;
}

}  // namespace

Written WriteAllWithin(int fd, std::string_view bytes, int waitMs) {
  // A file (output sent to one) is never opened again: a description of its own would write
  // from the file's start, over what it holds; and a write to a file does not wait on a reader.
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return WriteAll(fd, bytes, waitMs);
  const int own = open(FdPathOf(fd).text, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) return WriteAll(fd, bytes, waitMs);
  const Written written = WriteAll(own, bytes, waitMs);
  close(own);
  return written;
}

Written WriteAll(int fd, std::string_view bytes, int waitMs) {
  const std::int64_t deadline = waitMs == kNoLimit ? 0 : NowMs() + waitMs;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EIO || errno == EPIPE)) return Written::Gone;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Written::Failed;
    // Opened non-blocking and full: wait until the terminal takes more.
    int wait = -1;
    if (waitMs != kNoLimit) {
      const std::int64_t left = deadline - NowMs();
      if (left <= 0) return Written::Failed;
      wait = static_cast<int>(left);
    }
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, wait) < 0 && errno != EINTR) return Written::Failed;
  }
  return Written::All;
}

std::string WithoutPadding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t mark = text.find("$<", at);
    if (mark == std::string_view::npos) break;
    out.append(text.substr(at, mark - at));
    // "$<" digits, an optional fraction, then "*" (per line affected) and "/" (mandatory)
    // in either order, and ">".
    auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t end = mark + 2;
    const std::size_t digits = end;
    while (isDigit(end)) ++end;
    bool wellFormed = end > digits;
    if (wellFormed && end < text.size() && text[end] == '.') {
      ++end;
      while (isDigit(end)) ++end;
    }
    while (end < text.size() && (text[end] == '*' || text[end] == '/')) ++end;
    wellFormed = wellFormed && end < text.size() && text[end] == '>';
    if (wellFormed) {
      at = end + 1;
    } else {
      out.append("$<");
      at = mark + 2;
    }
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return WithoutPadding(value);
}

}  // namespace platform
