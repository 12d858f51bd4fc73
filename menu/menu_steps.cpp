/*
 * Lays out and draws a pop-up menu, then turns key texts and mouse presses into a moving highlight
 * and a chosen item index. The caller fills the item texts and colours first; OpenMenu then sets
 * the bounds, positions and width in the shared MenuState that the other steps read. Keys and a
 * held button both redraw through MoveHighlight, after which the caller records the new curItem. A
 * choice of 0 means that nothing was chosen, so item indexes must not include 0.
 */
#include "menu/menu_steps.h"

#include "menu/draw_box.h"
#include "menu/mouse_services.h"
#include "platform/base/keys.h"

namespace lumavex {

namespace {
namespace keys = platform::keys;

constexpr std::int16_t kLeftButton = 1;

void WriteItem(platform::Machine& pc, MenuState& menu, std::int16_t index) {
  pc.screen.Locate(menu.itemPos(index).row, menu.itemPos(index).col);
  pc.screen.Print(menu.menuItems(index), false);
}

// Reads every key waiting, as a drain of the keyboard buffer: true when Esc was among them.
bool DropWaitingKeys(platform::Machine& pc) {
  // The key read stands left of the || below, so an Esc already found never short-circuits it and
  // the buffer is still emptied.
  bool esc = false;
  while (pc.KeyWaiting()) esc = pc.InKey() == keys::kEsc || esc;
  return esc;
}

// The target may lie one step outside the items: MoveHighlight wraps newItem in place before
// curItem takes it. With items 1 to 7, Down on 7 asks for 8 and lands on 1.
void MoveTo(platform::Machine& pc, MenuState& menu, std::int16_t target) {
  menu.newItem = target;
  MoveHighlight(pc, menu, menu.curItem, menu.newItem);
  menu.curItem = menu.newItem;
}
}  // namespace

void OpenMenu(platform::Machine& pc, MenuState& menu, std::int16_t top, std::int16_t left, const std::string& title) {
  menu.firstItem = menu.menuItems.LBound();
  menu.lastItem = menu.menuItems.UBound();
  menu.itemPos.Redim(menu.firstItem, menu.lastItem);
  menu.itemWidth = 0;
  std::int16_t row = top;
  for (std::int16_t i = menu.firstItem; i <= menu.lastItem; ++i) {
    ++row;
    menu.itemPos(i).col = static_cast<std::int16_t>(left + 1);
    menu.itemPos(i).row = row;
    const auto length = static_cast<std::int16_t>(menu.menuItems(i).size());
    if (length > menu.itemWidth) menu.itemWidth = length;
  }
  MouseHide(pc);
  // Two columns and two rows go to the frame: items 1 to 7 with top 14 give height 9, rows 14 to
  // 22, with the texts on 15 to 21.
  DrawBox(pc, menu.box, top, left, static_cast<std::int16_t>(menu.itemWidth + 2),
          static_cast<std::int16_t>(menu.lastItem - menu.firstItem + 3), title);
  DrawMenuItems(pc, menu);
  // With several items, the last one serves as the old index so that the two differ and the early
  // return is not taken.
  MoveHighlight(pc, menu, menu.lastItem, menu.firstItem);
  menu.curItem = menu.firstItem;
  menu.newItem = menu.firstItem;
  MouseShow(pc);
}

void DrawMenuItems(platform::Machine& pc, MenuState& menu) {
  pc.screen.Color(menu.normalFg, menu.normalBg);
  MouseHide(pc);
  for (std::int16_t i = menu.firstItem; i <= menu.lastItem; ++i) WriteItem(pc, menu, i);
  MouseShow(pc);
}

void MoveHighlight(platform::Machine& pc, MenuState& menu, std::int16_t& oldIndex, std::int16_t& newIndex) {
  if (newIndex > menu.lastItem) newIndex = menu.firstItem;
  if (newIndex < menu.firstItem) newIndex = menu.lastItem;
  if (oldIndex == newIndex) return;
  MouseHide(pc);
  pc.screen.Color(menu.normalFg, menu.normalBg);
  WriteItem(pc, menu, oldIndex);
  pc.screen.Color(menu.normalBg, menu.normalFg);
  WriteItem(pc, menu, newIndex);
  pc.screen.Color(menu.normalFg, menu.normalBg);
  MouseShow(pc);
}

void MenuKey(platform::Machine& pc, MenuState& menu, const std::string& key, std::int16_t& choice) {
  choice = 0;
  if (key == keys::kUp || key == keys::kLeft) {
    MoveTo(pc, menu, static_cast<std::int16_t>(menu.curItem - 1));
  } else if (key == keys::kDown || key == keys::kRight) {
    MoveTo(pc, menu, static_cast<std::int16_t>(menu.curItem + 1));
  } else if (key == keys::kHome || key == keys::kPgUp) {
    MoveTo(pc, menu, menu.firstItem);
  } else if (key == keys::kEnd || key == keys::kPgDn) {
    MoveTo(pc, menu, menu.lastItem);
  } else if (key == keys::kEnter) {
    menu.newItem = menu.curItem;
    choice = menu.curItem;
  }
}

void MenuClick(platform::Machine& pc, MenuState& menu, std::int16_t& choice, std::int16_t& row, std::int16_t& col) {
  if (!MenuHitTest(menu, choice, row, col)) return;
  // Starts as held, so the pressed cell is handled before the mouse is read again.
  std::int16_t buttons = kLeftButton;
  for (;;) {
    // Tested once more after the read that saw the release, so the choice is the item
    // under the pointer where the button came up, even when the pointer moved in that read.
    if (MenuHitTest(menu, choice, row, col) && choice != menu.curItem) {
      MoveHighlight(pc, menu, menu.curItem, choice);
      menu.curItem = choice;
    }
    if ((buttons & kLeftButton) == 0) return;
    ReadMouseCell(pc, buttons, col, row);
    // The read took in what the terminal sent up to now, keys typed under the button too.
    if (DropWaitingKeys(pc)) {
      choice = 0;
      // If this same read already saw the release, the next press counts as a new one.
      menu.pressGivenUp = (buttons & kLeftButton) != 0;
      return;
    }
  }
}

bool LeftPressed(MenuState& menu, std::int16_t buttons) {
  if ((buttons & kLeftButton) == 0) menu.pressGivenUp = false;
  return (buttons & kLeftButton) != 0 && !menu.pressGivenUp;
}

bool MenuHitTest(const MenuState& menu, std::int16_t& index, std::int16_t row, std::int16_t col) {
  for (index = menu.firstItem; index <= menu.lastItem; ++index) {
    const ItemPos& pos = menu.itemPos(index);
    if (row == pos.row && col >= pos.col && col <= pos.col + menu.itemWidth - 1) return true;
  }
  // The loop leaves index past lastItem, which must not pass for a choice.
  index = 0;
  return false;
}

void ReadMouseCell(platform::Machine& pc, std::int16_t& buttons, std::int16_t& col, std::int16_t& row) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetState(pc, buttons, x, y);
  // Whole-number division maps pixels 0 to 7 to column 1 and 8 to 15 to column 2.
  col = static_cast<std::int16_t>(x / 8 + 1);
  row = static_cast<std::int16_t>(y / 8 + 1);
}

}  // namespace lumavex
