// The file list: its keys and highlight at both ends, the letter jump, the highlight set by
// the program, the mouse (press, double click, wheel, scroll bar) and the events it raises.
#include "platform/pc/forms_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/keys.h"
#include "platform/headless/headless_console.h"
#include "support/error_of.h"
#include "support/forms_window_fixture.h"
#include "support/screen_text.h"

using platform::HeadlessConsole;
using platform::MouseReport;
using testing_support::ErrorOf;
using testing_support::ListWindow;
namespace event = platform::event;

namespace {

using platform::keys::kUp;
using platform::keys::kDown;
using platform::keys::kPgUp;
using platform::keys::kPgDn;
using platform::keys::kHome;
using platform::keys::kEnd;

// Twelve files, five rows shown: a page moves four entries.
const std::vector<std::string> kFruit = {"apple",  "Avocado", "BANANA", "berry",  "CHERRY", "d1.txt",
                                         "D2.TXT", "D3.TXT",  "D4.TXT", "D5.TXT", "D6.TXT", "D7.TXT"};

// The folder SUB, made along with SUB/X.TXT, takes no entry, hence three names from four paths.
// Reading an entry outside 0 to 2 gives an empty string, whereas setting the highlight outside the
// list is an error (381).
TEST(FileList, SortedUpperCaseNamesWithoutFolders) {
  ListWindow w({"b.txt", "A.TXT", "c.Txt", "SUB/X.TXT"});
  ASSERT_EQ(w.list().ListCount(), 3);
  EXPECT_EQ(w.list().List(0), "A.TXT");
  EXPECT_EQ(w.list().List(1), "B.TXT");
  EXPECT_EQ(w.list().List(2), "C.TXT");
  EXPECT_EQ(w.list().List(3), "");
  EXPECT_EQ(w.list().List(-2), "");
  EXPECT_EQ(w.list().ListIndex(), -1);
  EXPECT_EQ(w.list().FileName(), "");
  EXPECT_EQ(w.list().path(), "C:\\");
}

TEST(FileList, OrderIsTheByteOrderOfTheDosNames) {
  // Prefixes of one another, names alike in their first eight bytes, digits, '_' and '~'
  // around the letters, and aliases of long names.
  ListWindow w({"abcdefgh.txt", "ABCDEFGH.TX", "abcdefg.txt", "ABCDEFGH", "a", "a.b", "ab", "a_b",
                "0", "z", "Long file name.text", "Long file name two.text", "ABCDEFGH.T", "abcdefgi"});
  std::vector<std::string> shown;
  for (int i = 0; i < w.list().ListCount(); ++i) shown.push_back(w.list().List(i));
  ASSERT_EQ(shown.size(), 14u);
  // The expected order is the list's own names sorted as std::string, which compares bytes as
  // unsigned and puts a prefix before the longer name. That alone would not notice a lost file, so
  // the count of 14 is checked first, and the first three names are spelled out: '.' (46) sorts
  // before 'B' (66), so A.B comes ahead of AB.
  std::vector<std::string> expected = shown;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(shown.front(), "0");
  EXPECT_EQ(shown[1], "A");
  EXPECT_EQ(shown[2], "A.B");
}

TEST(FileList, KeysMoveTheHighlightAndStopAtBothEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    // Both values hold after the last key of the case, not after each. With twelve entries in five
    // rows the top stays within 0 and 7, and keys move it only as far as brings the highlight into
    // view: index 9 gives top 9 - 4 = 5, while PgUp from 11 to 7 leaves the top at 7, since entry
    // 7 is already shown.
    int index;
    int top;
  };
  // PgDn goes 0, 4, 8 and then 11, not 12. The letter search begins behind the highlighted entry,
  // so A on APPLE (0) finds AVOCADO (1), and a third b goes on from BERRY (3) round the end to
  // BANANA (2).
  const Case cases[] = {
      {"Up at the first entry stays", {kUp}, 0, 0},
      {"Down", {kDown}, 1, 0},
      {"Down past the page scrolls one", {kDown, kDown, kDown, kDown, kDown}, 5, 1},
      {"End", {kEnd}, 11, 7},
      {"Down at the last entry stays", {kEnd, kDown}, 11, 7},
      {"PgDn moves a page less one", {kPgDn}, 4, 0},
      {"PgDn twice", {kPgDn, kPgDn}, 8, 4},
      {"PgDn stops at the end", {kPgDn, kPgDn, kPgDn, kPgDn}, 11, 7},
      {"PgUp from the end", {kEnd, kPgUp}, 7, 7},
      {"PgUp stops at the start", {kDown, kPgUp}, 0, 0},
      {"Home", {kEnd, kHome}, 0, 0},
      {"Up above the page scrolls", {kEnd, kUp, kUp, kUp, kUp, kUp}, 6, 6},
      {"a letter jumps to the next name with it", {"b"}, 2, 0},
      {"again to the one after", {"b", "b"}, 3, 0},
      {"and round the end", {"b", "b", "b"}, 2, 0},
      {"upper and lower case alike", {"A"}, 1, 0},
      {"a letter far down scrolls", {"d", "d", "d", "d", "d"}, 9, 5},
      {"no name with the letter", {"z"}, 0, 0},
      {"a blank jumps nowhere", {" "}, 0, 0},
  };
  for (const Case& c : cases) {
    ListWindow w(kFruit);
    w.list().SetListIndex(0);
    // Highlighting entry 0 raised a click of its own, which must not count among those of the
    // keys.
    w.events.clear();
    int moves = 0;
    int last = 0;
    for (const std::string& key : c.keys) {
      w.Key(key);
      // A key counts once however many entries it passes, and not at all where the highlight
      // stays, as with Down on the last entry. The comparison starts from 0 because the highlight
      // does.
      if (w.list().ListIndex() != last) ++moves;
      last = w.list().ListIndex();
    }
    EXPECT_EQ(w.list().ListIndex(), c.index) << c.name;
    EXPECT_EQ(w.list().TopIndex(), c.top) << c.name;
    EXPECT_EQ(w.Count(event::kClick), moves) << c.name << ": one click event per change";
  }
}

