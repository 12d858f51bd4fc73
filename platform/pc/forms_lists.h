// The file system list controls: the file list (a directory's files, sorted by name without
// regard to case, with a highlight, its own keys, mouse and scroll bar), the directory list
// (a path) and the drive list (a drive). Their paths are DOS paths as DOS gives them: drive,
// colon, backslash and upper-case names, no trailing backslash but at a drive's root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/forms_control.h"

namespace platform {

class Dos;

// A folder path as the lists keep it: "C:\DOCS", "C:\" at the root. A path without a drive
// is on the current drive; a relative one starts at that drive's current directory; "." and
// ".." are followed. Error 68 for a drive with no folder, 76 for a folder that does not exist.
std::string ListFolderPath(const Dos& dos, std::string_view path);

class FileList : public Control {
 public:
  struct Attributes {
    bool readOnly = true;
    bool hidden = false;
    bool system = false;
    bool archive = true;
    bool normal = true;
  };

  // Starts in the current directory, listed.
  FileList(Window& owner, ControlDesign design, std::string pattern, Attributes attributes);

  const std::string& path() const { return path_; }
  // Lists that directory and makes its drive and directory the current ones; raises the
  // change event when the path changed.
  void SetPath(std::string_view path);
  const std::string& pattern() const { return pattern_; }
  void SetPattern(std::string pattern);
  const Attributes& attributes() const { return attributes_; }
  void SetAttributes(Attributes attributes);
  void Refresh();  // lists the directory again

  int ListCount() const { return static_cast<int>(entries_.size()); }
  // The highlighted entry's index, -1 for none. Setting it (-1 .. count-1; else 381) raises
  // the click event when the highlight changed.
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int index);
  // The entry's text; an empty text past the end.
  std::string List(int index) const;
  // The highlighted entry's text, empty when none is highlighted.
  std::string FileName() const { return List(listIndex_); }
  int TopIndex() const { return topIndex_; }

  bool TabStop() const override { return true; }
  void Draw(Painter& painter, bool focused) const override;
  void Key(std::string_view key) override;
  void Mouse(const MouseReport& report, int row, int col) override;

 private:
  void Fill();
  std::vector<std::string> Names(const std::string& folder) const;  // sorted
  void Take(std::vector<std::string> names);
  int Rows() const { return design_.height; }
  bool HasScrollBar() const { return ListCount() > Rows(); }
  // Moves the highlight (clamped) and scrolls it into view; raises click on a change.
  void Highlight(int index);
  void ScrollTo(int top);

  std::string path_;
  std::string pattern_;
  Attributes attributes_;
  std::vector<std::string> entries_;
  int listIndex_ = -1;
  int topIndex_ = 0;
  int lastPressIndex_ = -1;
  std::int64_t lastPressMs_ = 0;
};

class DirList : public Control {
 public:
  DirList(Window& owner, ControlDesign design);  // starts in the current directory

  const std::string& path() const { return path_; }
  // Raises the change event when the path changed.
  void SetPath(std::string_view path);

  bool TabStop() const override { return true; }
  void Draw(Painter& painter, bool focused) const override;

 private:
  std::string path_;
};

class DriveList : public Control {
 public:
  DriveList(Window& owner, ControlDesign design);  // starts on the current drive

  // "C:".
  std::string drive() const { return std::string(1, drive_) + ":"; }
  // Takes the drive letter of a drive or path text; 68 for a drive with no folder. Raises
  // the change event when the drive changed.
  void SetDrive(std::string_view drive);

  bool TabStop() const override { return true; }
  void Draw(Painter& painter, bool focused) const override;

 private:
  char drive_;
};

}  // namespace platform
