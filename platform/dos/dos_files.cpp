// File numbers 1 to 255 and their modes: sequential input (line reading through its own
// blocks), sequential output and binary (both through the disk cache of their host file, one
// cache for every number open on that file), and the printer, which is written unbuffered.
// A read through an input number first flushes what the file's cache holds for the host.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos/dos_line_scan.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/dos_whole_file_open.h"

namespace platform {

namespace {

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

// A write past the process's file-size limit then fails with EFBIG (Disk full) instead of
// ending the process. Caught rather than ignored: exec gives a caught signal its default
// action back, so the programs started from here (the editor, a program run in place, a
// printer command) get the limit's usual effect, where an ignored one would stay ignored.
void OnFileSizeSignal(int) {}

}  // namespace

void CatchFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = &OnFileSizeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

std::vector<std::string> Dos::State::CreateSpellings(const ResolvedPath& resolved) {
  std::vector<std::string> spellings{resolved.hostPath};
  // Only the last part, and only ASCII letters: either spelling upper-cases to the DOS name.
  std::string lower = resolved.hostPath;
  const std::size_t last = lower.rfind('/') + 1;
  for (std::size_t i = last; i < lower.size(); ++i) {
    if (lower[i] >= 'A' && lower[i] <= 'Z') lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
  }
  if (lower != resolved.hostPath) spellings.push_back(std::move(lower));
  return spellings;
}

int Dos::State::OpenForWriting(std::string_view dosName, const ResolvedPath& resolved, int access, bool& existing,
                               std::string& hostPath) {
  existing = resolved.exists;
  hostPath = resolved.hostPath;
  if (existing) return ::open(hostPath.c_str(), access | O_CREAT | O_CLOEXEC, 0666);
  for (std::string& spelling : CreateSpellings(resolved)) {
    const int fd = ::open(spelling.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      hostPath = std::move(spelling);
      return fd;
    }
    // The host name is taken. The file there is this name's only when the folder now gives
    // it this name (another program made it since the lookup); a file listed under another
    // alias is not the one the user named, and stays untouched: the next spelling is tried.
    const ResolvedPath again = paths.Resolve(dosName);
    if (!again.exists || again.hostPath != spelling) continue;
    if (again.kind != EntryKind::File) Raise(err::kPathFileAccessError);
    existing = true;
    hostPath = std::move(spelling);
    if (!OwnerWritable(hostPath)) {
      errno = EACCES;
      return -1;
    }
    return ::open(hostPath.c_str(), access | O_CLOEXEC);
  }
  Raise(err::kFileAlreadyExists);
}

bool Dos::State::HasRoomFor(const ResolvedPath& resolved) const {
  if (!resolved.exists) return true;
  // The spellings the create would take once the file of this name is gone.
  ResolvedPath gone = resolved;
  gone.hostPath = resolved.hostPath.substr(0, resolved.hostPath.rfind('/') + 1) +
                  dosnames::HostNameOf(resolved.dosParts.back(), settings.codePage);
  for (const std::string& spelling : CreateSpellings(gone)) {
    struct stat st;
    if (spelling == resolved.hostPath || ::lstat(spelling.c_str(), &st) != 0) return true;
  }
  return false;
}

void Dos::State::CloseFile(int number) {
  int failure = 0;
  std::unique_ptr<OpenFile> file = files.Close(number, failure);
  if (file && !file->temporary.empty() && failure == 0) failure = PutWholeFileInPlace(*file, paths, seam);
  file.reset();
  if (failure != 0) Raise(failure);
}

int Dos::FreeFile() const { return state_->files.FreeNumber(); }

bool Dos::IsOpen(int number) const { return state_->files.IsOpen(number); }

void Dos::Open(std::string_view name, OpenMode mode, int number) {
  if (number < 1 || number > kHighestFileNumber) Raise(err::kBadFileName);
  if (IsOpen(number)) Raise(err::kBadFileMode);
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  if (IsDeviceName(name)) {
    if (mode != OpenMode::Output) Raise(err::kBadFileMode);
    file->printer = Printer::Open(state_->settings.lpt1, state_->settings.lpt1Timeout, state_->seam.injector());
    file->fd = file->printer->fd();
    file->hostPath = state_->settings.lpt1;
    state_->files.Add(number, std::move(file));
    return;
  }
  if (name.find_first_not_of(' ') == std::string_view::npos) Raise(err::kBadFileName);
  const ResolvedPath resolved = state_->paths.Resolve(name);
  if (resolved.exists && resolved.kind != EntryKind::File) Raise(err::kPathFileAccessError);
  // A device's name in a folder is never made a file's: taken, as by the device.
  if (!resolved.exists && mode != OpenMode::Input && dosnames::NamesDevice(resolved.dosParts.back())) {
    Raise(err::kFileAlreadyExists);
  }
  file->hostPath = resolved.hostPath;
  const HostOp op = resolved.exists ? HostOp::OpenFile : HostOp::CreateFile;
  switch (mode) {
    case OpenMode::Input: {
      if (!resolved.exists) Raise(err::kFileNotFound);
      struct stat st;
      file->fd = state_->OpenRegularForReading(file->hostPath, op, st);
      file->reader.emplace(file->fd, file->hostPath, state_->seam.injectorSlot(), &state_->seam.waits());
      file->cache = state_->files.CacheOf(st, file->hostPath);
      file->hostWritesRead = file->cache->hostWrites();
      break;
    }
    case OpenMode::Output: {
      if (resolved.exists && !OwnerWritable(file->hostPath)) Raise(err::kPathFileAccessError);
      state_->seam.Check(op, file->hostPath);
      if (IsWholeFile(resolved)) {
        file->fd = OpenWholeFile(*file, resolved.exists);
        if (file->fd < 0) RaiseErrno(errno, HostOp::CreateFile);
        file->cache = state_->files.CacheOf(file->fd, file->hostPath);
        file->writable = true;
        break;
      }
      // Emptied only once what another number has waiting for the file is on the host, so
      // those bytes go where writing them at once would have put them.
      bool existing;
      file->fd = state_->OpenForWriting(name, resolved, O_WRONLY, existing, file->hostPath);
      if (file->fd < 0) RaiseErrno(errno, op);
      file->cache = state_->files.CacheOf(file->fd, file->hostPath);
      file->cache->FlushKeepingFailures();
      // Emptied whether or not the name was there when looked up: another program may have
      // made the file since.
      if (::ftruncate(file->fd, 0) != 0) RaiseErrno(errno, HostOp::WriteFile);
      file->cache->Forget();
      file->writable = true;
      break;
    }
    case OpenMode::Binary:
      state_->seam.Check(op, file->hostPath);
      if (resolved.exists && !OwnerWritable(file->hostPath)) {
        file->writeRefusal = err::kPathFileAccessError;
      } else {
        bool existing;
        file->fd = state_->OpenForWriting(name, resolved, O_RDWR, existing, file->hostPath);
        // A file the host lets us read but not write is opened for reading; a Put then fails.
        if (file->fd < 0 && existing && (errno == EROFS || errno == EACCES || errno == EPERM)) {
          file->writeRefusal = errno == EROFS ? err::kPermissionDenied : err::kPathFileAccessError;
        } else if (file->fd < 0) {
          RaiseErrno(errno, op);
        }
      }
      file->writable = file->fd >= 0;
      if (file->fd < 0) {
        file->fd = ::open(file->hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file->fd < 0) RaiseErrno(errno, HostOp::OpenFile);
      }
      file->cache = state_->files.CacheOf(file->fd, file->hostPath);
      break;
  }
  state_->files.Add(number, std::move(file));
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
  for (int number = 1; number <= kHighestFileNumber; ++number) {
    try {
      state_->CloseFile(number);
    } catch (const RuntimeError& error) {
      if (!failure) failure = error;
    }
  }
  if (failure) throw *failure;
}

bool Dos::Eof(int number) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Input, OpenMode::Binary});
  if (!file.reader) {
    file.cache->RaiseFailure(file.fd);
    return file.shortRead;
  }
  state_->files.FlushBeforeRead(file);
  return file.reader->AtEnd();
}

