// The pop-up menu worked through a scripted keyboard and mouse: what it draws, how the
// highlight follows keys and the pointer, and which operation each item starts.
#include "menu/run_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/keys.h"
#include "support/screen_text.h"
#include "support/test_machine.h"

using platform::HeadlessConsole;
using platform::MakeAttr;
using testing_support::MachineOptions;
using testing_support::TestMachine;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;

namespace {

using platform::keys::kEsc;
using platform::keys::kEnter;
using platform::keys::kUp;
using platform::keys::kDown;
using platform::keys::kLeft;
using platform::keys::kRight;
using platform::keys::kHome;
using platform::keys::kEnd;
using platform::keys::kPgUp;
using platform::keys::kPgDn;
using platform::keys::kF1;
using platform::keys::kF2;

// Each test first queues its whole script of keys, mouse reports and checks, and then calls Run,
// which opens the menu and lets it consume the script. A check is queued like any input, so it
// sees the screen as it stands once the input before it has been handled. What is highlighted is
// read back from the screen's colours, not from the menu's variables. A script that ends in Esc or
// a click on Close Menu lets Run return, and scriptDone then tells whether the menu read
// everything up to there.
const int kNormal = MakeAttr(7, 0);
const int kHighlighted = MakeAttr(0, 7);
const std::string kFile = "NOTES.TXT";
const std::string kBytes = "first line\r\nsecond line\r\n";

// Each text is 16 characters wide, the columns 6 to 21 between the frames at 5 and 22, and
// kItemTexts[item - 1] belongs to screen row 14 + item.
const char* const kItemTexts[] = {"   Print        ", "   Edit         ", "   Delete       ",
                                  "   Copy         ", "   Move         ", "   Rename       ",
                                  "   Close Menu   "};

// The highlighted item (1..7) by its colours; 0 when none is, -1 when the items disagree.
int Highlighted(const platform::TextScreen& s) {
  int found = 0;
  for (int item = 1; item <= 7; ++item) {
    // Item 1, Print, is on row 15 and item 7, Close Menu, on row 21; only the 16 columns inside
    // the frame are looked at.
    const int attr = UniformAttr(s, 14 + item, 6, 16);
    if (attr == kHighlighted) {
      // A second highlighted row counts as disagreement, so a test that expects 1 to 7 also proves
      // that the old highlight was taken away.
      if (found != 0) return -1;
      found = item;
    } else if (attr != kNormal) {
      return -1;
    }
  }
  return found;
}

// The fixture must outlive its script: the checks queued by At hold its this pointer and run only
// inside Run.
struct MenuFixture {
  explicit MenuFixture(bool withMouse = true) : h(MachineOptions().Mouse(withMouse).Sound(false)) {
    h.WriteFile(kFile, kBytes);
    h.pc().dos.Open(kFile, platform::OpenMode::Input, 1);  // as the viewer keeps it
  }

  // It returns when the menu closes. Edit does not come back this way: it leaves through
  // HeadlessConsole::Exited, so a test of it has to expect the throw.
  void Run() { lumavex::RunMenu(h.pc(), kFile, "C:\\"); }
  void Key(const std::string& key) { h.console.PushKey(key); }
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) Key(key);
  }
  void Mouse(const platform::MouseReport& report) { h.console.PushMouse(report); }
  // The pass of the wait loop that sees a press also polls the keyboard once; an empty
  // batch for that poll keeps the reports after the press for the press's own loop.
  void PressAt(int row, int col) {
    Mouse(TestMachine::Press(row, col));
    h.console.PushBatch({});
  }
  void At(std::function<void(const platform::TextScreen&)> check) {
    // The check is copied into the script and gets the screen when the script reaches it, not when
    // it is queued.
    h.console.PushAction([this, check] { check(h.pc().screen); });
  }
  // Types a text into the input box that is open, then confirms it.
  void Type(const std::string& text) {
    for (char c : text) Key(std::string(1, c));
    Key(kEnter);
  }
  void ExpectHighlight(int item) {
    At([item](const platform::TextScreen& s) { EXPECT_EQ(Highlighted(s), item) << ScreenPicture(s); });
  }

  TestMachine h;
};

