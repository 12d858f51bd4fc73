// Run-time errors: the numbered errors of the DOS run time, thrown as one exception type.
// A procedure's error trap is a try/catch of RuntimeError at the place the program arms it;
// nothing else in the system throws.
#pragma once

#include <exception>
#include <string_view>

namespace platform {

// The error numbers the system raises; their texts are in ErrorText.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kInvalidPropertyValue = 380;
inline constexpr int kInvalidPropertyArrayIndex = 381;
}  // namespace err

// The run time's message for an error number; every number above has one.
std::string_view ErrorText(int number);

class RuntimeError : public std::exception {
 public:
  explicit RuntimeError(int number) : number_(number) {}
  int number() const { return number_; }
  const char* what() const noexcept override;

 private:
  int number_;
};

[[noreturn]] void Raise(int number);

// What an operation was doing when the host refused it; some errno values mean different
// DOS errors depending on that (ENOENT is "File not found" for a file, "Path not found" for
// a folder on the way to it).
enum class HostOp { OpenFile, CreateFile, ReadFile, WriteFile, Remove, Rename, ListFolder, Device };

int ErrorFromErrno(int hostErrno, HostOp op);
[[noreturn]] void RaiseErrno(int hostErrno, HostOp op);

}  // namespace platform
