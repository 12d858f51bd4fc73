// The forms run time's colour scheme: 18 numbered slots that colour every window, box,
// button, list and the desktop. Most hold a colour number 0..15; slot 7 holds the desktop
// fill character 0..255 and slots 3 and 15 are switches (0 off; 1, or -1 as DOS basics write true, on).
#pragma once

#include <array>

namespace platform {

namespace slot {
inline constexpr int kAccessKey = 0;
inline constexpr int kBorderBack = 1;
inline constexpr int kBorderFore = 2;
inline constexpr int kShadow = 3;
inline constexpr int kButtonText = 4;
inline constexpr int kDesktopBack = 5;
inline constexpr int kDesktopFore = 6;
inline constexpr int kDesktopChar = 7;
inline constexpr int kDisabledText = 8;
inline constexpr int kMenuBack = 9;
inline constexpr int kMenuText = 10;
inline constexpr int kMenuHighlightBack = 11;
inline constexpr int kMenuHighlightText = 12;
inline constexpr int kScrollBack = 13;
inline constexpr int kScrollFore = 14;
inline constexpr int kButtons3D = 15;
inline constexpr int kTitleBack = 16;
inline constexpr int kTitleText = 17;
inline constexpr int kCount = 18;
}  // namespace slot

class ColorScheme {
 public:
  ColorScheme();
  // Error 381 for a slot outside 0..17.
  int Get(int slotNumber) const;
  // Error 381 for a slot outside 0..17, 380 for a value the slot cannot hold.
  void Set(int slotNumber, int value);
  bool On(int slotNumber) const { return Get(slotNumber) != 0; }

 private:
  std::array<int, slot::kCount> values_;
};

}  // namespace platform
