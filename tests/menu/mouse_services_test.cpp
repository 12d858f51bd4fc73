// The mouse services over the emulated driver, and their silence without one.
#include "menu/mouse_services.h"

#include <gtest/gtest.h>

#include "menu/menu_steps.h"
#include "support/test_machine.h"

using lumavex::mousePresent;
using testing_support::MachineOptions;
using testing_support::TestMachine;

namespace {

// The tests put a platform::Machine with an emulated mouse through the mouse calls and check both
// the values handed back and the driver's own state in pc.mouse. MouseReset is the gate: it looks
// for the driver and records the result in the global mousePresent. Until a reset finds a driver,
// positions and shows do not reach it and state reads give zeros. After that, console reports
// drive the state that MouseGetState and ReadMouseCell return.
TEST(MouseServices, WithoutDriverEveryCallIsSilent) {
  TestMachine h(MachineOptions().Mouse(false).Sound(false));
  platform::Machine& pc = h.pc();
  std::int16_t buttons = 99;
  lumavex::MouseReset(pc, buttons);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(mousePresent, 0);

  lumavex::MouseSetPos(pc, 60, 125);
  lumavex::MouseShow(pc);
  EXPECT_FALSE(pc.mouse.VisiblePointer());

  // No state read reaches the console either: the script is empty and would end the test.
  std::int16_t x = 5;
  std::int16_t y = 5;
  // Non-zero starting values make sure the zeros below were written by the call and not left over.
  buttons = 5;
  lumavex::MouseGetState(pc, buttons, x, y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  std::int16_t col = 0;
  std::int16_t row = 0;
  lumavex::ReadMouseCell(pc, buttons, col, row);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 1);
}

TEST(MouseServices, NothingReachesTheDriverBeforeTheFirstReset) {
  TestMachine h(MachineOptions().Sound(false));
  platform::Machine& pc = h.pc();
  const int x0 = pc.mouse.x();
  lumavex::MouseSetPos(pc, 60, 125);
  EXPECT_EQ(pc.mouse.x(), x0);
  // The driver starts hidden one step below visible: one show would make the pointer appear.
  lumavex::MouseShow(pc);
  EXPECT_FALSE(pc.mouse.VisiblePointer());
}

TEST(MouseServices, ResetFindsTheDriverAndCountsHidesAndShows) {
  TestMachine h(MachineOptions().Sound(false));
  platform::Machine& pc = h.pc();
  std::int16_t buttons = 0;
  lumavex::MouseReset(pc, buttons);
  EXPECT_EQ(mousePresent, 1);
  EXPECT_GE(buttons, 2);
  EXPECT_FALSE(pc.mouse.VisiblePointer()) << "hidden after a reset";

  lumavex::MouseShow(pc);
  EXPECT_TRUE(pc.mouse.VisiblePointer());
  // Counted from 0 for visible, two hides give -2 and one show gives -1, still hidden; the second
  // show is needed to get back to 0.
  lumavex::MouseHide(pc);
  lumavex::MouseHide(pc);
  lumavex::MouseShow(pc);
  EXPECT_FALSE(pc.mouse.VisiblePointer()) << "two hides and one show";
  lumavex::MouseShow(pc);
  EXPECT_TRUE(pc.mouse.VisiblePointer());

  // A reset clears whatever count is left over.
  lumavex::MouseHide(pc);
  // The count stands at -2 here, so one show after the reset is enough only if the reset put it
  // back to one step below visible.
  lumavex::MouseHide(pc);
  lumavex::MouseReset(pc, buttons);
  lumavex::MouseShow(pc);
  EXPECT_TRUE(pc.mouse.VisiblePointer());
}

TEST(MouseServices, SetPositionReadsBackAsTheMenusStartCell) {
  TestMachine h(MachineOptions().Sound(false));
  platform::Machine& pc = h.pc();
  std::int16_t buttons = 0;
  lumavex::MouseReset(pc, buttons);
  lumavex::MouseSetPos(pc, 60, 125);

  // Reading the state polls the console, so each read needs a batch of its own; an empty one
  // reports no event and leaves the position as it was set.
  h.console.PushBatch({});
  std::int16_t x = 0;
  std::int16_t y = 0;
  lumavex::MouseGetState(pc, buttons, x, y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 125);

  h.console.PushBatch({});
  std::int16_t col = 0;
  std::int16_t row = 0;
  lumavex::ReadMouseCell(pc, buttons, col, row);
  // The numbers fit cells 8 units wide and high, counted from 1: 60 / 8 + 1 = 8 and 125 / 8 + 1 =
  // 16.
  EXPECT_EQ(col, 8);
  EXPECT_EQ(row, 16);
}

TEST(MouseServices, StateFollowsTheTerminalsReports) {
  TestMachine h(MachineOptions().Sound(false));
  platform::Machine& pc = h.pc();
  std::int16_t buttons = 0;
  lumavex::MouseReset(pc, buttons);

  h.console.PushMouse(TestMachine::Press(18, 12));
  std::int16_t col = 0;
  std::int16_t row = 0;
  // Press takes the row first, while ReadMouseCell hands back the column first.
  lumavex::ReadMouseCell(pc, buttons, col, row);
  EXPECT_EQ(buttons & 1, 1);
  EXPECT_EQ(row, 18);
  EXPECT_EQ(col, 12);

  h.console.PushMouse(TestMachine::Release(18, 12));
  lumavex::ReadMouseCell(pc, buttons, col, row);
  EXPECT_EQ(buttons & 1, 0);
}

}  // namespace
