/*
 * Guards that end an operation with an error unless its file matches number 1.
 */
#include "fileops/viewed_file.h"

#include "platform/base/errors.h"

namespace lumavex {

void RequireViewedFile(const platform::Dos& dos, const std::string& fileName) {
  if (!dos.NamesFileOpenedAs(fileName, kViewedFileNumber)) platform::Raise(platform::err::kFileNotFound);
}

// Takes an open number, so renaming after the open cannot mislead it.
void RequireViewedFileOpenAs(const platform::Dos& dos, int number) {
  if (!dos.SameFileOpenedAs(number, kViewedFileNumber)) platform::Raise(platform::err::kFileNotFound);
}

}  // namespace lumavex
