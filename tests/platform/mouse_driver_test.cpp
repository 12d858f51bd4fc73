// The interrupt-33h driver: reset, the hide/show count, positions, and reports applied one
// change of the buttons per state read.
#include "platform/pc/mouse_driver.h"

#include <gtest/gtest.h>

using platform::MouseDriver;
using platform::MouseReport;
using platform::RegisterBlock;

namespace {

RegisterBlock Call(MouseDriver& driver, std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  RegisterBlock regs;
  regs.ax = ax;
  regs.cx = cx;
  regs.dx = dx;
  driver.Interrupt(regs);
  return regs;
}

struct State {
  int buttons, x, y;
  bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
  *os << "buttons " << s.buttons << " at x " << s.x << ", y " << s.y;
}

State Read(MouseDriver& driver) {
  const RegisterBlock regs = Call(driver, 3);
  return {regs.bx, regs.cx, regs.dx};
}

MouseReport Report(MouseReport::Action action, int col, int row, int button = 0, bool held = false) {
  MouseReport r;
  r.action = action;
  r.col = col;
  r.row = row;
  r.button = button;
  r.buttonHeld = held;
  return r;
}

using A = MouseReport::Action;

// The legacy encoding's release, which does not say which button went up.
MouseReport AnyRelease(int col, int row) {
  MouseReport r = Report(A::Release, col, row);
  r.anyButton = true;
  return r;
}

TEST(MouseDriver, ResetAnswersAndStartsHiddenAtTheCentre) {
  MouseDriver driver(true);
  Call(driver, 1);
  driver.Feed(Report(A::Press, 5, 5));
  const RegisterBlock regs = Call(driver, 0);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 3);
  EXPECT_FALSE(driver.VisiblePointer());
  EXPECT_FALSE(driver.hasPendingReports());  // the press before the reset is gone
  EXPECT_EQ(Read(driver), (State{0, 320, 96}));
  Call(driver, 1);
  ASSERT_TRUE(driver.VisiblePointer());
  EXPECT_EQ(driver.VisiblePointer()->row, 13);
  EXPECT_EQ(driver.VisiblePointer()->col, 41);
}

