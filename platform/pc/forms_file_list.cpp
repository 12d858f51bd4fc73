// The file list. Entries are kept sorted once per listing; drawing shows only the rows in
// view, so moving the highlight through a large directory never lists or sorts again.
#include <algorithm>

#include "platform/base/byte_order.h"
#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/pc/forms.h"
#include "platform/pc/forms_lists.h"
#include "platform/pc/machine.h"

namespace platform {

namespace {
namespace scan = keys::scan;
// Holds one folder's file names in entries_ and moves a highlight and a scroll position over them.
// Names asks Dos for the files, filters and sorts them; Take installs the result and resets the
// indexes, which would otherwise refer to the old listing. Keys, presses on an entry and
// SetListIndex with a real index meet in Highlight, which clamps, scrolls and raises the click
// event, while the wheel and the scroll bar go through ScrollTo and leave the highlight alone.
// Events are raised after the state is updated.
constexpr std::int64_t kDoubleClickMs = 400;
constexpr int kWheelStep = 3;
}  // namespace

FileList::FileList(Window& owner, ControlDesign design, std::string pattern, Attributes attributes)
    : Control(owner, std::move(design)), pattern_(std::move(pattern)), attributes_(attributes) {
  path_ = forms().machine().dos.CurrentDirectory();
  Fill();
}

void FileList::Fill() { Take(Names(path_)); }

// Neither redraws nor raises an event; Refresh and SetPath call Changed afterwards. Forgetting the
// last press keeps it from pairing with a press on the new listing as a double click.
void FileList::Take(std::vector<std::string> names) {
  entries_ = std::move(names);
  listIndex_ = -1;
  topIndex_ = 0;
  lastPressIndex_ = -1;
}

std::vector<std::string> FileList::Names(const std::string& folder) const {
  // The read-only bit costs a host lookup per file; it is only needed to leave such files out.
  int mask = attr::kArchive;
  if (!attributes_.readOnly) mask |= attr::kReadOnly;
  if (attributes_.hidden) mask |= attr::kHidden;
  if (attributes_.system) mask |= attr::kSystem;
  std::vector<DirEntry> listed = forms().machine().dos.List(folder, pattern_, mask);
  std::vector<std::string> names;
  names.reserve(listed.size());
  for (DirEntry& e : listed) {
    const int a = e.attributes;
    if ((a & attr::kDirectory) != 0) continue;
    if ((a & attr::kHidden) != 0 && !attributes_.hidden) continue;
    if ((a & attr::kSystem) != 0 && !attributes_.system) continue;
    if ((a & attr::kReadOnly) != 0 && !attributes_.readOnly) continue;
    // Every host file carries the archive bit; "normal" lists files without other marks.
    if (!attributes_.archive && !attributes_.normal) continue;
    names.push_back(std::move(e.dosName));
  }
  // DOS names are upper case by the code page, so their byte order is the order that ignores
  // case.
  SortByBytes(names);
  return names;
}

void FileList::SetPath(std::string_view path) {
  Dos& dos = forms().machine().dos;
  const std::string folder = ListFolderPath(dos, path);
  // Listed first: a folder that cannot be listed changes neither the list nor the current one.
  std::vector<std::string> names = Names(folder);
  // Runs before path_ and the entries are replaced, so an error here also leaves them as they
  // were. The same folder given again is still listed afresh and loses its highlight, but raises
  // no change event.
  dos.ChangeDirectory(folder);
  const bool changed = folder != path_;
  path_ = folder;
  Take(std::move(names));
  Changed();
  if (changed) RaiseEvent(event::kChange);
}

void FileList::SetPattern(std::string pattern) {
  pattern_ = std::move(pattern);
  Refresh();
}

void FileList::SetAttributes(Attributes attributes) {
  attributes_ = attributes;
  Refresh();
}

void FileList::Refresh() {
  Fill();
  Changed();
}

void FileList::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) Raise(err::kInvalidPropertyArrayIndex);
  if (index < 0) {
    const bool changed = listIndex_ != -1;
    listIndex_ = -1;
    Changed();
    if (changed) RaiseEvent(event::kClick);
    return;
  }
  Highlight(index);
}

std::string FileList::List(int index) const {
  if (index < 0 || index >= ListCount()) return {};
  return entries_[static_cast<std::size_t>(index)];
}

void FileList::Highlight(int index) {
  if (entries_.empty()) return;
  index = std::clamp(index, 0, ListCount() - 1);
  if (index < topIndex_) topIndex_ = index;
  // Scrolls just far enough to make the entry the bottom row: with 10 rows, top 0 and index 12,
  // the top becomes 3 and entries 3 to 12 show.
  if (index >= topIndex_ + Rows()) topIndex_ = index - Rows() + 1;
  const bool changed = index != listIndex_;
  listIndex_ = index;
  Changed();
  if (changed) RaiseEvent(event::kClick);
}

