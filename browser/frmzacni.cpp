/*
 * Builds the main window and ties its lists and labels to the browse handlers. The first call of
 * frmzacni for a machine registers the design, the control builder and the event table; later
 * calls find that window by name. Handlers reach the controls through typed accessors, which use
 * the same ids as the builder. Startup fetches the window the same way and hands it to the forms
 * run loop.
 */
#include "browser/frmzacni.h"

#include "browser/browse_handlers.h"

namespace lumavex {

using platform::ControlDesign;
using platform::FormEvent;
using platform::Label;
using platform::Window;
namespace event = platform::event;

namespace {

platform::WindowDesign Design() {
  platform::WindowDesign d;
  d.name = "frmzacni";
  d.caption = "QUILLOREX File Viewer";
  d.top = 0;
  d.left = 0;
  // The full height of the 80x25 screen and its left 35 columns. Less one border cell on each
  // side, 23 rows and 33 columns remain, and the sizes in Build rely on that.
  d.height = 25;
  d.width = 35;
  d.borderStyle = 3;  // fixed double
  d.controlBox = false;
  d.minButton = false;
  d.maxButton = false;
  d.backColor = 7;
  d.foreColor = 0;
  d.visible = true;
  d.enabled = true;
  d.windowState = 0;
  return d;
}

ControlDesign At(const char* name, int index, int element, int top, int left, int height, int width,
                 bool visible, int tabIndex, int backColor, int foreColor) {
  return ControlDesign{name, index, element, top, left, height, width, visible, true, tabIndex, backColor, foreColor};
}

void Build(Window& frm) {
  platform::FileList::Attributes every;
  every.readOnly = every.hidden = every.system = every.archive = every.normal = true;
  // Rows 3 to 22: directly below lblcurrent, which takes rows 0 to 2, and down to the last inner
  // row.
  frm.Add<platform::FileList>(At("File1", kFile1, 0, 3, 4, 20, 25, true, 1, 3, 0), "*.*", every);
  frm.Add<platform::DirList>(At("Dir1", kDir1, 0, 2, 4, 8, 5, false, 0, 3, 0));
  frm.Add<platform::DriveList>(At("Drive1", kDrive1, 0, 1, 4, 1, 5, false, 2, 7, 0));
  struct Element {
    int left;
    bool visible;
  };
  const Element elements[] = {{55, false}, {38, true}, {22, true}, {5, false}};
  // i is both the element number and the tab offset, giving positions 3 to 6 between the lists' 0
  // to 2 and the last labels' 7 and 8.
  for (int i = 0; i < 4; ++i) {
    const Element& e = elements[i];
    frm.Add<Label>(At("lblCurrentAtt", kLblCurrentAtt, i, 17, e.left, 1, 3, e.visible, 3 + i, 7, 7), "X",
                   Label::kCentre, 0);
  }
  frm.Add<Label>(At("lblfile", kLblfile, 0, 0, 66, 1, 1, false, 7, 7, 0), "", Label::kLeft, 0);
  frm.Add<Label>(At("lblcurrent", kLblcurrent, 0, 0, 0, 3, 33, true, 8, 7, 1), "", Label::kLeft, 1);
}

}  // namespace

Window& frmzacni(platform::Machine& pc) {
  // The name must equal the one in Design, or each call would add another window and bind its
  // events again.
  if (Window* existing = pc.forms.FindWindow("frmzacni")) return *existing;
  Window& frm = pc.forms.AddWindow(Design());
  frm.SetBuilder(Build);
  // The event table.
  frm.Bind(kDrive1, event::kChange, [&pc, &frm](FormEvent&) { Drive1_Change(pc, frm); });
  frm.Bind(kDir1, event::kChange, [&pc, &frm](FormEvent&) { Dir1_Change(pc, frm); });
  frm.Bind(0, event::kClick, [](FormEvent&) {});
  frm.Bind(kFile1, event::kClick, [&pc, &frm](FormEvent&) { File1_Click(pc, frm); });
  frm.Bind(kFile1, event::kDoubleClick, [&pc, &frm](FormEvent&) { File1_DblClick(pc, frm); });
  // keyCode is passed by reference, so a change File1_KeyPress made to it would reach the event.
  frm.Bind(kFile1, event::kKeyPress, [&pc, &frm](FormEvent& e) { File1_KeyPress(pc, frm, e.keyCode); });
  frm.Bind(kDir1, event::kKeyPress, [](FormEvent&) {});
  frm.Bind(0, event::kLoad, [&pc, &frm](FormEvent&) { Form_Load(pc, frm); });
  return frm;
}

// The type requested in each accessor has to match the one Build added under that id.
platform::FileList& File1(Window& frm) { return frm.Get<platform::FileList>(kFile1); }
platform::DirList& Dir1(Window& frm) { return frm.Get<platform::DirList>(kDir1); }
platform::DriveList& Drive1(Window& frm) { return frm.Get<platform::DriveList>(kDrive1); }
Label& lblCurrentAtt(Window& frm, int element) { return frm.Get<Label>(kLblCurrentAtt, element); }
Label& lblfile(Window& frm) { return frm.Get<Label>(kLblfile); }
Label& lblcurrent(Window& frm) { return frm.Get<Label>(kLblcurrent); }

void RunStartupWindow(platform::Machine& pc) { pc.forms.Run(frmzacni(pc)); }

}  // namespace lumavex