TEST(RunMenu, OpensWithItsBoxAndPrintHighlightedAndLeavesThePointerHidden) {
  MenuFixture f;
  // The second opening on the same machine shows that neither the highlight nor the pointer's hide
  // count is carried over from the first.
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    f.At([&f](const platform::TextScreen& s) {
      SCOPED_TRACE(ScreenPicture(s));
      EXPECT_EQ(ScreenText(s, 14, 5, 18), "\xDA\xB4    LumaVex   \xC3\xBF");
      for (int item = 1; item <= 7; ++item) {
        EXPECT_EQ(ScreenText(s, 14 + item, 5, 18), std::string("\xB3").append(kItemTexts[item - 1]).append("\xB3"));
      }
      EXPECT_EQ(Highlighted(s), 1);
      const auto pointer = f.h.pc().mouse.VisiblePointer();
      // The assertion leaves the check at once when there is no visible pointer, so the lines
      // below do not dereference an empty result.
      ASSERT_TRUE(pointer);
      // Row 16 is Edit's row although Print has the highlight; the position of the pointer alone
      // does not choose an item.
      EXPECT_EQ(pointer->row, 16);
      EXPECT_EQ(pointer->col, 8);
      EXPECT_EQ(s.textTop(), 1);
      EXPECT_EQ(s.textBottom(), 25);
    });
    f.Key(kEsc);
    f.Run();
    EXPECT_TRUE(f.h.console.scriptDone());
    EXPECT_FALSE(f.h.pc().mouse.VisiblePointer());
    EXPECT_EQ(ScreenText(f.h.pc().screen, 22, 5, 1), "\xC0") << "the box stays on the screen";
  }
  EXPECT_EQ(f.h.Printed(), "");
  EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
}

// One key pressed in a prepared menu: the keys in before lead to the starting item, and only the
// effect of key itself is judged.
struct KeyCase {
  const char* name;
  std::vector<std::string> before;  // keys that set the scene
  std::string key;
  int highlight;  // after the key
  bool redraws;
};

// The parameter says whether a mouse driver is present; the keys must behave the same with and
// without one.
class MenuKeys : public ::testing::TestWithParam<bool> {};

TEST_P(MenuKeys, MoveTheHighlightAndWrapAtTheEnds) {
  // Counting starts at 1 on opening, so three Downs lead to Copy, 4, and Up from there gives 3.
  // The plain letters H and P are tried because 48h and 50h, their character codes, are also the
  // PC scan codes of Up and Down; a menu that looked at the code alone would move.
  const KeyCase cases[] = {
      {"Down", {}, kDown, 2, true},
      {"Right is Down", {}, kRight, 2, true},
      {"Up on Print wraps to Close Menu", {}, kUp, 7, true},
      {"Left on Print wraps to Close Menu", {}, kLeft, 7, true},
      {"Down on Close Menu wraps to Print", {kEnd}, kDown, 1, true},
      {"Right on Close Menu wraps to Print", {kUp}, kRight, 1, true},
      {"Up from Copy", {kDown, kDown, kDown}, kUp, 3, true},
      {"End", {}, kEnd, 7, true},
      {"PgDn", {kDown}, kPgDn, 7, true},
      {"Home", {kDown, kDown}, kHome, 1, true},
      {"PgUp", {kUp}, kPgUp, 1, true},
      {"Home on Print", {}, kHome, 1, false},
      {"PgUp on Print", {}, kPgUp, 1, false},
      {"End on Close Menu", {kUp}, kEnd, 7, false},
      {"PgDn on Close Menu", {kUp}, kPgDn, 7, false},
      {"a plain H is not Up", {kDown}, "H", 2, false},
      {"a plain P is not Down", {}, "P", 1, false},
      {"Tab", {}, "\t", 1, false},
      {"F1", {}, kF1, 1, false},
      {"F2", {kDown}, kF2, 2, false},
      {"a letter", {}, "p", 1, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f(GetParam());
    f.Keys(c.before);
    // The number is shared by two queued actions: the first stores the screen's generation right
    // before the key, the second compares right after it. Redraws caused by the keys in before
    // therefore do not count.
    auto generation = std::make_shared<std::uint64_t>(0);
    f.At([generation](const platform::TextScreen& s) { *generation = s.generation(); });
    f.Key(c.key);
    f.At([generation, &c](const platform::TextScreen& s) {
      EXPECT_EQ(Highlighted(s), c.highlight) << ScreenPicture(s);
      // A key that leads to the item already highlighted must not write to the screen at all, not
      // even the same picture again.
      EXPECT_EQ(s.generation() != *generation, c.redraws);
    });
    f.Key(kEsc);
    f.Run();
    EXPECT_TRUE(f.h.console.scriptDone());
  }
}

INSTANTIATE_TEST_SUITE_P(DriverOrNot, MenuKeys, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "WithDriver" : "NoDriver"; });

