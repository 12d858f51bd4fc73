// Printers for screens, so that a failing assertion reads as a picture of the screen.
#pragma once

#include <string>

#include "platform/base/screen.h"

namespace testing_support {

// The 25 rows as text, one line each, CP437 codes below 32 and above 126 shown as '.'.
std::string ScreenPicture(const platform::TextScreen& screen);
// One row's characters from column `col` (1-based), `count` of them, unchanged.
std::string ScreenText(const platform::TextScreen& screen, int row, int col, int count);
// The attribute of every cell in the range, or -1 when they differ.
int UniformAttr(const platform::TextScreen& screen, int row, int col, int count);

}  // namespace testing_support
