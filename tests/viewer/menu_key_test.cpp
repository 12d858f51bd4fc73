// F1 in the viewer: the menu on the viewed file, then the marker check that ends the viewer
// when an operation has taken the file away.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "support/host_faults.h"
#include "support/screen_text.h"
#include "support/test_machine.h"
#include "viewer/view_file.h"

namespace lumavex {
namespace {

using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::TestMachine;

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
  static bool ShowsMenu(const platform::TextScreen& s) {
    return ScreenText(s, 21, 6, 16) == "   Close Menu   ";
  }

  TestMachine h;
  std::vector<platform::TextScreen> shots;
};

TEST_F(MenuKeyTest, ClosingTheMenuRedrawsTheSamePage) {
  h.console.PushKeys({platform::keys::kPgDn, platform::keys::kRight, platform::keys::kRight});
  Snap();
  h.console.PushKey(platform::keys::kF1);
  Snap();
  h.console.PushKey(platform::keys::kEsc);  // closes the menu
  Snap();
  h.console.PushKey(platform::keys::kEsc);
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
    TestMachine fresh;
    fresh.WriteFile("DOC.TXT", NumberedLines(60));
    if (c.beforeTheMenu) fresh.WriteFile("TEMPOR.IND", " 0 \r\n");
    fresh.console.PushKey(platform::keys::kF1);
    if (!c.beforeTheMenu) fresh.console.PushAction([&] { fresh.WriteFile("TEMPOR.IND", " 6 \r\n"); });
    // Esc closes the menu; the script ends there, so any further key read would throw.
    fresh.console.PushKey(platform::keys::kEsc);
    ViewFile(fresh.pc(), "DOC.TXT", "C:\\");

    EXPECT_FALSE(fresh.Exists("TEMPOR.IND"));
    EXPECT_TRUE(ShowsMenu(fresh.pc().screen)) << "the page was drawn again";
    // File 1 is not closed a second time: the marker's operation has closed every file.
    EXPECT_TRUE(fresh.pc().dos.IsOpen(1));
    EXPECT_TRUE(fresh.console.tones.empty());
  }
}

