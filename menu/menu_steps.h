// The pop-up menu's state and inner steps. The state lives for one opening (RunMenu makes
// it anew each time): the item texts and their screen positions, the bounds read from the
// item array, the highlight, and the colours of the items and the box.
#pragma once

#include <cstdint>
#include <string>

#include "menu/dim_array.h"
#include "menu/draw_box.h"
#include "platform/pc/machine.h"

namespace lumavex {

struct ItemPos {
  std::int16_t col = 0;  // screen column of the item's first character
  std::int16_t row = 0;
};

struct MenuState {
  DimArray<std::string> menuItems;
  DimArray<ItemPos> itemPos;
  std::int16_t firstItem = 0;
  std::int16_t lastItem = 0;
  std::int16_t itemWidth = 0;  // length of the longest item text
  std::int16_t curItem = 0;    // the highlighted item
  std::int16_t newItem = 0;    // where the highlight is to move
  // An item that is not highlighted; the highlighted one has the two exchanged.
  std::int16_t normalFg = 0;
  std::int16_t normalBg = 0;
  BoxColours box;
  // Esc gave up a press whose button is still down: that button is no new press until a
  // read has seen it up (a release the terminal never sends must not hold the menu).
  bool pressGivenUp = false;
};

// Lays the items out below row `top` from column left + 1, draws the box and the items,
// and highlights the first.
void OpenMenu(platform::Machine& pc, MenuState& menu, std::int16_t top, std::int16_t left, const std::string& title);
void DrawMenuItems(platform::Machine& pc, MenuState& menu);
// Wraps newIndex around the ends of the items, then redraws the two items when it differs
// from oldIndex.
void MoveHighlight(platform::Machine& pc, MenuState& menu, std::int16_t& oldIndex, std::int16_t& newIndex);
// Acts on one key text; choice becomes the chosen item (Enter) or 0.
void MenuKey(platform::Machine& pc, MenuState& menu, const std::string& key, std::int16_t& choice);
// With the left button down at (row, col): follows the pointer over the items until the
// button is released; choice becomes the item under the pointer at the release, or 0. Keys
// typed meanwhile are dropped, never left for a later question; Esc among them gives the
// press up with choice 0.
void MenuClick(platform::Machine& pc, MenuState& menu, std::int16_t& choice, std::int16_t& row, std::int16_t& col);
// True with index on the item whose hot area holds the cell; false with index 0.
bool MenuHitTest(const MenuState& menu, std::int16_t& index, std::int16_t row, std::int16_t col);
// Whether the buttons read hold a press for the menu: the left button, unless Esc gave up
// the press it belongs to.
bool LeftPressed(MenuState& menu, std::int16_t buttons);
// The mouse state as buttons and the pointer's text cell (row 1, column 1 without a driver).
void ReadMouseCell(platform::Machine& pc, std::int16_t& buttons, std::int16_t& col, std::int16_t& row);

}  // namespace lumavex
