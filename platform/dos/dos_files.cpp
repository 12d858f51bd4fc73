// File numbers 1 to 255 and their modes: sequential input (line reading through a buffer),
// sequential output and binary (both written straight to the host, so nothing waits in a
// buffer when a program ends or another number reads the same file), and the printer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos/dos_state.h"

namespace platform {

namespace {

constexpr int kHighestNumber = 255;

struct TextSink {
  std::string& text;
  void Append(const char* p, std::size_t n) { text.append(p, n); }
};

// Keeps the columns from `first` (0-based) up to `limit`, and ends the reading once it has
// them all.
struct ColumnsSink {
  std::int64_t first;
  std::int64_t limit;
  std::string& text;
  std::int64_t length = 0;
  void Append(const char* p, std::size_t n) {
    const std::int64_t begin = length;
    length += static_cast<std::int64_t>(n);
    const std::int64_t lo = std::max(begin, first);
    const std::int64_t hi = std::min(length, limit);
    if (lo < hi) text.append(p + (lo - begin), static_cast<std::size_t>(hi - lo));
  }
  bool Full() const { return length >= limit; }
};

std::string NumberText(long value) {
  const unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  std::string text(1, value < 0 ? '-' : ' ');
  text.append(std::to_string(magnitude));
  text.push_back(' ');
  return text;
}

}  // namespace

OpenFile& Dos::State::FileOf(int number) const {
  if (number < 1 || number > kHighestNumber || !files[static_cast<std::size_t>(number)]) {
    Raise(err::kBadFileName);
  }
  return *files[static_cast<std::size_t>(number)];
}

OpenFile& Dos::State::FileOf(int number, std::initializer_list<OpenMode> modes) const {
  OpenFile& file = FileOf(number);
  for (OpenMode mode : modes) {
    if (file.mode == mode) return file;
  }
  Raise(err::kBadFileMode);
}

void Dos::State::CloseFile(int number) {
  if (number < 1 || number > kHighestNumber) return;
  std::unique_ptr<OpenFile> file = std::move(files[static_cast<std::size_t>(number)]);
  if (file && file->printer) file->printer->Close();
}

void Dos::State::Write(OpenFile& file, std::string_view bytes) {
  if (file.printer) {
    file.printer->Write(bytes, injector);
    return;
  }
  if (file.writeRefusal != 0) Raise(file.writeRefusal);
  Check(HostOp::WriteFile, file.hostPath);
  while (!bytes.empty()) {
    const ssize_t put = ::write(file.fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, HostOp::WriteFile);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

int Dos::FreeFile() const {
  for (int number = 1; number <= kHighestNumber; ++number) {
    if (!state_->files[static_cast<std::size_t>(number)]) return number;
  }
  Raise(err::kTooManyFiles);
}

bool Dos::IsOpen(int number) const {
  return number >= 1 && number <= kHighestNumber && state_->files[static_cast<std::size_t>(number)] != nullptr;
}

void Dos::Open(std::string_view name, OpenMode mode, int number) {
  if (number < 1 || number > kHighestNumber) Raise(err::kBadFileName);
  if (IsOpen(number)) Raise(err::kBadFileMode);
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  if (IsDeviceName(name)) {
    if (mode != OpenMode::Output) Raise(err::kBadFileMode);
    file->printer = Printer::Open(state_->settings.lpt1, state_->injector);
    file->fd = file->printer->fd();
    file->hostPath = state_->settings.lpt1;
    state_->files[static_cast<std::size_t>(number)] = std::move(file);
    return;
  }
  if (name.find_first_not_of(' ') == std::string_view::npos) Raise(err::kBadFileName);
  const ResolvedPath resolved = state_->Resolve(name);
  if (resolved.exists && resolved.kind != EntryKind::File) Raise(err::kPathFileAccessError);
  file->hostPath = resolved.hostPath;
  const char* path = file->hostPath.c_str();
  const HostOp op = resolved.exists ? HostOp::OpenFile : HostOp::CreateFile;
  switch (mode) {
    case OpenMode::Input: {
      if (!resolved.exists) Raise(err::kFileNotFound);
      state_->Check(op, file->hostPath);
      // Non-blocking, so that a pipe put in the file's place cannot hang the open.
      file->fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
      if (file->fd < 0) RaiseErrno(errno, op);
      struct stat st;
      if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) Raise(err::kPathFileAccessError);
      file->reader.emplace(file->fd, file->hostPath, state_->injector);
      break;
    }
    case OpenMode::Output:
      if (resolved.exists && !OwnerWritable(file->hostPath)) Raise(err::kPathFileAccessError);
      state_->Check(op, file->hostPath);
      file->fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (file->fd < 0) RaiseErrno(errno, op);
      break;
    case OpenMode::Binary:
      state_->Check(op, file->hostPath);
      if (resolved.exists && !OwnerWritable(file->hostPath)) {
        file->writeRefusal = err::kPathFileAccessError;
      } else {
        file->fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // A file the host lets us read but not write is opened for reading; a Put then fails.
        if (file->fd < 0 && resolved.exists && (errno == EROFS || errno == EACCES || errno == EPERM)) {
          file->writeRefusal = errno == EROFS ? err::kPermissionDenied : err::kPathFileAccessError;
        } else if (file->fd < 0) {
          RaiseErrno(errno, op);
        }
      }
      if (file->fd < 0) {
        file->fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (file->fd < 0) RaiseErrno(errno, HostOp::OpenFile);
      }
      break;
  }
  state_->files[static_cast<std::size_t>(number)] = std::move(file);
}

void Dos::Close(int number) { state_->CloseFile(number); }

void Dos::Close(std::initializer_list<int> numbers) {
  // Every number is closed; the first failure is raised after the rest.
  std::optional<RuntimeError> failure;
  for (int number : numbers) {
    try {
      state_->CloseFile(number);
    } catch (const RuntimeError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

void Dos::CloseAll() {
  std::optional<RuntimeError> failure;
  for (int number = 1; number <= kHighestNumber; ++number) {
    try {
      state_->CloseFile(number);
    } catch (const RuntimeError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

bool Dos::Eof(int number) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Input, OpenMode::Binary});
  return file.reader ? file.reader->AtEnd() : file.shortRead;
}

std::string Dos::LineInput(int number) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Input});
  if (file.reader->AtEnd()) Raise(err::kInputPastEnd);
  std::string text;
  TextSink sink{text};
  file.reader->ReadLine(sink);
  return text;
}

std::string Dos::LineColumns(int number, std::int64_t from, int count) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Input});
  if (file.reader->AtEnd()) Raise(err::kInputPastEnd);
  std::string text;
  if (count <= 0) return text;
  const std::int64_t first = std::max<std::int64_t>(from, 1) - 1;
  ColumnsSink sink{first, first + count, text};
  file.reader->ReadLine(sink);
  return text;
}

