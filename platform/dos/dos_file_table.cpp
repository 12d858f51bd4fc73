/*
 * Keeps open files in an array indexed by file number and gives numbers opened on the same host
 * file one shared cache, found by device and inode. A file gets its cache from CacheOf before Add
 * stores it; Write then sends bytes through that cache, and Close flushes it and empties the slot.
 * The map holds caches weakly, so it never keeps one alive itself.
 */
#include "platform/dos/dos_file_table.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/base/errors.h"

namespace platform {

bool FileTable::IsOpen(int number) const {
  return number >= 1 && number <= kHighestFileNumber && files_[static_cast<std::size_t>(number)] != nullptr;
}

int FileTable::FreeNumber() const {
  // Slot 0 exists only so that a number can index the array directly; it is never handed out.
  for (int number = 1; number <= kHighestFileNumber; ++number) {
    if (!files_[static_cast<std::size_t>(number)]) return number;
  }
  Raise(err::kTooManyFiles);
}

OpenFile& FileTable::FileOf(int number) const {
  if (!IsOpen(number)) Raise(err::kBadFileName);
  return *files_[static_cast<std::size_t>(number)];
}

OpenFile& FileTable::FileOf(int number, std::initializer_list<OpenMode> modes) const {
  OpenFile& file = FileOf(number);
  for (OpenMode mode : modes) {
    if (file.mode == mode) return file;
  }
  Raise(err::kBadFileMode);
}

OpenFile* FileTable::FileWithHandle(int handle) const {
  for (const std::unique_ptr<OpenFile>& file : files_) {
    if (file && file->fd == handle) return file.get();
  }
  return nullptr;
}

std::optional<HostFileId> FileTable::OpenedOn(int number) const {
  if (number < 1 || number > kHighestFileNumber) return std::nullopt;
  return openedOn_[static_cast<std::size_t>(number)];
}

std::shared_ptr<FileCache> FileTable::CacheOf(int fd, const std::string& hostPath) {
  struct stat st;
  if (::fstat(fd, &st) != 0) RaiseErrno(errno, HostOp::OpenFile);
  return CacheOf(st, hostPath);
}

std::shared_ptr<FileCache> FileTable::CacheOf(const struct stat& st, const std::string& hostPath) {
  std::weak_ptr<FileCache>& slot = caches_[{st.st_dev, st.st_ino}];
  // The lock gives null both for a slot just made and for one whose cache has died, so either case
  // gets a fresh cache.
  std::shared_ptr<FileCache> cache = slot.lock();
  if (!cache) {
    cache = std::make_shared<FileCache>(st.st_dev, st.st_ino, hostPath, seam_);
    slot = cache;
  }
  return cache;
}

void FileTable::Add(int number, std::unique_ptr<OpenFile> file) {
  std::optional<HostFileId>& opened = openedOn_[static_cast<std::size_t>(number)];
  // Cleared first, so a printer does not inherit the host file this number had before.
  opened.reset();
  // Every host file has its cache, which knows the file; the printer has none.
  if (file->cache) opened = HostFileId{file->cache->device(), file->cache->inode()};
  files_[static_cast<std::size_t>(number)] = std::move(file);
}

std::unique_ptr<OpenFile> FileTable::Close(int number, int& failure) {
  failure = 0;
  if (number < 1 || number > kHighestFileNumber) return nullptr;
  // The slot is emptied before the printer's close, which may raise, so the number is free even
  // then.
  std::unique_ptr<OpenFile> file = std::move(files_[static_cast<std::size_t>(number)]);
  if (!file) return nullptr;
  if (file->printer) {
    file->printer->Close();
    return file;
  }
  // The number is free whatever the flush meets; its error is the caller's to raise.
  if (std::shared_ptr<FileCache> cache = std::move(file->cache)) {
    if (file->writable) cache->FlushKeepingFailures();
    failure = cache->TakeFailure(file->fd);
    // With the file's pointer moved out, a count of 1 means this local is the last owner; a second
    // number open on the file makes it at least 2, and the entry stays.
    if (cache.use_count() == 1) caches_.erase({cache->device(), cache->inode()});
  }
  return file;
}

void FileTable::CloseQuietly() {
  // Map entries are left behind; CacheOf replaces an expired one.
  for (std::unique_ptr<OpenFile>& file : files_) file.reset();
}

void FileTable::Write(OpenFile& file, std::string_view bytes) {
  if (file.printer) {
    file.printer->Write(bytes, seam_.injector());
    return;
  }
  if (file.writeRefusal != 0) Raise(file.writeRefusal);
  file.cache->Write(file.fd, file.offset, bytes.data(), bytes.size());
  // Reached only when the cache write did not raise: 5 bytes at offset 10 leave 15.
  file.offset += static_cast<std::int64_t>(bytes.size());
}

void FileTable::FlushBeforeRead(OpenFile& file) {
  file.cache->Flush(file.fd);
  // Bytes that reached the host through another number may stand in the reader's blocks.
  if (file.reader && file.cache->hostWrites() != file.hostWritesRead) {
    // Remembering the count lets the reader keep its blocks until the count changes again.
    file.hostWritesRead = file.cache->hostWrites();
    file.reader->Forget();
  }
}

void FileTable::BeforeWait() {
  for (const std::unique_ptr<OpenFile>& file : files_) {
    if (file && file->cache) file->cache->BeforeWait(file->fd);
  }
}

}  // namespace platform