TEST(FileList, WithNothingHighlightedDownTakesTheFirstEntry) {
  ListWindow w(kFruit);
  // The index goes from -1 to 0, so the first entry is not skipped.
  w.Key(kDown);
  EXPECT_EQ(w.list().ListIndex(), 0);
  w.Key("c");
  EXPECT_EQ(w.list().FileName(), "CHERRY");
}

TEST(FileList, ATypedAccentedLetterFindsItsCapitalInTheNames) {
  ListWindow w({"apple", "\xC3\xA9t\xC3\xA9.txt"});
  w.Key("\x82");  // e acute as the keyboard gives it; the name holds its capital
  // The host name is UTF-8, but the list holds code page bytes, in which the capital is 90 hex.
  // The typed 82 must be raised by the code page's rules: compared as it is, it would match
  // neither name.
  EXPECT_EQ(w.list().FileName(), "\x90T\x90.TXT");
}

// Under 866 the same byte is a small Cyrillic letter, whose capital the names hold; the
// names sort by the code page's bytes.
TEST(FileList, TheLetterJumpTakesTheCodePagesUpperCase) {
  ListWindow w({"apple", "\u0436\u0443\u043A.txt", "\u044F\u0431\u043B\u043E\u043A\u043E.txt"}, 5,
               testing_support::MachineOptions().CodePage(866));
  w.Key("\xEF");  // ya
  EXPECT_EQ(w.list().FileName(), "\x9F\x81\x8B\x8E\x8A\x8E.TXT");
  // The names stand as APPLE (41 hex), then 86, then 9F, so this jump starts on the last entry and
  // has to go round the end to reach index 1.
  w.Key("\xA6");  // zhe
  EXPECT_EQ(w.list().FileName(), "\x86\x93\x8A.TXT");
  EXPECT_EQ(w.list().List(0), "APPLE");
}

TEST(FileList, KeysOnAnEmptyListDoNothing) {
  ListWindow w({});
  // With no entries the last index would be -1, the same as no highlight, so neither Down nor End
  // may settle on 0.
  for (const std::string& key : {kDown, kEnd, kPgDn, std::string("a")}) w.Key(key);
  EXPECT_EQ(w.list().ListIndex(), -1);
  EXPECT_EQ(w.Count(event::kClick), 0);
}