int Dos::LineStarts(int number, std::int32_t* starts, int capacity) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Input});
  // Offsets come in pieces small enough to stay in the cache on their way to positions.
  constexpr int kPiece = 4096;
  std::int64_t offsets[kPiece];
  int stored = 0;
  while (stored < capacity) {
    const int asked = std::min(kPiece, capacity - stored);
    const int got = static_cast<int>(file.reader->SkipLines(offsets, static_cast<std::size_t>(asked)));
    for (int i = 0; i < got; ++i) {
      if (offsets[i] >= INT32_MAX) Raise(err::kOverflow);
      starts[stored + i] = static_cast<std::int32_t>(offsets[i] + 1);
    }
    stored += got;
    if (got < asked) break;
  }
  return stored;
}

std::int32_t Dos::Position(int number) const {
  const OpenFile& file = state_->FileOf(number);
  std::int64_t offset;
  if (file.reader) {
    offset = file.reader->Offset();
  } else if (file.printer) {
    offset = file.printer->written();
  } else {
    offset = ::lseek(file.fd, 0, SEEK_CUR);
    if (offset < 0) RaiseErrno(errno, HostOp::ReadFile);
  }
  if (offset >= INT32_MAX) Raise(err::kOverflow);
  return static_cast<std::int32_t>(offset + 1);
}

void Dos::Seek(int number, std::int32_t position) {
  OpenFile& file = state_->FileOf(number);
  if (position <= 0) Raise(err::kBadRecordNumber);
  if (file.printer) return;  // a device has no positions
  if (file.reader) {
    file.reader->SeekTo(position - 1);
    return;
  }
  if (::lseek(file.fd, position - 1, SEEK_SET) < 0) RaiseErrno(errno, HostOp::ReadFile);
  file.shortRead = false;
}

void Dos::PrintLine(int number, std::string_view text) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Output});
  std::string line(text);
  line += "\r\n";
  state_->Write(file, line);
}

void Dos::PrintNumberLine(int number, long value) { PrintLine(number, NumberText(value)); }

void Dos::PrintText(int number, std::string_view text) {
  state_->Write(state_->FileOf(number, {OpenMode::Output}), text);
}

std::string Dos::Get(int number, int count) {
  std::string bytes;
  Get(number, count, bytes);
  return bytes;
}

void Dos::Get(int number, int count, std::string& bytes) {
  OpenFile& file = state_->FileOf(number, {OpenMode::Binary});
  bytes.resize(static_cast<std::size_t>(std::max(count, 0)));
  state_->Check(HostOp::ReadFile, file.hostPath);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno(errno, HostOp::ReadFile);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  file.shortRead = got < static_cast<std::size_t>(std::max(count, 0));
}

void Dos::Put(int number, std::string_view bytes) {
  state_->Write(state_->FileOf(number, {OpenMode::Binary}), bytes);
}

int Dos::Handle(int number) const { return state_->FileOf(number).fd; }

}  // namespace platform
