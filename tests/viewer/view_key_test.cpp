// The viewer's key table as (state, key) -> (state, redraw or not).
#include "viewer/view_key.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/keys.h"
#include "support/test_machine.h"

namespace lumavex {

// GoogleTest looks this operator up through the type's own namespace when a state comparison
// fails, so it stands outside the unnamed namespace below; there the lookup would miss it and a
// failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const ViewState& s) {
  return out << "{top " << s.topLine << ", left " << s.leftCol << ", lines " << s.lineCount
             << (s.viewDone ? ", done}" : "}");
}

namespace {

using testing_support::TestMachine;

// What a key leads to, as the table states it. kSamePage and kMenu follow from the step alone,
// while kRedraw and kEnds share one step and differ only in viewDone.
enum Then { kRedraw, kSamePage, kEnds, kMenu };

struct KeyCase {
  const char* name;
  ViewState start;  // topLine, leftCol, lineCount, viewDone
  std::string key;
  ViewState end;
  Then then;
};

// Expects the state as it is after the step, because viewDone is what separates leaving the viewer
// from drawing again.
Then Outcome(KeyStep step, const ViewState& s) {
  switch (step) {
    case KeyStep::ReadNextKey:
      return kSamePage;
    case KeyStep::MenuKey:
      return kMenu;
    // Leaves the switch to be decided by viewDone: Esc has set it, giving kEnds, while PgDn from 1
    // to 23 has not, giving kRedraw.
    case KeyStep::EndViewKey:
      break;
  }
  return s.viewDone ? kEnds : kRedraw;
}


TEST(ViewKey, KeyTable) {
  // With 22 rows to a page, End on 100 lines puts 100 - 21 = 79 on top. PgDn from 78 lands on 100,
  // still a line, and stays there; from 89 it would reach 111, so it becomes 79. PgUp from 15
  // would give -7 and is held at 1.
  const std::vector<KeyCase> cases = {
      // A 5-line file never moves down.
      {"5 lines: Down", {1, 1, 5, false}, platform::keys::kDown, {1, 1, 5, false}, kSamePage},
      {"5 lines: Up", {1, 1, 5, false}, platform::keys::kUp, {1, 1, 5, false}, kSamePage},
      {"5 lines: End", {1, 1, 5, false}, platform::keys::kEnd, {1, 1, 5, false}, kSamePage},
      {"5 lines: Home redraws", {1, 1, 5, false}, platform::keys::kHome, {1, 1, 5, false}, kRedraw},
      {"5 lines: PgUp redraws", {1, 1, 5, false}, platform::keys::kPgUp, {1, 1, 5, false}, kRedraw},
      // 100 lines: pages of 22 up to the page whose first row is past the last line.
      {"PgDn 1", {1, 1, 100, false}, platform::keys::kPgDn, {23, 1, 100, false}, kRedraw},
      {"PgDn 23", {23, 1, 100, false}, platform::keys::kPgDn, {45, 1, 100, false}, kRedraw},
      {"PgDn 45", {45, 1, 100, false}, platform::keys::kPgDn, {67, 1, 100, false}, kRedraw},
      {"PgDn 67", {67, 1, 100, false}, platform::keys::kPgDn, {89, 1, 100, false}, kRedraw},
      {"PgDn 89 falls back to End", {89, 1, 100, false}, platform::keys::kPgDn, {79, 1, 100, false}, kRedraw},
      {"PgDn onto the last line", {78, 1, 100, false}, platform::keys::kPgDn, {100, 1, 100, false}, kRedraw},
      {"PgUp 89", {89, 1, 100, false}, platform::keys::kPgUp, {67, 1, 100, false}, kRedraw},
      {"PgUp 15 stops at 1", {15, 1, 100, false}, platform::keys::kPgUp, {1, 1, 100, false}, kRedraw},
      {"Home", {50, 3, 100, false}, platform::keys::kHome, {1, 3, 100, false}, kRedraw},
      {"End", {1, 1, 100, false}, platform::keys::kEnd, {79, 1, 100, false}, kRedraw},
      {"End at 79 still redraws", {79, 1, 100, false}, platform::keys::kEnd, {79, 1, 100, false}, kRedraw},
      {"Down", {78, 1, 100, false}, platform::keys::kDown, {79, 1, 100, false}, kRedraw},
      {"Down at the end", {79, 1, 100, false}, platform::keys::kDown, {79, 1, 100, false}, kSamePage},
      {"Up", {2, 1, 100, false}, platform::keys::kUp, {1, 1, 100, false}, kRedraw},
      {"Up at 1", {1, 1, 100, false}, platform::keys::kUp, {1, 1, 100, false}, kSamePage},
      // 10 lines: PgDn passes the end and falls back to line 1 without a redraw.
      {"10 lines: PgDn", {1, 1, 10, false}, platform::keys::kPgDn, {1, 1, 10, false}, kSamePage},
      {"no lines: PgDn", {1, 1, 0, false}, platform::keys::kPgDn, {1, 1, 0, false}, kSamePage},
      {"no lines: Down", {1, 1, 0, false}, platform::keys::kDown, {1, 1, 0, false}, kSamePage},
      {"Right", {1, 1, 5, false}, platform::keys::kRight, {1, 2, 5, false}, kRedraw},
      {"Right at 32,766", {1, 32766, 5, false}, platform::keys::kRight, {1, 32767, 5, false}, kRedraw},
      {"Left", {1, 2, 5, false}, platform::keys::kLeft, {1, 1, 5, false}, kRedraw},
      {"Left at 1", {1, 1, 5, false}, platform::keys::kLeft, {1, 1, 5, false}, kSamePage},
      {"Esc", {40, 7, 100, false}, "\x1b", {40, 7, 100, true}, kEnds},
      {"F1", {40, 7, 100, false}, platform::keys::kF1, {40, 7, 100, false}, kMenu},
      {"Shift+F1", {40, 7, 100, false}, platform::keys::kShiftF1, {40, 7, 100, false}, kMenu},
      // Only whole key texts match.
      {"Enter", {40, 7, 100, false}, "\r", {40, 7, 100, false}, kSamePage},
      {"letter H (Up's scan code alone)", {40, 7, 100, false}, "H", {40, 7, 100, false}, kSamePage},
      {"F2", {40, 7, 100, false}, platform::keys::kF2, {40, 7, 100, false}, kSamePage},
      {"Shift+F2", {40, 7, 100, false}, platform::keys::Extended(platform::keys::scan::kShiftF1 + 1),
       {40, 7, 100, false}, kSamePage},
      {"Ins", {40, 7, 100, false}, platform::keys::kIns, {40, 7, 100, false}, kSamePage},
      {"scan code with character 1", {40, 7, 100, false}, std::string("\x01H"), {40, 7, 100, false},
       kSamePage},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The step changes the state it is given, so each case works on a copy of its constant row.
    ViewState state = c.start;
    const KeyStep step = StepViewKey(state, c.key);
    EXPECT_EQ(state, c.end);
    EXPECT_EQ(Outcome(step, state), c.then);
  }
}

// The table above covers the last step allowed, 32766 to 32767. One more would not fit a signed
// 16-bit number, and the error must come before the column is stored.
TEST(ViewKey, RightPastTheSignedRangeIsOverflowAndChangesNothing) {
  ViewState state{1, 32767, 5, false};
  try {
    StepViewKey(state, platform::keys::kRight);
    // Reached only when nothing was thrown; it leaves the test at once, so the column check below
    // is skipped.
    FAIL() << "no error";
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.number(), platform::err::kOverflow);
  }
  // The state is declared before the try block so that it can still be read here, after the error
  // was caught.
  EXPECT_EQ(state.leftCol, 32767);
}

}  // namespace
}  // namespace lumavex
