// Copy and move put the viewed file, under its own name, into the directory the user typed
// (targetName = destination + "\" + fileName, exactly as typed). The bytes go through one
// 4,096-byte buffer and the source's date and time follow through interrupt 21h. The source
// is opened first, for reading only and only while its name still means the viewer's file,
// so a source that is gone is "File not found" before any target is asked about, deleted or
// written. A target that is the viewed file itself, however it was spelled, is never deleted
// or emptied, and the source of a move is deleted only after its copy is complete.
#include "fileops/copy_move.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fileops/close_quietly.h"
#include "fileops/marker_file.h"
#include "fileops/viewed_file.h"
#include "platform/base/errors.h"
#include "platform/base/registers.h"

namespace lumavex {

namespace {
constexpr char kTitle[] = "LumaVex";
constexpr std::size_t kPieceSize = 4096;

// A hidden file bearing the target's name: DOS's search for a normal file passes it by, but
// it is asked about, and emptied before the copy, like a normal one.
bool HiddenTargetExists(platform::Dos& dos, const std::string& destination, const std::string& fileName) {
  // The folder of targetName: "A:" + "\\" is the root of A, as it is in targetName.
  for (const platform::DirEntry& entry : dos.List(destination + "\\", fileName, platform::attr::kHidden)) {
    if ((entry.attributes & platform::attr::kHidden) != 0) return true;
  }
  return false;
}

// The steps before the copy that Copy and Move share: the existence test, the overwrite
// question, the onto-itself test and making room for the new target. The answer to the
// question (0 when none was asked), or nothing when the operation ends here.
std::optional<int> PrepareTarget(platform::Machine& pc, const std::string& fileName,
                                 const std::string& destination, const char* verb) {
  platform::Dos& dos = pc.dos;
  const std::string targetName = destination + "\\" + fileName;
  const bool normalTarget = !dos.FindNormalFile(targetName).empty();
  const bool hiddenTarget = !normalTarget && HiddenTargetExists(dos, destination, fileName);
  // Identity is asked whatever the search found, so that the viewed file reached by a
  // spelling the search does not see is still never copied over.
  const bool sameFile = dos.SameFile(targetName, fileName);
  if (!normalTarget && !hiddenTarget && !sameFile) return 0;

  const int overwriteAnswer = pc.forms.MsgBox(
      "File " + targetName + " already exists. Overwrite?", platform::msgbox::kYesNo, kTitle);
  if (overwriteAnswer != platform::msgbox::kYes) return std::nullopt;

  if (dos.UCase(destination) == dos.CurrentDirectory() || sameFile) {
    pc.forms.MsgBox("File " + targetName + " cannot be " + verb + " onto itself.", platform::msgbox::kOkOnly, kTitle);
    return std::nullopt;
  }

  if (normalTarget) {
    // Known before the delete: the file the user agreed to replace never goes for nothing.
    dos.RequireRoomToReplace(targetName);
    dos.Kill(targetName);
  } else {
    // DOS does not delete a hidden file; creating it anew empties it (and a read-only one
    // refuses here, before a byte is written).
    const int number = dos.FreeFile();
    dos.Open(targetName, platform::OpenMode::Output, number);
    dos.Close(number);
  }
  return overwriteAnswer;
}

// The viewed file as the copy's source, on the lowest free number.
int OpenSource(platform::Dos& dos, const std::string& fileName) {
  const int number = dos.FreeFile();
  dos.OpenForReading(fileName, number);
  try {
    RequireViewedFileOpenAs(dos, number);
  } catch (const platform::RuntimeError&) {
    CloseQuietly(dos, {number});
    throw;
  }
  return number;
}

// A copy that is to go ahead: the source open for it, and the answer to the overwrite
// question (0 when none was asked).
struct ReadyCopy {
  int source;
  int overwriteAnswer;
};

// The source, then the target's steps; the source stays open only when the copy goes ahead.
std::optional<ReadyCopy> OpenSourceAndPrepareTarget(platform::Machine& pc, const std::string& fileName,
                                                    const std::string& destination, const char* verb) {
  const int source = OpenSource(pc.dos, fileName);
  std::optional<int> overwriteAnswer;
  try {
    overwriteAnswer = PrepareTarget(pc, fileName, destination, verb);
  } catch (const platform::RuntimeError&) {
    CloseQuietly(pc.dos, {source});
    throw;
  }
  if (!overwriteAnswer) {
    pc.dos.Close(source);
    return std::nullopt;
  }
  return ReadyCopy{source, *overwriteAnswer};
}
}  // namespace

void CopyFile(platform::Machine& pc, const std::string& fileName, const std::string& destination) {
  if (destination.empty()) return;
  const std::optional<ReadyCopy> ready = OpenSourceAndPrepareTarget(pc, fileName, destination, "copied");
  if (!ready) return;
  CopyFileData(pc, ready->source, destination + "\\" + fileName);
}

void MoveFile(platform::Machine& pc, const std::string& fileName, const std::string& destination) {
  if (destination.empty()) return;
  const std::optional<ReadyCopy> ready = OpenSourceAndPrepareTarget(pc, fileName, destination, "moved");
  if (!ready) return;
  CopyFileData(pc, ready->source, destination + "\\" + fileName);
  // Always a copy and a delete, never a rename: the moved file is a new directory entry.
  pc.dos.CloseAll();
  pc.dos.KillOpenedAs(fileName, kViewedFileNumber);
  WriteMarkerFile(pc, ready->overwriteAnswer);
}

void CopyFileData(platform::Machine& pc, int source, const std::string& targetName) {
  platform::Dos& dos = pc.dos;
  int target = 0;
  try {
    const int targetNumber = dos.FreeFile();
    dos.Open(targetName, platform::OpenMode::Binary, targetNumber);
    target = targetNumber;

    // One buffer for every piece: each one is a read and a write, nothing more.
    std::string buffer;
    buffer.reserve(kPieceSize);
    do {
      dos.Get(source, static_cast<int>(kPieceSize), buffer);
      dos.Put(target, buffer);
    } while (buffer.size() == kPieceSize);

    // One block for both calls: the set takes CX (time) and DX (date) as the get left them.
    platform::RegisterBlock regs;
    regs.ax = 0x5700;
    regs.bx = static_cast<std::uint16_t>(dos.Handle(source));
    pc.CallInterrupt(0x21, regs, regs);
    regs.ax = 0x5701;
    regs.bx = static_cast<std::uint16_t>(dos.Handle(target));
    pc.CallInterrupt(0x21, regs, regs);

    dos.Close({source, target});
  } catch (const platform::RuntimeError&) {
    // A partly written target stays as it is; the source was only read.
    CloseQuietly(dos, {source, target});
    throw;
  }
}

}  // namespace lumavex