// A file or folder named TEMPOR.IND that is not a marker the viewer may take: a user's file
// is never emptied or deleted, the page comes back after Close Menu, and a finished delete or
// rename that could not write its marker as a file still ends the viewer without an error.
TEST(MenuKeyMarker, WhatIsNotAMarkerIsLeftAloneAndAFinishedOperationStillEndsTheViewer) {
  const std::string doc = NumberedLines(30);
  const std::string kDelete[] = {platform::keys::kDown, platform::keys::kDown, platform::keys::kEnter, "Y"};
  struct Case {
    const char* name;
    std::function<void(TestMachine&, testing_support::HostFaults&)> setUp;
    std::vector<std::string> keys;  // after F1
    bool viewerEnds;
    std::function<void(const TestMachine&)> check;
  };
  const Case cases[] = {
      {"a user's TEMPOR.IND, then Close Menu",
       [](TestMachine& h, auto&) { h.WriteFile("TEMPOR.IND", "my own notes\r\n"); }, {platform::keys::kEsc}, false,
       [&](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("TEMPOR.IND"), "my own notes\r\n");
         EXPECT_EQ(h.ReadFile("DOC.TXT"), doc);
       }},
      {"the viewed file renamed to tempor.ind", [](TestMachine&, auto&) {},
       {platform::keys::kUp, platform::keys::kUp, platform::keys::kEnter, "t", "e", "m", "p", "o", "r", ".",
        "i", "n", "d", platform::keys::kEnter},
       true,
       [&](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("TEMPOR.IND"), doc);
         EXPECT_FALSE(h.Exists("DOC.TXT"));
       }},
      {"the viewed file, holding a marker's line, renamed to tempor.ind",
       [](TestMachine& h, auto&) { h.WriteFile("DOC.TXT", " 7 \r\n"); },
       {platform::keys::kUp, platform::keys::kUp, platform::keys::kEnter, "t", "e", "m", "p", "o", "r", ".",
        "i", "n", "d", platform::keys::kEnter},
       true,
       [&](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("TEMPOR.IND"), " 7 \r\n");
         EXPECT_FALSE(h.Exists("DOC.TXT"));
       }},
      {"a folder named TEMPOR.IND, then Delete",
       [](TestMachine& h, auto&) {
         std::filesystem::create_directory(h.DriveFolder('C') / "TEMPOR.IND");
         h.WriteFile("TEMPOR.IND/KEEP", "k");
       },
       {std::begin(kDelete), std::end(kDelete)}, true,
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("TEMPOR.IND/KEEP"), "k");
         EXPECT_FALSE(h.Exists("DOC.TXT"));
       }},
      {"a full disk at the marker, after Delete",
       [](TestMachine& h, testing_support::HostFaults& faults) {
         faults.rules.push_back({platform::HostOp::WriteFile, (h.DriveFolder('C') / "TEMPOR.IND").string(), ENOSPC});
         h.pc().dos.SetFaultInjector(&faults);
       },
       {std::begin(kDelete), std::end(kDelete)}, true,
       [](const TestMachine& h) {
         EXPECT_FALSE(h.Exists("TEMPOR.IND"));
         EXPECT_FALSE(h.Exists("DOC.TXT"));
       }},
      {"a read-only leftover marker, then Close Menu",
       [](TestMachine& h, auto&) {
         h.WriteFile("TEMPOR.IND", " 0 \r\n");
         h.MakeReadOnly("TEMPOR.IND");
       },
       {platform::keys::kEsc}, false, [](const TestMachine& h) { EXPECT_EQ(h.ReadFile("TEMPOR.IND"), " 0 \r\n"); }},
      {"a read-only leftover marker, then Delete",
       [](TestMachine& h, auto&) {
         h.WriteFile("TEMPOR.IND", " 0 \r\n");
         h.MakeReadOnly("TEMPOR.IND");
       },
       {std::begin(kDelete), std::end(kDelete)}, true,
       [](const TestMachine& h) {
         EXPECT_EQ(h.ReadFile("TEMPOR.IND"), " 0 \r\n");
         EXPECT_FALSE(h.Exists("DOC.TXT"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::HostFaults faults;  // outlives the machine that asks it
    TestMachine h;
    h.WriteFile("DOC.TXT", doc);
    c.setUp(h, faults);
    h.console.PushKey(platform::keys::kF1);
    for (const std::string& key : c.keys) h.console.PushKey(key);
    bool redrawn = false;
    if (!c.viewerEnds) {
      // The page again, then Esc to leave; a viewer that had ended would leave these unread.
      h.console.PushAction([&] { redrawn = ScreenText(h.pc().screen, 2, 1, 6) == "line 1"; });
      h.console.PushKey(platform::keys::kEsc);
    }
    // A viewer that went on reading keys after its script would throw here.
    EXPECT_NO_THROW(ViewFile(h.pc(), "DOC.TXT", "C:\\"));

    EXPECT_TRUE(h.console.tones.empty()) << "no error was reported";
    EXPECT_TRUE(h.console.scriptDone());
    EXPECT_EQ(redrawn, !c.viewerEnds);
    c.check(h);
  }
}

TEST_F(MenuKeyTest, EditThatCannotWriteTheBatchFileEndsTheViewerNotTheProgram) {
  h.WriteFile("TEXT.BAT", "old\r\n");
  h.MakeReadOnly("TEXT.BAT");
  std::string box;
  h.console.PushKeys({platform::keys::kF1, platform::keys::kDown, platform::keys::kEnter});  // Edit
  h.console.PushAction([&] { box = ScreenPicture(h.pc().screen); });
  h.console.PushKey(platform::keys::kEnter);
  ViewFile(h.pc(), "DOC.TXT", "C:\\");  // an ended program would throw Exited

  EXPECT_NE(box.find("Path/File access error"), std::string::npos) << box;
  EXPECT_NE(box.find("LumaVex"), std::string::npos) << box;
  EXPECT_EQ(h.ReadFile("TEXT.BAT"), "old\r\n");
  EXPECT_FALSE(h.pc().dos.IsOpen(1)) << "Edit closes every file before it writes";
  EXPECT_TRUE(h.console.scriptDone());
}

}  // namespace
}  // namespace lumavex