std::string Dos::LineInput(int number) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Input});
  state_->files.FlushBeforeRead(file);
  if (file.reader->AtEnd()) Raise(err::kInputPastEnd);
  std::string text;
  TextSink sink{text};
  file.reader->ReadLine(sink);
  return text;
}

std::string Dos::LineColumns(int number, std::int64_t from, int count) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Input});
  state_->files.FlushBeforeRead(file);
  if (file.reader->AtEnd()) Raise(err::kInputPastEnd);
  std::string text;
  if (count <= 0) return text;
  const std::int64_t first = std::max<std::int64_t>(from, 1) - 1;
  ColumnsSink sink{first, first + count, text};
  file.reader->ReadLine(sink);
  return text;
}

int Dos::LineStarts(int number, std::int32_t* starts, int capacity) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Input});
  state_->files.FlushBeforeRead(file);
  return ReadLineStarts(*file.reader, file.fd, file.hostPath, state_->seam.injector(), starts, capacity);
}

std::int32_t Dos::Position(int number) const {
  const OpenFile& file = state_->files.FileOf(number);
  std::int64_t offset;
  if (file.reader) {
    offset = file.reader->Offset();
  } else if (file.printer) {
    offset = file.printer->written();
  } else {
    offset = file.offset;
  }
  if (offset >= INT32_MAX) Raise(err::kOverflow);
  return static_cast<std::int32_t>(offset + 1);
}

void Dos::Seek(int number, std::int32_t position) {
  OpenFile& file = state_->files.FileOf(number);
  if (position <= 0) Raise(err::kBadRecordNumber);
  if (file.printer) return;  // a device has no positions
  file.cache->Flush(file.fd);
  if (file.reader) {
    file.reader->SeekTo(position - 1);
    return;
  }
  file.offset = position - 1;
  file.shortRead = false;
}

void Dos::PrintLine(int number, std::string_view text) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Output});
  std::string line(text);
  line += "\r\n";
  state_->files.Write(file, line);
}

void Dos::PrintNumberLine(int number, long value) { PrintLine(number, NumberText(value)); }

void Dos::PrintText(int number, std::string_view text) {
  state_->files.Write(state_->files.FileOf(number, {OpenMode::Output}), text);
}

std::string Dos::Get(int number, int count) {
  std::string bytes;
  Get(number, count, bytes);
  return bytes;
}

void Dos::Get(int number, int count, std::string& bytes) {
  OpenFile& file = state_->files.FileOf(number, {OpenMode::Binary});
  bytes.resize(static_cast<std::size_t>(std::max(count, 0)));
  const std::size_t got = file.cache->Read(file.fd, file.offset, bytes.data(), bytes.size());
  file.offset += static_cast<std::int64_t>(got);
  bytes.resize(got);
  file.shortRead = got < static_cast<std::size_t>(std::max(count, 0));
}

void Dos::Put(int number, std::string_view bytes) {
  state_->files.Write(state_->files.FileOf(number, {OpenMode::Binary}), bytes);
}

int Dos::Handle(int number) const { return state_->files.FileOf(number).fd; }

}  // namespace platform
