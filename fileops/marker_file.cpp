#include "fileops/marker_file.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "fileops/close_quietly.h"
#include "platform/base/errors.h"

namespace lumavex {

namespace {

// Set by the writer, cleared by the viewer's check.
bool markerInMemory = false;
// Set by the writer when the operation's own file lies under the marker's name.
bool placedAtMarker = false;

// The longest marker: a blank, the 19 digits a long can hold, a blank, CR LF.
constexpr std::size_t kLongestMarker = 23;

bool HasMarkerForm(std::string_view bytes) {
  if (bytes.size() < 5 || bytes.size() > kLongestMarker || bytes.front() != ' ' || !bytes.ends_with(" \r\n")) {
    return false;
  }
  const std::string_view digits = bytes.substr(1, bytes.size() - 4);
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A normal file named "tempor.ind" in the current directory, holding the marker's line.
bool MarkerFileFound(platform::Dos& dos) {
  if (dos.FindNormalFile(kMarkerName).empty()) return false;
  const int number = dos.FreeFile();
  std::string bytes;
  try {
    dos.OpenForReading(kMarkerName, number);
    // One byte more than the longest marker, so that a longer file is seen to be longer.
    dos.Get(number, static_cast<int>(kLongestMarker + 1), bytes);
    dos.Close(number);
  } catch (const platform::RuntimeError& error) {
    CloseQuietly(dos, {number});
    if (error.number() == platform::err::kFileNotFound) return false;  // gone since the search
    throw;
  }
  return HasMarkerForm(bytes);
}

// Whether what kept the marker from being made is the file the operation placed under
// placedName; when that cannot be told, it is taken to be, so that no user's file is taken
// for the marker.
bool PlacedAtMarker(const platform::Dos& dos, std::string_view placedName) {
  if (placedName.empty()) return false;
  try {
    return dos.SameFile(placedName, kMarkerName);
  } catch (const platform::RuntimeError&) {
    return true;
  }
}

}  // namespace

void WriteMarkerFile(platform::Machine& pc, int number, std::string_view placedName) {
  platform::Dos& dos = pc.dos;
  markerInMemory = true;
  placedAtMarker = false;
  int marker = 0;
  try {
    const int free = dos.FreeFile();
    dos.CreateNew(kMarkerName, free);
    marker = free;
    dos.PrintNumberLine(marker, number);
    dos.CloseAll();
  } catch (const platform::RuntimeError&) {
    // The operation's work is done and the marker in memory ends the viewer. A marker this
    // call made goes again, half written as it is; a file that was there is not touched.
    try {
      dos.CloseAll();
    } catch (const platform::RuntimeError&) {
    }
    if (marker != 0) {
      try {
        dos.Kill(kMarkerName);
      } catch (const platform::RuntimeError&) {
      }
    } else {
      placedAtMarker = PlacedAtMarker(dos, placedName);
    }
  }
}

bool TakeMarker(platform::Machine& pc) {
  const bool left = std::exchange(markerInMemory, false);
  if (std::exchange(placedAtMarker, false) || !MarkerFileFound(pc.dos)) return left;
  try {
    pc.dos.Kill(kMarkerName);
  } catch (const platform::RuntimeError& error) {
    // Taken as the marker, it would end every later menu use with this error.
    if (error.number() != platform::err::kPathFileAccessError) throw;
    return left;
  }
  return true;
}

}  // namespace lumavex
