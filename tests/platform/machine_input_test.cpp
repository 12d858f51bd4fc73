// The machine's input pump over the headless console: keys for InKey, mouse reports for the
// driver, the mouse state read through interrupt 33h taking in what has arrived, and open
// files settled with the host around each wait.
#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/headless/headless_console.h"
#include "support/temp_drives.h"

using platform::HeadlessConsole;
using platform::InputEvent;
using platform::Machine;
using platform::MachineSettings;
using platform::MouseReport;
using platform::RegisterBlock;
using testing_support::TempDrives;

namespace {

class MachineInput : public testing::Test {
 protected:
  explicit MachineInput(bool mouse = true) {
    MachineSettings settings;
    settings.dos = drives.settings();
    settings.mouse = mouse;
    pc = std::make_unique<Machine>(console, settings);
  }

  static InputEvent Key(std::string key) {
    InputEvent e;
    e.kind = InputEvent::Kind::Key;
    e.key = std::move(key);
    return e;
  }
  static InputEvent Mouse(MouseReport::Action action, int row, int col) {
    InputEvent e;
    e.kind = InputEvent::Kind::Mouse;
    e.mouse.action = action;
    e.mouse.row = row;
    e.mouse.col = col;
    return e;
  }

  RegisterBlock Mouse33(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    RegisterBlock regs;
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    pc->CallInterrupt(0x33, regs, regs);
    return regs;
  }

  TempDrives drives;
  HeadlessConsole console;
  std::unique_ptr<Machine> pc;
};

class MachineWithoutMouse : public MachineInput {
 protected:
  MachineWithoutMouse() : MachineInput(false) {}
};

using A = MouseReport::Action;

TEST_F(MachineInput, InKeyGivesKeysInOrderAndEmptyWhenNoneCame) {
  const std::string up = platform::keys::kUp;
  console.PushBatch({});
  console.PushBatch({Key("a"), Key(up), Key("b")});
  console.PushBatch({});
  console.PushKey("\r");
  EXPECT_EQ(pc->InKey(), "");
  EXPECT_EQ(pc->InKey(), "a");
  EXPECT_EQ(pc->InKey(), up);
  EXPECT_EQ(pc->InKey(), "b");
  EXPECT_EQ(pc->InKey(), "");
  EXPECT_EQ(pc->InKey(), "\r");
  EXPECT_TRUE(console.scriptDone());
}

// Mouse reports reach the driver, never InKey.
TEST_F(MachineInput, MouseReportsAreNoKeys) {
  Mouse33(0);
  console.PushBatch({Mouse(A::Press, 5, 12), Key("x"), Mouse(A::Release, 5, 12)});
  console.PushBatch({Mouse(A::Motion, 6, 6)});
  EXPECT_EQ(pc->InKey(), "x");
  EXPECT_EQ(pc->InKey(), "");
  // The reports taken in while reading keys wait in the driver.
  console.PushBatch({});
  EXPECT_EQ(Mouse33(3).bx, 1);
  console.PushBatch({});
  EXPECT_EQ(Mouse33(3).bx, 0);
}

// Reading the mouse state takes in input: a click that arrives in one batch is a press to
// one read and a release to the next, and a key that came with it waits for InKey.
TEST_F(MachineInput, MouseStateReadTakesInInput) {
  const RegisterBlock reset = Mouse33(0);
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 3);
  Mouse33(4, 60, 125);
  console.PushBatch({});
  RegisterBlock state = Mouse33(3);
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx, 60);
  EXPECT_EQ(state.dx, 125);

  console.PushBatch({Mouse(A::Press, 5, 12), Key("q"), Mouse(A::Release, 6, 13)});
  state = Mouse33(3);
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state.cx, 88);
  EXPECT_EQ(state.dx, 32);
  console.PushBatch({});
  state = Mouse33(3);  // the release, taken in with the press
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx, 96);
  EXPECT_EQ(state.dx, 40);
  EXPECT_TRUE(console.scriptDone());
  EXPECT_EQ(pc->InKey(), "q");
}