void FileList::ScrollTo(int top) {
  // The highest top still fills the control. A list shorter than the control gives a negative
  // difference, which the inner max turns into 0 so that clamp gets a valid range.
  top = std::clamp(top, 0, std::max(0, ListCount() - Rows()));
  if (top == topIndex_) return;
  topIndex_ = top;
  Changed();
}

void FileList::Key(std::string_view key) {
  if (entries_.empty()) return;
  const int page = std::max(1, Rows() - 1);
  // Extended keys arrive as a zero byte and a scan code. With no highlight listIndex_ is -1, so
  // Down lands on entry 0 and Up, at -2, is clamped to it.
  if (key.size() == 2 && key[0] == '\0') {
    switch (key[1]) {
      case scan::kUp: Highlight(listIndex_ - 1); break;
      case scan::kDown: Highlight(listIndex_ + 1); break;
      case scan::kPgUp: Highlight(listIndex_ - page); break;
      case scan::kPgDn: Highlight(listIndex_ + page); break;
      case scan::kHome: Highlight(0); break;
      case scan::kEnd: Highlight(ListCount() - 1); break;
      default: break;
    }
    return;
  }
  if (key.size() != 1 || static_cast<unsigned char>(key[0]) <= ' ') return;
  // A typed character jumps to the next name that starts with it, round the end.
  const char wanted = forms().machine().dos.UCase(key)[0];
  const int n = ListCount();
  for (int step = 1; step <= n; ++step) {
    // The last step comes back to the highlighted entry, so a sole match is found again without a
    // click event. With no highlight the first step gives (-1 + 1 + n) % n = 0, the top entry.
    const int i = ((listIndex_ < 0 ? -1 : listIndex_) + step + n) % n;
    const std::string& name = entries_[static_cast<std::size_t>(i)];
    if (!name.empty() && name[0] == wanted) {
      Highlight(i);
      return;
    }
  }
}

void FileList::Mouse(const MouseReport& report, int row, int col) {
  using Action = MouseReport::Action;
  if (report.action == Action::WheelUp) ScrollTo(topIndex_ - kWheelStep);
  if (report.action == Action::WheelDown) ScrollTo(topIndex_ + kWheelStep);
  if (report.action != Action::Press || report.button != 0) return;
  if (HasScrollBar() && col == design_.width - 1) {
    const int track = Rows() - 2;
    // Must match the thumb row that Draw computes. With 10 rows, 30 entries and top 20, track is 8
    // and thumb is 1 + 20 * 7 / 20 = 8, the last row above the bottom cell. HasScrollBar keeps the
    // divisor at 1 or more.
    const int thumb = 1 + (track <= 1 ? 0 : topIndex_ * (track - 1) / (ListCount() - Rows()));
    if (row == 0) {
      ScrollTo(topIndex_ - 1);
    } else if (row == Rows() - 1) {
      ScrollTo(topIndex_ + 1);
    } else if (row < thumb) {
      ScrollTo(topIndex_ - Rows());
    } else if (row > thumb) {
      ScrollTo(topIndex_ + Rows());
    }
    return;
  }
  const int index = topIndex_ + row;
  if (index >= ListCount()) return;
  const bool second = index == lastPressIndex_ && report.timeMs - lastPressMs_ <= kDoubleClickMs;
  // A completed pair is forgotten, so a third quick press starts a new pair instead of giving a
  // second double click.
  lastPressIndex_ = second ? -1 : index;
  lastPressMs_ = report.timeMs;
  Highlight(index);
  if (second) RaiseEvent(event::kDoubleClick);
}

void FileList::Draw(Painter& painter, bool) const {
  const Rect r = ScreenRect();
  const std::uint8_t attr = Attr();
  const std::uint8_t highlight = MakeAttr(AttrBg(attr), AttrFg(attr));
  painter.Fill(r, ' ', attr);
  const bool bar = HasScrollBar();
  const std::size_t nameWidth = static_cast<std::size_t>(r.width - (bar ? 1 : 0));
  for (int i = 0; i < Rows(); ++i) {
    const int index = topIndex_ + i;
    if (index >= ListCount()) break;
    std::string line(1, ' ');
    line += entries_[static_cast<std::size_t>(index)];
    // Pads short names so the highlight spans the row, and cuts long ones before the scroll bar's
    // column.
    line.resize(nameWidth, ' ');
    painter.Text(r.top + i, r.left, line, index == listIndex_ ? highlight : attr);
  }
  if (!bar) return;
  const ColorScheme& s = forms().scheme();
  const std::uint8_t barAttr = MakeAttr(s.Get(slot::kScrollFore), s.Get(slot::kScrollBack));
  const int col = r.right();
  const int track = Rows() - 2;
  for (int row = r.top + 1; row < r.bottom(); ++row) painter.Put(row, col, 176, barAttr);
  if (track >= 1) {
    const int thumb = track <= 1 ? 0 : topIndex_ * (track - 1) / (ListCount() - Rows());
    painter.Put(r.top + 1 + thumb, col, 219, barAttr);
  }
  painter.Put(r.top, col, 24, barAttr);
  painter.Put(r.bottom(), col, 25, barAttr);
}

}  // namespace platform
