// How the command interpreter reads a batch file: one line at a time from a byte offset that
// the interpreter keeps, as DOS does. The file is reopened for every line, so a program that
// rewrites the batch file while it runs steers what the interpreter does next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct BatchLine {
  enum class Status { Line, End, Missing };
  Status status = Status::End;
  std::string text;       // without its line end
  std::int64_t next = 0;  // the offset of the line after it
};

class BatchReader {
 public:
  virtual ~BatchReader() = default;
  // The line that starts at `offset`: End when nothing is left there (an offset at or past
  // the end, or a Ctrl-Z), Missing when the batch file cannot be opened.
  virtual BatchLine ReadLine(std::int64_t offset) = 0;
};

// The line at the head of `rest`, the bytes from `offset` on (at least up to the first LF or
// Ctrl-Z, or to the end of the file). A line ends at LF, a CR just before the LF (or before
// the end of the file) belongs to the line end, and byte 26 (Ctrl-Z) ends the file. Every
// reader splits through this, so strings and files read alike.
BatchLine BatchLineAt(std::string_view rest, std::int64_t offset);

// The batch file on the host, opened, read and closed again for every line.
class BatchFileReader : public BatchReader {
 public:
  explicit BatchFileReader(std::string hostPath) : hostPath_(std::move(hostPath)) {}
  BatchLine ReadLine(std::int64_t offset) override;
  const std::string& hostPath() const { return hostPath_; }

 private:
  std::string hostPath_;
};

}  // namespace platform