TEST(MouseDriver, HidesAndShowsAreCounted) {
  const struct {
    const char* what;
    std::vector<std::uint16_t> calls;  // after a reset
    bool visible;
  } cases[] = {
      {"reset alone", {}, false},
      {"one show", {1}, true},
      {"two hides, one show", {1, 2, 2, 1}, false},
      {"two hides, two shows", {1, 2, 2, 1, 1}, true},
      {"shows never count above visible", {1, 1, 1, 2}, false},
      {"a reset clears the hides", {2, 2, 2, 0, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MouseDriver driver(true);
    Call(driver, 0);
    for (std::uint16_t ax : c.calls) Call(driver, ax);
    EXPECT_EQ(driver.VisiblePointer().has_value(), c.visible);
  }
}

// A set position reads back to the pixel; the menu's start, x 60, y 125, is column 8, row 16.
TEST(MouseDriver, SetPositionReadsBackClampedToTheScreen) {
  const struct {
    int x, y;
    int readX, readY;
  } cases[] = {
      {60, 125, 60, 125},
      {0, 0, 0, 0},
      {639, 199, 639, 199},
      {640, 200, 639, 199},
      {-8, -1, 0, 0},
      {30000, 30000, 639, 199},
  };
  for (const auto& c : cases) {
    MouseDriver driver(true);
    Call(driver, 0);
    Call(driver, 4, static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y));
    EXPECT_EQ(Read(driver), (State{0, c.readX, c.readY})) << c.x << ", " << c.y;
  }
  MouseDriver driver(true);
  Call(driver, 0);
  Call(driver, 4, 60, 125);
  Call(driver, 1);
  ASSERT_TRUE(driver.VisiblePointer());
  EXPECT_EQ(driver.VisiblePointer()->row, 16);
  EXPECT_EQ(driver.VisiblePointer()->col, 8);
}

// Each read applies the reports up to the next change of the buttons: a click that came in
// one batch is a press to one read and a release to the next; the motion in between counts.
TEST(MouseDriver, ReportsApplyOneButtonChangePerRead) {
  MouseDriver driver(true);
  Call(driver, 0);
  driver.Feed(Report(A::Motion, 3, 4));
  driver.Feed(Report(A::Press, 5, 6));
  driver.Feed(Report(A::Motion, 7, 8, 0, true));
  driver.Feed(Report(A::Release, 9, 10));
  driver.Feed(Report(A::Motion, 11, 12));
  EXPECT_EQ(Read(driver), (State{1, 32, 40}));
  EXPECT_TRUE(driver.hasPendingReports());
  EXPECT_EQ(Read(driver), (State{0, 64, 72}));
  EXPECT_EQ(Read(driver), (State{0, 80, 88}));
  EXPECT_FALSE(driver.hasPendingReports());
  EXPECT_EQ(Read(driver), (State{0, 80, 88}));
}

TEST(MouseDriver, ButtonsAndPositionsFromReports) {
  const struct {
    const char* what;
    std::vector<MouseReport> reports;
    State after;  // after reading until nothing is pending
  } cases[] = {
      {"right press", {Report(A::Press, 1, 1, 2)}, {2, 0, 0}},
      {"middle press", {Report(A::Press, 1, 1, 1)}, {4, 0, 0}},
      {"left and right held", {Report(A::Press, 1, 1, 0), Report(A::Press, 1, 1, 2)}, {3, 0, 0}},
      {"right released, left still held",
       {Report(A::Press, 1, 1, 0), Report(A::Press, 1, 1, 2), Report(A::Release, 1, 1, 2)},
       {1, 0, 0}},
      {"a drag is the button down even when its press was lost", {Report(A::Motion, 2, 3, 0, true)}, {1, 8, 16}},
      {"a release that names no button lets every button go",
       {Report(A::Press, 1, 1, 0), Report(A::Press, 1, 1, 2), AnyRelease(2, 2)},
       {0, 8, 8}},
      {"motion without a button says none is held",
       {Report(A::Press, 1, 1, 0), Report(A::Motion, 2, 2)},
       {0, 8, 8}},
      {"the wheel neither moves nor presses",
       {Report(A::Motion, 10, 10), Report(A::WheelUp, 40, 20), Report(A::WheelDown, 40, 20)},
       {0, 72, 72}},
      {"the last cell of the screen", {Report(A::Motion, 80, 25)}, {0, 632, 192}},
      {"a terminal larger than the screen", {Report(A::Motion, 200, 60)}, {0, 632, 192}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MouseDriver driver(true);
    Call(driver, 0);
    for (const MouseReport& r : c.reports) driver.Feed(r);
    State state{};
    for (int reads = 0; reads < 10; ++reads) state = Read(driver);
    EXPECT_FALSE(driver.hasPendingReports());
    EXPECT_EQ(state, c.after);
  }
}

// A long drag between a press and its release, with nobody reading, still reads as a press
// and then a release.
TEST(MouseDriver, ClickBehindALongDragIsStillSeen) {
  MouseDriver driver(true);
  Call(driver, 0);
  driver.Feed(Report(A::Press, 1, 1));
  for (int i = 0; i < 1000; ++i) {
    driver.Feed(Report(A::Motion, 1 + i % 80, 1 + i % 25, 0, true));
    driver.Feed(Report(A::WheelDown, 1, 1));
  }
  driver.Feed(Report(A::Release, 30, 10));
  EXPECT_EQ(Read(driver), (State{1, 0, 0}));
  EXPECT_EQ(Read(driver), (State{0, 29 * 8, 9 * 8}));
  EXPECT_FALSE(driver.hasPendingReports());
}

// Unread clicks are bounded: the oldest go at once, the newest are still read one by one,
// and the end state is that of the last report.
TEST(MouseDriver, UnreadClicksStayBounded) {
  MouseDriver driver(true);
  Call(driver, 0);
  for (int i = 0; i < 1000; ++i) {
    driver.Feed(Report(A::Press, 1 + i % 80, 1));
    driver.Feed(Report(A::Release, 1 + i % 80, 2));
  }
  int reads = 0;
  State state{};
  while (driver.hasPendingReports()) {
    state = Read(driver);
    EXPECT_EQ(state.buttons, reads % 2 == 0 ? 1 : 0);
    ++reads;
    ASSERT_LE(reads, 100);
  }
  EXPECT_GE(reads, 32);
  EXPECT_EQ(state, (State{0, (999 % 80) * 8, 8}));
}

TEST(MouseDriver, WithoutADriverNothingAnswers) {
  MouseDriver driver(false);
  EXPECT_EQ(Call(driver, 0).ax, 0);
  Call(driver, 1);
  driver.Feed(Report(A::Press, 5, 5));
  EXPECT_FALSE(driver.VisiblePointer());
  EXPECT_FALSE(driver.hasPendingReports());
  EXPECT_EQ(Call(driver, 3).bx, 0);
}

}  // namespace
