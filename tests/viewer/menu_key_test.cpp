// F1 in the viewer: the menu on the viewed file, then the marker check that ends the viewer
// when an operation has taken the file away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/viewer_harness.h"
#include "viewer/view_file.h"

namespace lumavex {
namespace {

using testing_support::kEnterKey;
using testing_support::kEscKey;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::ViewerHarness;
namespace scan = testing_support::scan;

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
  return text;
}

class MenuKeyTest : public ::testing::Test {
 protected:
  MenuKeyTest() { h.WriteFile("DOC.TXT", NumberedLines(60)); }
  void Snap() {
    h.console.PushAction([this] { shots.push_back(h.pc().screen); });
  }
  static std::string K(int scanCode) { return ViewerHarness::Key(scanCode); }
  static bool ShowsMenu(const platform::TextScreen& s) {
    return ScreenText(s, 21, 6, 16) == "   Close Menu   ";
  }

  ViewerHarness h;
  std::vector<platform::TextScreen> shots;
};

TEST_F(MenuKeyTest, ClosingTheMenuRedrawsTheSamePage) {
  h.console.PushKeys({K(scan::kPgDn), K(scan::kRight), K(scan::kRight)});
  Snap();
  h.console.PushKey(K(scan::kF1));
  Snap();
  h.console.PushKey(kEscKey);  // closes the menu
  Snap();
  h.console.PushKey(kEscKey);
  ViewFile(h.pc(), "DOC.TXT", "C:\\");

  ASSERT_EQ(shots.size(), 3U);
  EXPECT_FALSE(ShowsMenu(shots[0]));
  EXPECT_TRUE(ShowsMenu(shots[1])) << ScreenPicture(shots[1]);
  EXPECT_EQ(ScreenPicture(shots[2]), ScreenPicture(shots[0]));
  EXPECT_EQ(ScreenText(shots[2], 2, 1, 9), "ne 23 of ");
  EXPECT_FALSE(h.pc().dos.IsOpen(1));
}

TEST_F(MenuKeyTest, MarkerEndsTheViewerAtOnce) {
  const struct {
    const char* name;
    bool beforeTheMenu;  // a leftover marker, or one written while the menu is open
  } cases[] = {{"leftover marker", true}, {"marker written by an operation", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerHarness fresh;
    fresh.WriteFile("DOC.TXT", NumberedLines(60));
    if (c.beforeTheMenu) fresh.WriteFile("TEMPOR.IND", "");
    fresh.console.PushKey(K(scan::kF1));
    if (!c.beforeTheMenu) fresh.console.PushAction([&] { fresh.WriteFile("TEMPOR.IND", ""); });
    // Esc closes the menu; the script ends there, so any further key read would throw.
    fresh.console.PushKey(kEscKey);
    ViewFile(fresh.pc(), "DOC.TXT", "C:\\");

    EXPECT_FALSE(fresh.Exists("TEMPOR.IND"));
    EXPECT_TRUE(ShowsMenu(fresh.pc().screen)) << "the page was drawn again";
    // File 1 is not closed a second time: the marker's operation has closed every file.
    EXPECT_TRUE(fresh.pc().dos.IsOpen(1));
    EXPECT_TRUE(fresh.console.tones.empty());
  }
}

TEST_F(MenuKeyTest, MarkerThatCannotBeDeletedGoesToTheTrap) {
  h.WriteFile("TEMPOR.IND", "");
  h.MakeReadOnly("TEMPOR.IND");
  std::string box;
  h.console.PushKeys({K(scan::kF1), kEscKey});
  h.console.PushAction([&] { box = ScreenPicture(h.pc().screen); });
  h.console.PushKey(kEnterKey);
  ViewFile(h.pc(), "DOC.TXT", "C:\\");

  EXPECT_EQ(h.console.tones.size(), 2U);
  EXPECT_NE(box.find("Path/File access error"), std::string::npos) << box;
  EXPECT_TRUE(h.console.scriptDone());
}

TEST_F(MenuKeyTest, EditThatCannotWriteTheBatchFileEndsTheViewerNotTheProgram) {
  h.WriteFile("TEXT.BAT", "old\r\n");
  h.MakeReadOnly("TEXT.BAT");
  std::string box;
  h.console.PushKeys({K(scan::kF1), K(scan::kDown), kEnterKey});  // Edit
  h.console.PushAction([&] { box = ScreenPicture(h.pc().screen); });
  h.console.PushKey(kEnterKey);
  ViewFile(h.pc(), "DOC.TXT", "C:\\");  // an ended program would throw Exited

  EXPECT_NE(box.find("Path/File access error"), std::string::npos) << box;
  EXPECT_NE(box.find("LumaVex"), std::string::npos) << box;
  EXPECT_EQ(h.ReadFile("TEXT.BAT"), "old\r\n");
  EXPECT_FALSE(h.pc().dos.IsOpen(1)) << "Edit closes every file before it writes";
  EXPECT_TRUE(h.console.scriptDone());
}

}  // namespace
}  // namespace lumavex
