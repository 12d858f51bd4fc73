// The text table of the run-time errors and the mapping of host failures onto them.
#include "platform/base/errors.h"

#include <cerrno>
#include <string>

namespace platform {

std::string_view ErrorText(int number) {
  switch (number) {
    case err::kIllegalFunctionCall: return "Illegal function call";
    case err::kOverflow: return "Overflow";
    case err::kOutOfMemory: return "Out of memory";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kDeviceTimeout: return "Device timeout";
    case err::kDeviceFault: return "Device fault";
    case err::kOutOfPaper: return "Out of paper";
    case err::kFileNotFound: return "File not found";
    case err::kBadFileMode: return "Bad file mode";
    case err::kDeviceIoError: return "Device I/O error";
    case err::kFileAlreadyExists: return "File already exists";
    case err::kDiskFull: return "Disk full";
    case err::kInputPastEnd: return "Input past end of file";
    case err::kBadRecordNumber: return "Bad record number";
    case err::kBadFileName: return "Bad file name";
    case err::kTooManyFiles: return "Too many files";
    case err::kDeviceUnavailable: return "Device unavailable";
    case err::kPermissionDenied: return "Permission denied";
    case err::kDiskNotReady: return "Disk not ready";
    case err::kDiskMediaError: return "Disk-media error";
    case err::kRenameAcrossDisks: return "Rename across disks";
    case err::kPathFileAccessError: return "Path/File access error";
    case err::kPathNotFound: return "Path not found";
    case err::kInvalidPropertyValue: return "Invalid property value";
    case err::kInvalidPropertyArrayIndex: return "Invalid property array index";
    default: return "Illegal function call";  // never raised: every raise site uses the table
  }
}

const char* RuntimeError::what() const noexcept { return ErrorText(number_).data(); }

void Raise(int number) { throw RuntimeError(number); }

int ErrorFromErrno(int hostErrno, HostOp op) {
  // The printer: out of paper, a fault of the device, or a plain I/O error.
  if (op == HostOp::Device) {
    switch (hostErrno) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG: return err::kOutOfPaper;
      case EPIPE: return err::kDeviceFault;
      case ETIMEDOUT: return err::kDeviceTimeout;
      default: return err::kDeviceIoError;
    }
  }
  // DOS's rename answers "access denied" both for a name that exists and for a refusal, and
  // the run time reports both as "File already exists"; whatever else it refuses is an
  // illegal function call.
  if (op == HostOp::Rename) {
    switch (hostErrno) {
      case ENOENT: return err::kFileNotFound;
      case ENOTDIR: return err::kPathNotFound;
      case EACCES:
      case EPERM:
      case EEXIST:
      case ENOTEMPTY: return err::kFileAlreadyExists;
      case EXDEV: return err::kRenameAcrossDisks;
      case EROFS: return err::kPermissionDenied;
      case ENOSPC:
      case EDQUOT: return err::kDiskFull;
      case ENAMETOOLONG: return err::kBadFileName;
      case EIO: return err::kDeviceIoError;
      default: return err::kIllegalFunctionCall;
    }
  }
  switch (hostErrno) {
    case ENOENT: return op == HostOp::ListFolder ? err::kPathNotFound : err::kFileNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ELOOP: return err::kPathFileAccessError;
    case EROFS: return err::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return err::kDiskFull;
    case EMFILE:
    case ENFILE: return err::kTooManyFiles;
    case EXDEV: return err::kRenameAcrossDisks;
    case EEXIST:
    case ENOTEMPTY: return err::kFileAlreadyExists;
    case ENAMETOOLONG:
    case EINVAL: return err::kBadFileName;
    case ENOMEM: return err::kOutOfMemory;
    case ENOEXEC: return err::kBadFileMode;  // a program file that is no image the host can load
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return err::kDiskNotReady;
    case EMEDIUMTYPE: return err::kDiskMediaError;
    case ETIMEDOUT: return err::kDeviceTimeout;
    case EIO:
    default: return err::kDeviceIoError;
  }
}

void RaiseErrno(int hostErrno, HostOp op) { Raise(ErrorFromErrno(hostErrno, op)); }

}  // namespace platform
