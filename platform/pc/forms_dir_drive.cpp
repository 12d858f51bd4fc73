// The directory list and the drive list, and the folder paths the lists keep.
#include <algorithm>

#include "platform/base/text.h"
#include "platform/dos/dos.h"
#include "platform/pc/forms.h"
#include "platform/pc/forms_lists.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {
// Reduces path text to one folder form and keeps that form, or a drive letter, as the state of the
// two lists. ListFolderPath pushes names through SplitInto onto one stack, first the drive's
// current directory when the path is relative and then the path itself, and checks the outcome
// against Dos. Both setters resolve before they store, so an error leaves the old value, and
// setting the value already held raises no change event.
void SplitInto(std::string_view text, std::vector<std::string>& parts) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    // At the root the stack is empty and a further ".." is ignored, so the path stays at the root.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      // A wildcard has to stop here, since the last name is later handed to dos.List as a pattern
      // and could match some other folder.
      if (part.find_first_of("*?") != std::string_view::npos) Raise(err::kPathNotFound);
      parts.emplace_back(part);
    }
    start = end + 1;
  }
}
}  // namespace

std::string ListFolderPath(const Dos& dos, std::string_view path) {
  const std::string text = dos.UCase(Trim(path, " "));
  char drive = dos.currentDrive();
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':') {
    drive = text[0];
    rest.remove_prefix(2);
  }
  const std::string current = dos.CurrentDirectory(drive);  // 68 for a drive with no folder
  std::vector<std::string> parts;
  // An empty rest counts as relative, so "D:" gives that drive's current directory. With C:\DOCS
  // current, "..\GAMES" starts from DOCS, drops it and ends as C:\GAMES; substr(3) removes the
  // drive, colon and backslash.
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) SplitInto(std::string_view(current).substr(3), parts);
  SplitInto(rest, parts);
  std::string folder = std::string(1, drive) + ":\\";
  if (parts.empty()) {
    dos.HostPath(folder);  // the drive's folder must be there
    return folder;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) folder += parts[i] + "\\";
  // The last name must be a folder; DOS's own spelling of it is kept.
  const std::vector<DirEntry> found = dos.List(folder, parts.back(), attr::kDirectory | attr::kHidden);
  const auto it = std::find_if(found.begin(), found.end(), [](const DirEntry& e) {
    return (e.attributes & attr::kDirectory) != 0;
  });
  if (it == found.end()) Raise(err::kPathNotFound);
  return folder + it->dosName;
}

DirList::DirList(Window& owner, ControlDesign design)
    : Control(owner, std::move(design)), path_(forms().machine().dos.CurrentDirectory()) {}

void DirList::SetPath(std::string_view path) {
  const std::string folder = ListFolderPath(forms().machine().dos, path);
  if (folder == path_) return;
  path_ = folder;
  Changed();
  RaiseEvent(event::kChange);
}

void DirList::Draw(Painter& painter, bool) const {
  const Rect r = ScreenRect();
  painter.Fill(r, ' ', Attr());
  const std::uint8_t attr = Attr();
  painter.Text(r.top, r.left + 1, path_, MakeAttr(AttrBg(attr), AttrFg(attr)));
}

DriveList::DriveList(Window& owner, ControlDesign design)
    : Control(owner, std::move(design)), drive_(forms().machine().dos.currentDrive()) {}

void DriveList::SetDrive(std::string_view drive) {
  const std::string text = forms().machine().dos.UCase(Trim(drive, " "));
  if (text.empty()) Raise(err::kDeviceUnavailable);
  const char letter = text[0];
  // The result is dropped; the call is here for its error, which must come before drive_ changes.
  forms().machine().dos.CurrentDirectory(letter);  // 68 for a drive with no folder
  if (letter == drive_) return;
  drive_ = letter;
  Changed();
  RaiseEvent(event::kChange);
}

void DriveList::Draw(Painter& painter, bool) const {
  const Rect r = ScreenRect();
  painter.Fill(r, ' ', Attr());
  painter.Text(r.top, r.left + 1, drive(), Attr());
  painter.Put(r.top, r.right(), 25, Attr());
}

}  // namespace platform