TEST(RunMenu, PressHighlightsAtOnceAndReleaseChoosesTheItemUnderThePointer) {
  MenuFixture f;
  // Row 19 is item 19 - 14 = 5.
  f.PressAt(19, 10);  // Move
  f.ExpectHighlight(5);
  f.Mouse(TestMachine::Drag(20, 12));  // Rename
  f.ExpectHighlight(6);
  f.Mouse(TestMachine::Drag(21, 21));  // Close Menu, its last column
  f.ExpectHighlight(7);
  // The release over Close Menu ends the menu by itself, which is why no Esc follows.
  f.Mouse(TestMachine::Release(21, 21));
  f.Run();
  EXPECT_TRUE(f.h.console.scriptDone());
  EXPECT_FALSE(f.h.pc().mouse.VisiblePointer());
  EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
}

TEST(RunMenu, ReleaseAfterAMoveInTheSameReadChoosesWhereTheButtonCameUp) {
  MenuFixture f;
  f.PressAt(17, 10);  // Delete
  // Both reports arrive in one read, so the menu gets no pass between them in which to follow the
  // drag. If it chose by the highlight it had before the read, it would start Delete, item 3,
  // instead of Close Menu.
  f.h.console.PushBatch({platform::InputEvent{platform::InputEvent::Kind::Mouse, "", TestMachine::Drag(21, 10)},
                         platform::InputEvent{platform::InputEvent::Kind::Mouse, "", TestMachine::Release(21, 10)}});
  f.Run();  // Close Menu: no question about deleting is asked
  EXPECT_TRUE(f.h.console.scriptDone());
  EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
  EXPECT_EQ(Highlighted(f.h.pc().screen), 7);
}

TEST(RunMenu, DragOffTheItemsAndReleaseChoosesNothing) {
  MenuFixture f;
  f.PressAt(17, 10);  // Delete
  f.Mouse(TestMachine::Drag(18, 10));   // Copy
  // Column 22 is one past the items, so from here on no item is under the pointer and the
  // highlight stays at 18 - 14 = 4.
  f.Mouse(TestMachine::Drag(18, 22));   // the right frame
  f.Mouse(TestMachine::Drag(10, 40));   // far outside
  f.Mouse(TestMachine::Release(10, 40));
  f.ExpectHighlight(4);  // the last item passed over
  f.Key(kEsc);           // still open
  f.Run();
  EXPECT_TRUE(f.h.console.scriptDone());
  EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
  EXPECT_FALSE(f.h.Exists("TEMPOR.IND"));
}

