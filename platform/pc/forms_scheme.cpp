/*
 * Keeps the colour slots as plain integers behind checked access. Reads and writes both test the
 * slot number, and a write also tests the value before storing it, so a failed Set leaves the
 * scheme unchanged.
 */
#include "platform/pc/forms_scheme.h"

#include "platform/base/errors.h"

namespace platform {

namespace {
void CheckSlot(int slotNumber) {
  if (slotNumber < 0 || slotNumber >= slot::kCount) Raise(err::kInvalidPropertyArrayIndex);
}
}  // namespace

// The values stand in slot order, so slot 7, the desktop character, starts as 176.
ColorScheme::ColorScheme()
    : values_{15, 7, 0, 1, 0, 0, 7, 176, 8, 7, 0, 0, 7, 7, 0, 1, 0, 15} {}

int ColorScheme::Get(int slotNumber) const {
  CheckSlot(slotNumber);
  return values_[static_cast<std::size_t>(slotNumber)];
}

void ColorScheme::Set(int slotNumber, int value) {
  CheckSlot(slotNumber);
  int highest = 15;
  if (slotNumber == slot::kDesktopChar) highest = 255;
  if (slotNumber == slot::kShadow || slotNumber == slot::kButtons3D) {
    // A switch: DOS basics give true as -1, so any value but 0 is on.
    if (value < -1 || value > 1) Raise(err::kInvalidPropertyValue);
    values_[static_cast<std::size_t>(slotNumber)] = value != 0 ? 1 : 0;
    return;
  }
  if (value < 0 || value > highest) Raise(err::kInvalidPropertyValue);
  values_[static_cast<std::size_t>(slotNumber)] = value;
}

}  // namespace platform
