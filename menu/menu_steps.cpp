#include "menu/menu_steps.h"

#include "menu/draw_box.h"
#include "menu/mouse_services.h"

namespace lumavex {

namespace {
std::string ExtendedKey(char scanCode) { return std::string(1, '\0') + scanCode; }

const std::string kUp = ExtendedKey('H');
const std::string kLeft = ExtendedKey('K');
const std::string kDown = ExtendedKey('P');
const std::string kRight = ExtendedKey('M');
const std::string kHome = ExtendedKey('G');
const std::string kPgUp = ExtendedKey('I');
const std::string kEnd = ExtendedKey('O');
const std::string kPgDn = ExtendedKey('Q');
const std::string kEnter = "\r";

constexpr std::int16_t kLeftButton = 1;

void WriteItem(platform::Machine& pc, std::int16_t index) {
  pc.screen.Locate(itemPos(index).row, itemPos(index).col);
  pc.screen.Print(menuItems(index), false);
}

void MoveTo(platform::Machine& pc, std::int16_t target) {
  newItem = target;
  MoveHighlight(pc, curItem, newItem);
  curItem = newItem;
}
}  // namespace

DimArray<std::string> menuItems;
DimArray<ItemPos> itemPos;
std::int16_t firstItem = 0;
std::int16_t lastItem = 0;
std::int16_t itemWidth = 0;
std::int16_t curItem = 0;
std::int16_t newItem = 0;
std::int16_t normalFg = 0;
std::int16_t normalBg = 0;

void OpenMenu(platform::Machine& pc, std::int16_t top, std::int16_t left, const std::string& title) {
  firstItem = menuItems.LBound();
  lastItem = menuItems.UBound();
  itemPos.Redim(firstItem, lastItem);
  itemWidth = 0;
  std::int16_t row = top;
  for (std::int16_t i = firstItem; i <= lastItem; ++i) {
    ++row;
    itemPos(i).col = static_cast<std::int16_t>(left + 1);
    itemPos(i).row = row;
    const auto length = static_cast<std::int16_t>(menuItems(i).size());
    if (length > itemWidth) itemWidth = length;
  }
  MouseHide(pc);
  DrawBox(pc, top, left, static_cast<std::int16_t>(itemWidth + 2),
          static_cast<std::int16_t>(lastItem - firstItem + 3), title);
  DrawMenuItems(pc);
  MoveHighlight(pc, lastItem, firstItem);
  curItem = firstItem;
  newItem = firstItem;
  MouseShow(pc);
}

void DrawMenuItems(platform::Machine& pc) {
  pc.screen.Color(normalFg, normalBg);
  MouseHide(pc);
  for (std::int16_t i = firstItem; i <= lastItem; ++i) WriteItem(pc, i);
  MouseShow(pc);
}

void MoveHighlight(platform::Machine& pc, std::int16_t& oldIndex, std::int16_t& newIndex) {
  if (newIndex > lastItem) newIndex = firstItem;
  if (newIndex < firstItem) newIndex = lastItem;
  if (oldIndex == newIndex) return;
  MouseHide(pc);
  pc.screen.Color(normalFg, normalBg);
  WriteItem(pc, oldIndex);
  pc.screen.Color(normalBg, normalFg);
  WriteItem(pc, newIndex);
  pc.screen.Color(normalFg, normalBg);
  MouseShow(pc);
}

void MenuKey(platform::Machine& pc, const std::string& key, std::int16_t& choice) {
  choice = 0;
  if (key == kUp || key == kLeft) {
    MoveTo(pc, static_cast<std::int16_t>(curItem - 1));
  } else if (key == kDown || key == kRight) {
    MoveTo(pc, static_cast<std::int16_t>(curItem + 1));
  } else if (key == kHome || key == kPgUp) {
    MoveTo(pc, firstItem);
  } else if (key == kEnd || key == kPgDn) {
    MoveTo(pc, lastItem);
  } else if (key == kEnter) {
    newItem = curItem;
    choice = curItem;
  }
}

void MenuClick(platform::Machine& pc, std::int16_t& choice, std::int16_t& row, std::int16_t& col) {
  if (!MenuHitTest(choice, row, col)) return;
  std::int16_t buttons = kLeftButton;
  for (;;) {
    // Tested once more after the read that saw the release, so the choice is the item
    // under the pointer where the button came up, even when the pointer moved in that read.
    if (MenuHitTest(choice, row, col) && choice != curItem) {
      MoveHighlight(pc, curItem, choice);
      curItem = choice;
    }
    if ((buttons & kLeftButton) == 0) return;
    ReadMouseCell(pc, buttons, col, row);
  }
}

bool MenuHitTest(std::int16_t& index, std::int16_t row, std::int16_t col) {
  for (index = firstItem; index <= lastItem; ++index) {
    const ItemPos& pos = itemPos(index);
    if (row == pos.row && col >= pos.col && col <= pos.col + itemWidth - 1) return true;
  }
  index = 0;
  return false;
}

void ReadMouseCell(platform::Machine& pc, std::int16_t& buttons, std::int16_t& col, std::int16_t& row) {
  std::int16_t x = 0;
  std::int16_t y = 0;
  MouseGetState(pc, buttons, x, y);
  col = static_cast<std::int16_t>(x / 8 + 1);
  row = static_cast<std::int16_t>(y / 8 + 1);
}

}  // namespace lumavex
