// The keys as the keyboard services give them to the program (INKEY$): an ordinary key is its
// one character, an extended key (F1, the arrows, ...) is character 0 followed by its scan
// code. Everything that makes keys or reads them (the key decoder, the forms, the viewer, the
// menu, the tests and the fuzzer) spells them with these names.
#pragma once

#include <string>
#include <string_view>

namespace platform::keys {

// The characters of the ordinary keys with a name, as a KeyPress handler gets them.
namespace ascii {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kSpace = 32;
}  // namespace ascii

// The scan codes of the extended keys the terminal can give.
namespace scan {
inline constexpr int kShiftTab = 15;
inline constexpr int kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int kF2 = 60;
inline constexpr int kF6 = 64;
inline constexpr int kF10 = 68;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kShiftF1 = 84;  // Shift+F1 to Shift+F10 are 84 to 93
inline constexpr int kShiftF10 = 93;

// Whether a scan code is one of those. The gaps between Home and Del are the keypad's
// minus (74), centre (76) and plus (78), which the terminal never gives as extended keys.
constexpr bool Known(int code) {
  const bool keypadGap = code == 74 || code == 76 || code == 78;
  return code == kShiftTab || (code >= kF1 && code <= kF10) || (code >= kHome && code <= kDel && !keypadGap) ||
         (code >= kShiftF1 && code <= kShiftF10);
}
}  // namespace scan

// The text of the extended key with that scan code.
inline std::string Extended(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }
// The scan code of an extended key's text; 0 for any other text.
constexpr int ScanCode(std::string_view key) {
  return key.size() == 2 && key[0] == '\0' ? static_cast<unsigned char>(key[1]) : 0;
}

inline const std::string kBackspace(1, static_cast<char>(ascii::kBackspace));
inline const std::string kTab(1, static_cast<char>(ascii::kTab));
inline const std::string kEnter(1, static_cast<char>(ascii::kEnter));
inline const std::string kEsc(1, static_cast<char>(ascii::kEsc));

inline const std::string kShiftTab = Extended(scan::kShiftTab);
inline const std::string kF1 = Extended(scan::kF1);
inline const std::string kF2 = Extended(scan::kF2);
inline const std::string kHome = Extended(scan::kHome);
inline const std::string kUp = Extended(scan::kUp);
inline const std::string kPgUp = Extended(scan::kPgUp);
inline const std::string kLeft = Extended(scan::kLeft);
inline const std::string kRight = Extended(scan::kRight);
inline const std::string kEnd = Extended(scan::kEnd);
inline const std::string kDown = Extended(scan::kDown);
inline const std::string kPgDn = Extended(scan::kPgDn);
inline const std::string kIns = Extended(scan::kIns);
inline const std::string kDel = Extended(scan::kDel);
inline const std::string kShiftF1 = Extended(scan::kShiftF1);

}  // namespace platform::keys
