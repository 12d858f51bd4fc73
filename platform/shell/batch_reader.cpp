// The batch file's line reading. The host file is opened by name for each line and closed
// before the line runs, so nothing of it is held while a program rewrites or deletes it.
#include "platform/shell/batch_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {
constexpr char kCtrlZ = 26;

// Closes the descriptor on every way out of ReadLine.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
}  // namespace

BatchLine BatchLineAt(std::string_view rest, std::int64_t offset) {
  BatchLine line;
  const std::size_t stop = rest.find_first_of(std::string_view("\n\x1a", 2));
  if (rest.empty() || (stop == 0 && rest[0] == kCtrlZ)) return line;
  line.status = BatchLine::Status::Line;
  std::string_view text = rest.substr(0, stop);
  std::int64_t used = static_cast<std::int64_t>(text.size());
  // The LF belongs to the line; a Ctrl-Z stays where it is and ends the file on the next read.
  if (stop != std::string_view::npos && rest[stop] == '\n') ++used;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  line.text = std::string(text);
  line.next = offset + used;
  return line;
}

BatchLine BatchFileReader::ReadLine(std::int64_t offset) {
  BatchLine missing;
  missing.status = BatchLine::Status::Missing;
  // Never blocking: a FIFO put there is no batch file, and must not hang the interpreter.
  OpenFile file(::open(hostPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return missing;
  // An offset past the end (the file was rewritten shorter) ends the batch like the end does.
  if (offset >= info.st_size) return BatchLine{};
  if (::lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET) < 0) return missing;

  std::string bytes;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t got = ::read(file.fd(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return missing;
    }
    if (got == 0) break;
    const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
    bytes.append(piece);
    if (piece.find_first_of(std::string_view("\n\x1a", 2)) != std::string_view::npos) break;
  }
  return BatchLineAt(bytes, offset);
}

}  // namespace platform