TEST(RunMenu, PressesOutsideTheItemsDoNothing) {
  struct Case {
    const char* name;
    int row, col;
  };
  // The items fill rows 15 to 21 and columns 6 to 21; these cells lie outside that rectangle,
  // several of them by a single row or column.
  const Case cases[] = {
      {"left frame", 16, 5},   {"right frame, column 22", 21, 22}, {"title row", 14, 10},
      {"bottom row", 22, 10},  {"right shadow", 17, 23},          {"bottom shadow", 23, 10},
      {"outside the box", 5, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    auto generation = std::make_shared<std::uint64_t>(0);
    f.At([generation](const platform::TextScreen& s) { *generation = s.generation(); });
    f.PressAt(c.row, c.col);
    // The menu does not wait for the release of a press on no item: the next pass reads it.
    f.Mouse(TestMachine::Release(c.row, c.col));
    // An unchanged generation shows more than the colours do: the press did not even cause a
    // redraw of the same picture.
    f.At([generation](const platform::TextScreen& s) {
      EXPECT_EQ(Highlighted(s), 1);
      EXPECT_EQ(s.generation(), *generation);
    });
    f.Key(kEsc);
    f.Run();
    EXPECT_TRUE(f.h.console.scriptDone());
  }
}

TEST(RunMenu, ItemsAreHotFromColumn6To21) {
  // These are the first and the last of an item's 16 columns, the counterpart of the frame columns
  // 5 and 22 that must not react.
  for (int col : {6, 21}) {
    SCOPED_TRACE(col);
    MenuFixture f;
    f.PressAt(21, col);  // Close Menu
    f.Mouse(TestMachine::Release(21, col));
    f.Key(kEsc);  // never read: the click closed the menu
    f.Run();
    EXPECT_FALSE(f.h.console.scriptDone());
  }
}

TEST(RunMenu, MovingThePointerWithoutAButtonChangesNothing) {
  MenuFixture f;
  f.Key(kDown);
  auto generation = std::make_shared<std::uint64_t>(0);
  f.At([generation](const platform::TextScreen& s) { *generation = s.generation(); });
  // The pointer passes over Move and Close Menu, but without a held button the highlight stays on
  // Edit, where the key put it.
  f.Mouse(TestMachine::Move(19, 10));
  f.Mouse(TestMachine::Move(21, 10));
  f.At([generation](const platform::TextScreen& s) {
    EXPECT_EQ(Highlighted(s), 2);
    EXPECT_EQ(s.generation(), *generation);
  });
  f.Key(kEsc);
  f.Run();
  EXPECT_TRUE(f.h.console.scriptDone());
}

TEST(RunMenu, AClickRightAfterOpeningLandsOnEdit) {
  MenuFixture f;
  f.PressAt(16, 8);  // where the pointer starts
  f.Mouse(TestMachine::Release(16, 8));
  // Edit is carried out by the batch file, not by the menu: TEXT.BAT is written with the file's
  // name in it and then the program exits, seen here as the exception.
  EXPECT_THROW(f.Run(), HeadlessConsole::Exited);
  EXPECT_NE(f.h.ReadFile("TEXT.BAT").find(kFile), std::string::npos);
}

TEST(RunMenu, AKeyInTheSamePassAsAPressDecides) {
  MenuFixture f;
  platform::InputEvent press{platform::InputEvent::Kind::Mouse, "", TestMachine::Press(15, 10)};
  platform::InputEvent esc{platform::InputEvent::Kind::Key, kEsc, {}};
  // One batch puts both events into the same read; PressAt would not do, because its empty batch
  // would move Esc to a later one.
  f.h.console.PushBatch({press, esc});
  f.Mouse(TestMachine::Release(15, 10));  // waited for: the press was on Print
  f.Run();
  EXPECT_TRUE(f.h.console.scriptDone());
  EXPECT_EQ(f.h.Printed(), "") << "Esc closed the menu without printing";
}

// Keys typed while the button is held are dropped, one batch or several, so the question
// of the item chosen at the release waits for its own answer.
TEST(RunMenu, KeysTypedUnderAHeldButtonNeverAnswerALaterQuestion) {
  MenuFixture f;
  f.PressAt(17, 10);  // Delete
  f.Key(kEnter);
  f.Mouse(TestMachine::Drag(17, 12));
  f.h.console.PushBatch({platform::InputEvent{platform::InputEvent::Kind::Key, kDown, {}},
                         platform::InputEvent{platform::InputEvent::Kind::Key, "Y", {}}});
  f.Mouse(TestMachine::Release(17, 12));
  f.h.AnswerNo();
  f.Run();
  EXPECT_TRUE(f.h.console.scriptDone());
  ASSERT_EQ(f.h.boxes.size(), 1u);
  EXPECT_NE(f.h.boxes[0].find("Delete file NOTES.TXT ?"), std::string::npos) << f.h.boxes[0];
  EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
  EXPECT_EQ(Highlighted(f.h.pc().screen), 3) << "Down under the button moved nothing";
}

// Esc under the button ends the press with no choice and the menu open, as a release off
// the items does; the button that stays down (its release lost outside the window) is no new
// press, so the next Esc closes the menu, and a release that comes late chooses nothing.
TEST(RunMenu, EscUnderAHeldButtonGivesThePressUp) {
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "released later" : "never released");
    MenuFixture f;
    f.PressAt(19, 10);  // Move
    f.Mouse(TestMachine::Drag(17, 10));  // Delete
    f.Key(kEsc);
    f.ExpectHighlight(3);
    if (released) f.Mouse(TestMachine::Release(17, 10));
    f.ExpectHighlight(3);
    f.Key(kEsc);
    f.Run();
    EXPECT_TRUE(f.h.console.scriptDone());
    EXPECT_TRUE(f.h.boxes.empty());
    EXPECT_EQ(f.h.ReadFile(kFile), kBytes);
    EXPECT_FALSE(f.h.pc().mouse.VisiblePointer());
  }
}

}  // namespace