TEST(FileList, TheProgramSetsTheHighlight) {
  ListWindow w(kFruit);
  w.list().SetListIndex(10);
  EXPECT_EQ(w.list().FileName(), "D6.TXT");
  // Entry 10 becomes the last of the five rows: 10 - 4 = 6.
  EXPECT_EQ(w.list().TopIndex(), 6) << "scrolled into view";
  w.list().SetListIndex(10);
  EXPECT_EQ(w.Count(event::kClick), 1) << "no change, no click";
  EXPECT_EQ(ErrorOf([&] { w.list().SetListIndex(12); }), 381);
  EXPECT_EQ(ErrorOf([&] { w.list().SetListIndex(-2); }), 381);
  w.list().SetListIndex(-1);
  EXPECT_EQ(w.list().FileName(), "");
  // The second click comes from taking the highlight away with -1, which is a change like any
  // other; the two refused indexes raised none.
  EXPECT_EQ(w.Count(event::kClick), 2);

  ListWindow empty({});
  EXPECT_EQ(ErrorOf([&] { empty.list().SetListIndex(0); }), 381);
  EXPECT_EQ(empty.list().ListIndex(), -1);
}

TEST(FileList, TheKeyPressHandlerSeesAndMayChangeTheCode) {
  ListWindow w(kFruit);
  w.list().SetListIndex(0);
  // The handler runs before the list acts, and what it leaves in keyCode decides the jump.
  w.onKeyPress = [](platform::FormEvent& e) {
    if (e.keyCode == 'b') e.keyCode = 'c';  // the list acts on the changed code
    if (e.keyCode == 'd') e.keyCode = 0;    // and on 0 not at all
  };
  w.Key("b");
  EXPECT_EQ(w.list().FileName(), "CHERRY");
  w.Key("d");
  EXPECT_EQ(w.list().FileName(), "CHERRY");
  EXPECT_EQ(w.Count(event::kKeyPress), 2);
  // The suppressed d moved nothing, so no click followed and the last event is its key press.
  EXPECT_EQ(w.events.back().control, 1);
  w.Key(kDown);  // extended keys raise no key press
  EXPECT_EQ(w.Count(event::kKeyPress), 2);
  EXPECT_EQ(w.list().FileName(), "D1.TXT");
}

TEST(FileList, MousePressHighlightsAndTwoQuickPressesDoubleClick) {
  ListWindow w(kFruit);  // the list's first row is screen row 2, its names from column 2
  using A = MouseReport::Action;
  // Row 4 is index 4 - 2 = 2 while the list is not scrolled.
  w.Mouse(A::Press, 4, 5, 1000);
  w.Mouse(A::Release, 4, 5, 1010);
  EXPECT_EQ(w.list().ListIndex(), 2);
  EXPECT_EQ(w.Count(event::kClick), 1);
  // The column differs from the first press: only the entry and the time count, and exactly 400 ms
  // is still quick enough.
  w.Mouse(A::Press, 4, 9, 1400);  // 400 ms later, the same entry
  EXPECT_EQ(w.Count(event::kDoubleClick), 1);
  EXPECT_EQ(w.events.back().control, 1);
  w.Mouse(A::Press, 4, 9, 1500);  // a third press starts afresh
  EXPECT_EQ(w.Count(event::kDoubleClick), 1);
  w.Mouse(A::Press, 4, 9, 1901);  // 401 ms after that one
  EXPECT_EQ(w.Count(event::kDoubleClick), 1);
  w.Mouse(A::Press, 5, 9, 1950);  // quick, but another entry
  EXPECT_EQ(w.Count(event::kDoubleClick), 1);
  EXPECT_EQ(w.list().ListIndex(), 3);
  // The press at 1950 was no double click but did begin a new pair, which this one completes 50 ms
  // later.
  w.Mouse(A::Press, 5, 9, 2000);
  EXPECT_EQ(w.Count(event::kDoubleClick), 2);
}

TEST(FileList, PressesBelowTheLastEntryDoNothing) {
  ListWindow w({"A.TXT"});
  using A = MouseReport::Action;
  // Row 4 would be index 2 in a list of one. The two presses are 10 ms apart, so they would make a
  // double click if they counted at all.
  w.Mouse(A::Press, 4, 5, 0);
  w.Mouse(A::Press, 4, 5, 10);
  EXPECT_EQ(w.list().ListIndex(), -1);
  EXPECT_EQ(w.Count(event::kDoubleClick), 0);
}