// The keystroke check looks only at what reads took in: a key that came with the mouse
// reports is waiting, and nothing is read from the console for the answer.
TEST_F(MachineInput, KeyWaitingSeesTheKeysTakenInAndReadsNothing) {
  Mouse33(0);
  console.PushBatch({Mouse(A::Press, 5, 12), Key("q")});
  console.PushKey("r");
  EXPECT_FALSE(pc->KeyWaiting());
  EXPECT_EQ(console.reads, 0);
  EXPECT_EQ(Mouse33(3).bx, 1);
  EXPECT_TRUE(pc->KeyWaiting());
  EXPECT_EQ(pc->InKey(), "q");
  EXPECT_FALSE(pc->KeyWaiting());
  EXPECT_EQ(console.reads, 1);
  EXPECT_EQ(pc->InKey(), "r");
}

// The program polls in busy loops; a poll waits for input only when the one before it found
// nothing either, so a loop sleeps once it has seen everything, and acts at once on what woke
// it (here the menu's loop: the mouse state, then a key, then the drag loop's mouse reads).
TEST_F(MachineInput, AnEmptyPollSleepsOnlyAfterAPollThatFoundNothing) {
  constexpr int kForever = platform::Console::kWaitForever;
  Mouse33(0);
  const struct {
    bool mouse;  // a state read, else a key poll
    std::vector<InputEvent> arrives;
    int wait;
    int buttons;      // what the state read gives
    std::string key;  // what the key poll gives
  } steps[] = {
      {true, {}, 0, 0, ""},
      {false, {}, kForever, 0, ""},
      {false, {Mouse(A::Press, 5, 12)}, kForever, 0, ""},
      {true, {}, 0, 1, ""},
      {false, {}, 0, 0, ""},
      {true, {}, kForever, 1, ""},
      {true, {Mouse(A::Release, 5, 12)}, kForever, 0, ""},
      {false, {Key("a")}, 0, 0, "a"},
      {false, {}, 0, 0, ""},
      {false, {Key("b")}, kForever, 0, "b"},
  };
  int number = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    console.PushBatch(step.arrives);
    const int readsBefore = console.reads;
    if (step.mouse) {
      EXPECT_EQ(Mouse33(3).bx, step.buttons);
    } else {
      EXPECT_EQ(pc->InKey(), step.key);
    }
    EXPECT_EQ(console.reads, readsBefore + 1);
    EXPECT_EQ(console.lastWait, step.wait);
  }
}

// While the program waits for a key another program may read or change an open file: what
// the disk cache held is on the host by then, and a file changed meanwhile is read anew.
TEST_F(MachineInput, FilesAreSettledWithTheHostAroundAWait) {
  drives.Write('C', "DATA.BIN", "old text");
  pc->dos.Open("DATA.BIN", platform::OpenMode::Binary, 1);
  pc->dos.Put(1, "new");
  std::string duringTheWait;
  console.PushAction([&] {
    duringTheWait = drives.Read('C', "DATA.BIN");
    drives.Write('C', "DATA.BIN", "another program's text");
  });
  console.PushKey("a");
  EXPECT_EQ(pc->InKey(), "a");
  EXPECT_EQ(duringTheWait, "new text");
  pc->dos.Seek(1, 1);
  EXPECT_EQ(pc->dos.Get(1, 7), "another");
  pc->dos.Close(1);
}

TEST_F(MachineInput, ShownPointerIsPresentedAtItsCell) {
  Mouse33(0);
  Mouse33(4, 60, 125);
  Mouse33(1);
  console.PushBatch({});
  EXPECT_EQ(pc->InKey(), "");
  ASSERT_TRUE(console.lastPointer);
  EXPECT_EQ(console.lastPointer->row, 16);
  EXPECT_EQ(console.lastPointer->col, 8);
  Mouse33(2);
  console.PushBatch({});
  EXPECT_EQ(pc->InKey(), "");
  EXPECT_FALSE(console.lastPointer);
}

TEST_F(MachineWithoutMouse, InterruptAnswersNothingAndReportsAreDropped) {
  console.PushBatch({Mouse(A::Press, 5, 12), Key("k")});
  EXPECT_EQ(pc->InKey(), "k");
  const RegisterBlock regs = Mouse33(0);
  EXPECT_EQ(regs.ax, 0);
  EXPECT_EQ(regs.bx, 0);
  EXPECT_EQ(Mouse33(3).bx, 0);
  EXPECT_FALSE(pc->mouse.hasPendingReports());
}

}  // namespace
