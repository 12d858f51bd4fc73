// Windows and the run time around them: the colour scheme, load and unload with the implicit
// load, focus and tab order, labels, borders, and the event loop with the mouse pointer.
#include "platform/pc/forms_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/keys.h"
#include "platform/pc/forms.h"
#include "platform/headless/headless_console.h"
#include "support/error_of.h"
#include "support/forms_window_fixture.h"
#include "support/screen_text.h"

using platform::HeadlessConsole;
using platform::Label;
using platform::MakeAttr;
using testing_support::ErrorOf;
using testing_support::ListWindow;
using testing_support::ScreenText;
namespace event = platform::event;

namespace {

// Rows and columns count from 0 inside the window: in these tests top 8, left 0 shows at screen
// row 9, column 1. Fields not passed here keep their defaults.
platform::ControlDesign Design(const char* name, int index, int element, int top, int left, int height,
                               int width, int tabIndex = 0) {
  platform::ControlDesign d;
  d.name = name;
  d.index = index;
  d.element = element;
  d.top = top;
  d.left = left;
  d.height = height;
  d.width = width;
  d.tabIndex = tabIndex;
  return d;
}

TEST(ColorScheme, StartValuesAndTheRangeOfEverySlot) {
  const platform::ColorScheme scheme;
  const int start[18] = {15, 7, 0, 1, 0, 0, 7, 176, 8, 7, 0, 0, 7, 7, 0, 1, 0, 15};
  for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(scheme.Get(slot), start[slot]) << slot;

  struct Case {
    int slot;
    int value;
    int error;
  };
  // The colour slots tried here take 0 to 15, slot 7 a character code up to 255, and slot 3, a
  // switch, -1 to 1. A value out of range gives 380, a slot outside 0 to 17 gives 381.
  const Case cases[] = {
      {0, 0, 0},     {0, 15, 0},    {0, 16, 380},  {0, -1, 380},  {17, 15, 0},  {16, 16, 380},
      {7, 0, 0},     {7, 255, 0},   {7, 256, 380}, {7, -1, 380},  {3, 0, 0},    {3, 1, 0},
      {3, -1, 0},    {3, 2, 380},   {15, 0, 0},    {15, 7, 380},  {5, 8, 0},    {13, 15, 0},
      {18, 0, 381},  {-1, 0, 381},
  };
  for (const Case& c : cases) {
    platform::ColorScheme s;
    EXPECT_EQ(ErrorOf([&] { s.Set(c.slot, c.value); }), c.error) << c.slot << " = " << c.value;
    if (c.error != 0) continue;
    // A switch reads back as 0 or 1, so the -1 put into slot 3 must come back as 1.
    EXPECT_EQ(s.Get(c.slot), (c.slot == 3 || c.slot == 15) ? (c.value != 0) : c.value);
  }
}

TEST(ColorScheme, SettingASlotRedrawsAtOnce) {
  ListWindow w({"A.TXT"});
  platform::WindowDesign small;
  small.name = "small";
  small.height = 5;
  small.width = 20;
  small.caption = "Small";
  small.borderStyle = 1;
  platform::Window& win = w.m.pc().forms.AddWindow(small);
  win.Show();
  const platform::TextScreen& s = w.m.pc().screen;
  // Row 10, column 40 lies outside the small window, so it shows the background behind the
  // windows, filled with the character in slot 7.
  EXPECT_EQ(s.At(10, 40).ch, 176);
  EXPECT_EQ(s.At(10, 40).attr, MakeAttr(7, 0));
  w.m.pc().forms.SetScheme(5, 1);
  EXPECT_EQ(s.At(10, 40).attr, MakeAttr(7, 1));
  w.m.pc().forms.SetScheme(7, 255);
  EXPECT_EQ(s.At(10, 40).ch, 255);
  w.m.pc().forms.SetScheme(16, 4);
  const std::size_t title = s.RowText(1).find(" Small ");
  ASSERT_NE(title, std::string::npos);
  // find() gives an offset from 0 and screen columns start at 1, so + 1 is the blank before the
  // caption and + 2 its first letter.
  EXPECT_EQ(s.At(1, static_cast<int>(title) + 2).attr, MakeAttr(15, 4));
  w.m.pc().forms.SetScheme(1, 2);
  EXPECT_EQ(s.At(3, 1).attr, MakeAttr(0, 2)) << "the border";
}

TEST(Window, UsingAnUnloadedWindowLoadsItAgain) {
  ListWindow w({"A.TXT", "B.TXT"});
  EXPECT_FALSE(w.window.loaded());
  EXPECT_EQ(w.list().ListCount(), 2);  // the first use loads
  EXPECT_EQ(w.Count(event::kLoad), 1);
  w.list().SetListIndex(1);
  w.window.Hide();  // hidden windows stay loaded, their controls keep their values
  EXPECT_EQ(w.list().ListIndex(), 1);
  w.window.Show();
  EXPECT_EQ(w.Count(event::kLoad), 1);
  EXPECT_EQ(w.list().ListIndex(), 1);

  w.window.Unload();
  EXPECT_FALSE(w.window.loaded());
  EXPECT_FALSE(w.window.shown());
  EXPECT_EQ(w.Count(event::kLoad), 1);
  // list() reaches into the unloaded window, which builds it again and raises the second load
  // event; the highlight at 1 went with the old control.
  EXPECT_EQ(w.list().ListIndex(), -1) << "a fresh control";
  EXPECT_EQ(w.Count(event::kLoad), 2);
  EXPECT_FALSE(w.window.shown()) << "loading does not show";
  w.window.Unload();
  w.window.Show();  // showing an unloaded window loads it, load event first
  EXPECT_EQ(w.Count(event::kLoad), 3);
  EXPECT_TRUE(w.window.shown());
  EXPECT_EQ(w.window.caption(), "");
}

TEST(Window, AControlThatUnloadsItsWindowFromAHandlerIsNotTouchedAfterwards) {
  ListWindow w({"A.TXT", "B.TXT"});
  // Unload() here discards the list whose key handling is still running further up the call stack.
  // When the handler returns, that code must not use its own members any more, nor pass its
  // highlight on to the new list.
  w.window.Bind(1, event::kClick, [&](platform::FormEvent&) {
    w.window.Unload();
    w.window.Show();
  });
  w.window.Show();
  w.Key(platform::keys::kDown);  // the list raises click from inside its key handling
  EXPECT_TRUE(w.window.shown());
  EXPECT_EQ(w.list().ListIndex(), -1) << "the reloaded list";
}

TEST(Window, TabOrderSkipsHiddenDisabledAndLabels) {
  ListWindow w({"A.TXT"});
  w.moreControls = [](platform::Window& win) {
    win.Add<platform::DirList>(Design("Dir1", 2, 0, 8, 1, 3, 10, 3));
    auto& drive = win.Add<platform::DriveList>(Design("Drive1", 3, 0, 12, 1, 1, 5, 2));
    win.Add<Label>(Design("lbl", 4, 0, 14, 1, 1, 10, 1), "label", Label::kLeft, 0);
    auto& hidden = win.Add<platform::DirList>(Design("Dir2", 5, 0, 16, 1, 1, 5, 4));
    hidden.SetVisible(false);
    auto& disabled = win.Add<platform::DirList>(Design("Dir3", 6, 0, 18, 1, 1, 5, 5));
    disabled.SetEnabled(false);
    (void)drive;
  };
  w.window.Show();
  const platform::Control* list = &w.list();
  const platform::Control* dir = &w.window.Get<platform::DirList>(2);
  const platform::Control* drive = &w.window.Get<platform::DriveList>(3);
  EXPECT_EQ(w.window.focused(), list) << "the lowest tab index that can take the focus";
  // The label at 1 is passed over, so Tab goes from the list to the drive list at 2, then to the
  // directory list at 3. After that 4 is hidden and 5 disabled, so it wraps round to the list.
  w.Key("\t");
  EXPECT_EQ(w.window.focused(), drive);
  w.Key("\t");
  EXPECT_EQ(w.window.focused(), dir);
  w.Key("\t");
  EXPECT_EQ(w.window.focused(), list);
  w.Key(platform::keys::kShiftTab);
  EXPECT_EQ(w.window.focused(), dir);
  w.Mouse(platform::MouseReport::Action::Press, 3, 3);  // a press on the list focuses it
  EXPECT_EQ(w.window.focused(), list);
  w.Mouse(platform::MouseReport::Action::Press, 15, 3);  // the label does not take it
  EXPECT_EQ(w.window.focused(), list);
}

TEST(Window, AClickOnTheInnerAreaIsTheWindowsClick) {
  ListWindow w({"A.TXT"});
  w.window.Show();
  using A = platform::MouseReport::Action;
  w.Mouse(A::Press, 20, 50);
  w.Mouse(A::Release, 20, 50);
  // The press alone raises nothing; the release completes the click if it too is over the inner
  // area. The ASSERT keeps back() off an empty event list.
  ASSERT_EQ(w.Count(event::kClick), 1);
  EXPECT_EQ(w.events.back().control, 0);
  w.Mouse(A::Press, 20, 50);
  w.Mouse(A::Release, 3, 5);  // released over the list: no click of the window
  EXPECT_EQ(w.Count(event::kClick), 1);
}

TEST(Label, WrapsAtBlanksBreaksLongWordsAndLineBreaks) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // The blank at a break is dropped. A word too long for the width starts on a line of its own and
  // is then cut: "ab cdefgh" at 4 gives ab, cdef, gh. CR LF and LF CR are one break each, as is a
  // lone CR, and empty text still has one empty line.
  const Case cases[] = {
      {"hello world", 5, {"hello", "world"}},
      {"hello world", 11, {"hello world"}},
      {"a b c d", 3, {"a b", "c d"}},
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab cdefgh", 4, {"ab", "cdef", "gh"}},
      {"one\r\ntwo", 10, {"one", "two"}},
      {"one\n\rtwo\rthree", 10, {"one", "two", "three"}},
      {"", 5, {""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    // Wrap() returns offsets and lengths into the text it was given, not copies, so each line is
    // cut out of c.text here.
    for (const Label::Line& line : Label::Wrap(c.text, c.width)) lines.emplace_back(std::string_view(c.text).substr(line.start, line.length));
    EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
  }
  const Label::Shown key = Label::Parse("&File");
  EXPECT_EQ(key.text, "File");
  EXPECT_EQ(key.accessKey, 0U);
  const Label::Shown literal = Label::Parse("A && B");
  EXPECT_EQ(literal.text, "A & B");
  EXPECT_EQ(literal.accessKey, std::string::npos);
  // Read from the left, the first two & become one shown &, and the third marks the X. accessKey
  // is a position in the shown text, hence 1, and npos when nothing is marked.
  const Label::Shown both = Label::Parse("&&&X");
  EXPECT_EQ(both.text, "&X");
  EXPECT_EQ(both.accessKey, 1U);
}

TEST(Label, AlignmentBorderAccessKeyAndClipping) {
  ListWindow w({"A.TXT"});
  w.moreControls = [](platform::Window& win) {
    win.Add<Label>(Design("left", 2, 0, 8, 0, 1, 10), "&Left", Label::kLeft, 0);
    win.Add<Label>(Design("right", 3, 0, 9, 0, 1, 10), "Right", Label::kRight, 0);
    win.Add<Label>(Design("centre", 4, 0, 10, 0, 1, 10), "Mid", Label::kCentre, 0);
    // The border leaves 6 columns and 2 rows. "one two" needs 7 columns, so each word gets a line,
    // and the last two words no longer fit.
    win.Add<Label>(Design("boxed", 5, 0, 12, 0, 4, 8), "one two three four", Label::kLeft, 1);
    win.Add<Label>(Design("edge", 6, 0, 20, 76, 1, 8), "ABCDEFGH", Label::kLeft, 0);
  };
  w.m.pc().forms.SetScheme(0, 14);
  w.window.Show();
  const platform::TextScreen& s = w.m.pc().screen;
  EXPECT_EQ(ScreenText(s, 9, 1, 10), "Left      ");
  EXPECT_EQ(s.At(9, 1).attr, MakeAttr(14, 7)) << "the access key";
  EXPECT_EQ(s.At(9, 2).attr, MakeAttr(0, 7));
  EXPECT_EQ(ScreenText(s, 10, 1, 10), "     Right");
  EXPECT_EQ(ScreenText(s, 11, 1, 10), "   Mid    ");
  EXPECT_EQ(ScreenText(s, 13, 1, 8), "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf");
  EXPECT_EQ(ScreenText(s, 14, 1, 8), "\xb3one   \xb3");
  EXPECT_EQ(ScreenText(s, 15, 1, 8), "\xb3two   \xb3");
  EXPECT_EQ(ScreenText(s, 16, 1, 8), "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9") << "lines past the border are clipped";
  EXPECT_EQ(ScreenText(s, 21, 77, 4), "ABCD") << "clipped at the window's edge";
}

TEST(Window, BorderStylesAndTitleBarSwitches) {
  struct Case {
    int style;
    bool buttons;
    std::string top;
  };
  // Sixteen columns less two corners and the four of " Ti " leave ten, five line characters on
  // each side. With the buttons, 1 + 3 + 4 + 1 + 6 + 1 fill the row exactly. Style 0 shows no
  // caption, though one is set.
  const Case cases[] = {
      {0, false, std::string(16, ' ')},
      {1, false, "\xda" + std::string(5, '\xc4') + " Ti " + std::string(5, '\xc4') + "\xbf"},
      {2, false, "\xda" + std::string(5, '\xc4') + " Ti " + std::string(5, '\xc4') + "\xbf"},
      {3, false, "\xc9" + std::string(5, '\xcd') + " Ti " + std::string(5, '\xcd') + "\xbb"},
      {4, true, "\xc9[\xf0] Ti \xcd[\x19][\x18]\xbb"},
  };
  for (const Case& c : cases) {
    testing_support::TestMachine m;
    platform::WindowDesign d;
    d.name = "w";
    d.top = 2;
    d.left = 3;
    d.height = 4;
    d.width = 16;
    d.caption = "Ti";
    d.borderStyle = c.style;
    d.controlBox = d.minButton = d.maxButton = c.buttons;
    platform::Window& win = m.pc().forms.AddWindow(d);
    win.Show();
    EXPECT_EQ(ScreenText(m.pc().screen, 3, 4, 16), c.top) << c.style;
  }
}

TEST(EventLoop, PointerShownWhileWaitingHiddenForHandlersAndTheEndWithTheLastWindow) {
  ListWindow w({"A.TXT", "B.TXT"});
  // Starts as true so that the check below fails if the handler is not run.
  bool pointerInHandler = true;
  w.onKeyPress = [&](platform::FormEvent& e) {
    pointerInHandler = w.m.pc().mouse.VisiblePointer().has_value();
    if (e.keyCode == 'q') w.window.Unload();
  };
  // Queued actions and keys are taken in order as the loop asks for input, so an action sees the
  // state left by the keys before it.
  w.m.console.PushAction([&] { EXPECT_TRUE(w.m.pc().mouse.VisiblePointer().has_value()); });
  w.m.console.PushKey("b");
  w.m.console.PushAction([&] {
    EXPECT_FALSE(pointerInHandler);
    EXPECT_EQ(w.list().FileName(), "B.TXT");
  });
  // Unloading the only window ends the program, which the headless console reports by throwing
  // Exited; a plain return from Run() is a failure.
  w.m.console.PushKey("q");
  try {
    w.m.pc().forms.Run(w.window);
    FAIL() << "Run returned";
  } catch (const HeadlessConsole::Exited& end) {
    EXPECT_EQ(end.code, 0);
  }
  EXPECT_FALSE(w.m.pc().mouse.VisiblePointer().has_value());
  EXPECT_EQ(w.m.console.restores, 1);
}

TEST(EventLoop, AnErrorNoHandlerTrapsIsReportedAndEndsTheProgram) {
  ListWindow w({"A.TXT"});
  w.onKeyPress = [](platform::FormEvent&) { platform::Raise(53); };
  w.m.console.PushKey("x");
  // Runs while the error message is up and waiting for a key, so its text is still on the screen.
  // The Enter queued next answers it, and then the program ends.
  w.m.console.PushAction([&] {
    EXPECT_NE(testing_support::ScreenPicture(w.m.pc().screen).find("File not found"), std::string::npos);
  });
  w.m.console.PushKey("\r");
  EXPECT_THROW(w.m.pc().forms.Run(w.window), HeadlessConsole::Exited);
}

}  // namespace