TEST(FileList, WheelAndScrollBarScrollWithoutMovingTheHighlight) {
  ListWindow w(kFruit);
  w.list().SetListIndex(0);
  const platform::TextScreen& s = w.m.pc().screen;
  w.window.Show();
  // The scroll bar in the list's last column (screen column 21), arrows at both ends.
  EXPECT_EQ(s.At(2, 21).ch, 24);
  EXPECT_EQ(s.At(6, 21).ch, 25);
  EXPECT_EQ(s.At(3, 21).ch, 219) << "the thumb at the top";
  using A = MouseReport::Action;
  // A wheel step is three entries: 0, 3, 6, and then 7 instead of 9, as 12 - 5 = 7 is the last top
  // that fills the page.
  w.Mouse(A::WheelDown, 3, 5);
  EXPECT_EQ(w.list().TopIndex(), 3);
  w.Mouse(A::WheelDown, 3, 5);
  EXPECT_EQ(w.list().TopIndex(), 6);
  w.Mouse(A::WheelDown, 3, 5);
  EXPECT_EQ(w.list().TopIndex(), 7) << "no further than the last page";
  EXPECT_EQ(s.At(5, 21).ch, 219) << "the thumb at the bottom";
  w.Mouse(A::Press, 2, 21);  // the up arrow
  EXPECT_EQ(w.list().TopIndex(), 6);
  // A page on the track is the full five rows, 6 - 5 = 1, whereas PgUp and PgDn move four.
  w.Mouse(A::Press, 3, 21);  // the track above the thumb: a page up
  EXPECT_EQ(w.list().TopIndex(), 1);
  w.Mouse(A::Press, 6, 21);  // the down arrow
  EXPECT_EQ(w.list().TopIndex(), 2);
  w.Mouse(A::WheelUp, 3, 5);
  EXPECT_EQ(w.list().TopIndex(), 0);
  EXPECT_EQ(w.list().ListIndex(), 0);
  // The one click is from SetListIndex at the start. The highlight stayed on entry 0 even while
  // that was scrolled out of view.
  EXPECT_EQ(w.Count(event::kClick), 1);
  EXPECT_EQ(testing_support::ScreenText(s, 2, 2, 7), " APPLE ");
}

TEST(FileList, NoScrollBarWhenEverythingFits) {
  ListWindow w({"A.TXT", "B.TXT"});
  w.window.Show();
  const platform::TextScreen& s = w.m.pc().screen;
  // Rows 2 and 6, where the arrows would be, have to be blank too.
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(s.At(row, 21).ch, ' ') << row;
  EXPECT_EQ(s.At(2, 21).attr, platform::MakeAttr(0, 3));
}

TEST(FileList, PathAttributesAndPattern) {
  ListWindow w({"A.TXT", "B.DOC", ".hidden.txt", "SUB/C.TXT"});
  // Written after the window was made, and still among the three counted below, with A.TXT and
  // B.DOC. Without the owner's write permission it is a read-only file to the list.
  w.m.WriteFile("RO.TXT");
  std::filesystem::permissions(w.m.Host("RO.TXT"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  platform::FileList& list = w.list();
  EXPECT_EQ(list.ListCount(), 3) << "hidden files need the hidden switch";
  platform::FileList::Attributes a = list.attributes();
  a.hidden = true;
  list.SetAttributes(a);
  EXPECT_EQ(list.ListCount(), 4);
  // Read-only files are listed until this is switched off; RO.TXT then goes, leaving A.TXT, B.DOC
  // and the hidden file.
  a.readOnly = false;
  list.SetAttributes(a);
  EXPECT_EQ(list.ListCount(), 3);
  list.SetPattern("*.TXT");
  EXPECT_EQ(list.ListCount(), 2);
  list.SetPath("SUB");
  EXPECT_EQ(list.path(), "C:\\SUB");
  // The path is no private setting of the list: choosing a folder also moves the current directory
  // of the DOS layer. The pattern *.TXT stays in force there and finds C.TXT.
  EXPECT_EQ(w.m.pc().dos.CurrentDirectory(), "C:\\SUB");
  EXPECT_EQ(list.ListCount(), 1);
  EXPECT_EQ(w.Count(event::kChange), 1);
  list.SetPath("..");
  EXPECT_EQ(list.path(), "C:\\");
  // A missing folder and a missing drive give different errors, and a refused path must leave both
  // the list and the current directory where they were.
  EXPECT_EQ(ErrorOf([&] { list.SetPath("C:\\NOWHERE"); }), 76);
  EXPECT_EQ(ErrorOf([&] { list.SetPath("Q:\\"); }), 68);
  EXPECT_EQ(list.path(), "C:\\");
  EXPECT_EQ(w.m.pc().dos.CurrentDirectory(), "C:\\");
}

}  // namespace
