// The menu's wait loop and the start of the chosen operation. The menu keeps no trap:
// an error in it or in an operation goes up to the viewer's.
#include "menu/run_menu.h"

#include <cstdint>

#include "fileops/copy_move.h"
#include "fileops/delete_rename.h"
#include "fileops/print_file.h"
#include "fileops/viewed_file.h"
#include "handoff/handoff.h"
#include "menu/draw_box.h"
#include "menu/menu_steps.h"
#include "menu/mouse_services.h"
#include "platform/base/keys.h"
#include "platform/base/text.h"

namespace lumavex {

namespace {
const std::string kLineBreak = "\r\n";

void FillMenuItems(DimArray<std::string>& menuItems) {
  menuItems.Redim(1, 7);
  menuItems(1) = "   Print        ";
  menuItems(2) = "   Edit         ";
  menuItems(3) = "   Delete       ";
  menuItems(4) = "   Copy         ";
  menuItems(5) = "   Move         ";
  menuItems(6) = "   Rename       ";
  menuItems(7) = "   Close Menu   ";
}
}  // namespace

void RunMenu(platform::Machine& pc, const std::string& fileName, const std::string& dirPath) {
  pc.screen.WholeScreenTextWindow();
  std::int16_t buttons = 0;
  MouseReset(pc, buttons);
  MouseSetPos(pc, 60, 125);  // column 8, row 16: on "Edit"
  MenuState menu;
  menu.box = {.frameFg = 0, .frameBg = 3, .fillFg = 7, .fillBg = 0};
  menu.normalFg = menu.box.fillFg;
  menu.normalBg = menu.box.fillBg;
  pc.screen.Color(menu.normalFg, menu.normalBg);
  MouseShow(pc);
  FillMenuItems(menu.menuItems);
  OpenMenu(pc, menu, 14, 5, "LumaVex");

  std::int16_t row = 0;
  std::int16_t col = 0;
  std::int16_t choice = 0;
  for (;;) {
    std::string key;
    bool pressed = false;
    do {
      ReadMouseCell(pc, buttons, col, row);
      key = pc.InKey();
      pressed = LeftPressed(menu, buttons);
    } while (key.empty() && !pressed);

    // A press is handled before a key of the same pass, and MenuKey clears the choice
    // first, so the key decides.
    if (pressed) MenuClick(pc, menu, choice, row, col);
    if (!key.empty()) MenuKey(pc, menu, key, choice);

    if (choice != 0) {
      const std::string item(platform::Trim(menu.menuItems(choice), " "));
      if (item == "Print") {
        MouseHide(pc);
        PrintFile(pc, fileName, dirPath);
        return;
      }
      if (item == "Edit") {
        MouseHide(pc);
        // The editor is to get the file shown, not another that has taken its name since.
        RequireViewedFile(pc.dos, fileName);
        EditFile(pc, fileName, dirPath);
      }
      if (item == "Delete") {
        MouseHide(pc);
        DeleteFile(pc, fileName);
        return;
      }
      if (item == "Copy") {
        MouseHide(pc);
        const std::string destination =
            pc.forms.InputBox("Enter Destination." + kLineBreak + "(e.g. C:\\MYDIR or A:) ");
        CopyFile(pc, fileName, destination);
        return;
      }
      if (item == "Move") {
        MouseHide(pc);
        const std::string destination =
            pc.forms.InputBox("Enter new destination." + kLineBreak + "(e.g. C:\\NEWDIR or A:) ");
        MoveFile(pc, fileName, destination);
        return;
      }
      if (item == "Rename") {
        MouseHide(pc);
        const std::string newName = pc.forms.InputBox("Rename file " + fileName + "." + kLineBreak +
                                                      "Enter new filename.extension.");
        RenameFile(pc, fileName, newName);
        return;
      }
      if (item == "Close Menu") {
        MouseHide(pc);
        return;
      }
    }
    if (key == platform::keys::kEsc) {
      MouseHide(pc);
      return;
    }
  }
}

}  // namespace lumavex
