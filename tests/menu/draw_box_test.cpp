// The framed box's cells: frame, title band, interior and the clipped shadow.
#include "menu/draw_box.h"

#include <gtest/gtest.h>

#include "menu/mouse_services.h"
#include "support/test_machine.h"
#include "support/screen_text.h"

using platform::MakeAttr;
using testing_support::MachineOptions;
using testing_support::TestMachine;
using testing_support::ScreenPicture;
using testing_support::ScreenText;
using testing_support::UniformAttr;

namespace {

// Draws boxes with DrawBox over a painted background and reads the cells back, characters and
// attributes separately. PaintBackground gives each row its own letter in one colour, so a cell
// shows both whether it was touched and which row its character came from. It has to run before
// DrawBox, because the shadow keeps the characters it finds and changes only their colour. The
// constants here are the attributes expected of the background and of each part of the box.
const int kUnder = MakeAttr(14, 1);  // what lies on the screen before the box
const int kFrame = MakeAttr(0, 3);
const int kBand = MakeAttr(1, 2);
const int kFill = MakeAttr(7, 0);
const int kShadow = MakeAttr(8, 0);

// Fills every row with its own letter in yellow on blue, so the shadow's read-back shows.
void PaintBackground(platform::Machine& pc) {
  pc.screen.WholeScreenTextWindow();
  pc.screen.Color(14, 1);
  // Row 1 gets A, row 15 O, row 23 W and row 25 Y.
  for (int row = 1; row <= 25; ++row) {
    pc.screen.Locate(row, 1);
    pc.screen.Print(std::string(80, static_cast<char>('A' + row - 1)), false);
  }
}

// The menu's own colours.
constexpr lumavex::BoxColours kMenuColours{.frameFg = 0, .frameBg = 3, .fillFg = 7, .fillBg = 0};

// The horizontal line of the DOS character set, repeated. The count must not be negative: the cast
// would turn it into a huge length.
std::string Rule(int count) { return std::string(static_cast<std::size_t>(count), '\xC4'); }

// The parameter tells whether a mouse driver is present.
class MenuBox : public ::testing::TestWithParam<bool> {};

// The menu's own box, with and without a mouse driver: the drawing is the same.
TEST_P(MenuBox, CellsOfTheMenusBox) {
  TestMachine h(MachineOptions().Mouse(GetParam()).Sound(false));
  platform::Machine& pc = h.pc();
  std::int16_t buttons = 0;
  lumavex::MouseReset(pc, buttons);
  // The pointer is shown before the drawing, so the box has to hide it and bring it back.
  lumavex::MouseShow(pc);
  PaintBackground(pc);

  // Top 14, left 5, width 18 and height 9 cover rows 14 to 22 and columns 5 to 22; the shadow lies
  // in column 23 and row 23.
  lumavex::DrawBox(pc, kMenuColours, 14, 5, 18, 9, "LumaVex");
  const platform::TextScreen& s = pc.screen;
  SCOPED_TRACE(ScreenPicture(s));

  EXPECT_EQ(ScreenText(s, 14, 5, 2), "\xDA\xB4");
  EXPECT_EQ(UniformAttr(s, 14, 5, 2), kFrame);
  // The band is the width less a corner and a joint on each side, 18 - 4 = 14. Seven letters leave
  // seven blanks, four before and three after.
  EXPECT_EQ(ScreenText(s, 14, 7, 14), "    LumaVex   ");
  EXPECT_EQ(UniformAttr(s, 14, 7, 14), kBand);
  EXPECT_EQ(ScreenText(s, 14, 21, 2), "\xC3\xBF");
  EXPECT_EQ(UniformAttr(s, 14, 21, 2), kFrame);
  for (int row = 15; row <= 21; ++row) {
    EXPECT_EQ(ScreenText(s, row, 5, 18), "\xB3" + std::string(16, ' ') + "\xB3") << row;
    EXPECT_EQ(s.At(row, 5).attr, kFrame);
    EXPECT_EQ(UniformAttr(s, row, 6, 16), kFill);
    EXPECT_EQ(s.At(row, 22).attr, kFrame);
  }
  EXPECT_EQ(ScreenText(s, 22, 5, 18), "\xC0" + Rule(16) + "\xD9");
  EXPECT_EQ(UniformAttr(s, 22, 5, 18), kFrame);

  // Shadow: the characters that lay there, in dark grey on black.
  for (int row = 15; row <= 23; ++row) {
    EXPECT_EQ(s.At(row, 23).ch, 'A' + row - 1) << row;
    EXPECT_EQ(s.At(row, 23).attr, kShadow) << row;
  }
  // The shadow row starts one column to the right of the box, at 6, and ends at 23 under the
  // shadow column.
  EXPECT_EQ(ScreenText(s, 23, 6, 18), std::string(18, 'W'));
  EXPECT_EQ(UniformAttr(s, 23, 6, 18), kShadow);

  // Nothing else is touched.
  EXPECT_EQ(s.At(14, 23).attr, kUnder);
  EXPECT_EQ(s.At(23, 5).attr, kUnder);
  EXPECT_EQ(s.At(24, 23).attr, kUnder);
  EXPECT_EQ(s.At(13, 5).attr, kUnder);
  EXPECT_EQ(s.At(15, 24).attr, kUnder);

  // The shadow's colour stays set after the call, so a caller has to choose its own before it
  // prints.
  EXPECT_EQ(s.currentAttr(), kShadow);
  EXPECT_EQ(pc.mouse.VisiblePointer().has_value(), GetParam()) << "one show for the one hide";
}

INSTANTIATE_TEST_SUITE_P(DriverOrNot, MenuBox, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "WithDriver" : "NoDriver"; });

struct TitleCase {
  const char* name;
  std::string title;
  int width;
  std::string band;  // the whole band, from left + 2
};

// With a band of 14, six letters leave 8 blanks, split 4 and 4; seven leave 7, split 4 and 3, so
// the odd blank goes in front.
TEST(DrawBox, TitleIsCutAndCentredInTheBand) {
  const TitleCase cases[] = {
      {"longer than the band is cut", "ABCDEFGHIJKLMNOPQ", 18, "ABCDEFGHIJKLMN"},
      {"exactly the band", "ABCDEFGHIJKLMN", 18, "ABCDEFGHIJKLMN"},
      {"six characters", "ABCDEF", 18, "    ABCDEF    "},
      {"seven start in the same column", "ABCDEFG", 18, "    ABCDEFG   "},
      {"empty leaves the band blank", "", 18, std::string(14, ' ')},
      {"narrowest box has no band", "XY", 4, ""},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine h(MachineOptions().Mouse(false).Sound(false));
    PaintBackground(h.pc());
    lumavex::DrawBox(h.pc(), kMenuColours, 3, 10, static_cast<std::int16_t>(c.width), 5, c.title);
    const int bandWidth = c.width - 4;
    EXPECT_EQ(ScreenText(h.pc().screen, 3, 12, bandWidth), c.band);
    // Width 4 leaves a band of no cells, which has no attribute to compare.
    if (bandWidth > 0) {
      EXPECT_EQ(UniformAttr(h.pc().screen, 3, 12, bandWidth), kBand);
    }
    // For width 18 the joint is at column 12 + 14 = 26; a title of 17 letters that was not cut
    // would run over it.
    EXPECT_EQ(ScreenText(h.pc().screen, 3, 12 + bandWidth, 2), "\xC3\xBF") << "the joint is kept";
  }
}

// Below the least width (4) and height (2) the counts of blanks and rules would go negative:
// they are taken as 0, so such a box is drawn by the same steps and nothing fails. Widths 2
// and 3 and height 1 still stay inside the box's cells and its shadow.
TEST(DrawBox, BoxesBelowTheLeastSizeAreDrawnWithoutFailing) {
  const struct {
    int width;
    int height;
    // False where only the absence of an error is checked and not which cells are drawn.
    bool inCells;
  } cases[] = {{3, 5, true}, {2, 5, true}, {18, 1, true}, {3, 1, true}, {1, 5, false}, {0, 5, false},
               {18, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TestMachine h(MachineOptions().Mouse(false).Sound(false));
    PaintBackground(h.pc());
    EXPECT_NO_THROW(lumavex::DrawBox(h.pc(), kMenuColours, 3, 10, static_cast<std::int16_t>(c.width),
                                     static_cast<std::int16_t>(c.height), "TITLE"));
    if (!c.inCells) continue;
    const platform::TextScreen& s = h.pc().screen;
    SCOPED_TRACE(ScreenPicture(s));
    const int shadowRow = 3 + c.height;
    const int shadowCol = 10 + c.width;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        // For 3 x 5 at row 3, column 10, this spans rows 3 to 8 and columns 10 to 13, shadow
        // included; every other cell must keep its background colour.
        const bool covered = row >= 3 && row <= shadowRow && col >= 10 && col <= shadowCol;
        if (!covered) {
          EXPECT_EQ(s.At(row, col).attr, kUnder) << row << "," << col;
        }
      }
    }
  }
}

TEST(DrawBox, ShadowIsClippedAtTheScreensEdges) {
  {
    SCOPED_TRACE("right side in column 80");
    TestMachine h(MachineOptions().Mouse(false).Sound(false));
    PaintBackground(h.pc());
    // The right side is at 63 + 18 - 1 = 80, so the shadow column would be 81 and is dropped, and
    // the shadow row keeps 17 of its 18 cells.
    lumavex::DrawBox(h.pc(), kMenuColours, 5, 63, 18, 4, "T");
    const platform::TextScreen& s = h.pc().screen;
    EXPECT_EQ(ScreenText(s, 5, 79, 2), "\xC3\xBF");
    EXPECT_EQ(ScreenText(s, 8, 80, 1), "\xD9");
    EXPECT_EQ(ScreenText(s, 9, 64, 17), std::string(17, 'I'));
    EXPECT_EQ(UniformAttr(s, 9, 64, 17), kShadow) << "bottom shadow row stops at column 80";
    EXPECT_EQ(s.At(9, 63).attr, kUnder);
    EXPECT_EQ(s.At(10, 1).attr, kUnder) << "nothing wrapped onto the next row";
  }
  {
    SCOPED_TRACE("bottom line on row 25");
    TestMachine h(MachineOptions().Mouse(false).Sound(false));
    PaintBackground(h.pc());
    // The bottom line is at 17 + 9 - 1 = 25, so there is no row for the lower shadow; the right
    // one still runs down to row 25.
    lumavex::DrawBox(h.pc(), kMenuColours, 17, 5, 18, 9, "T");
    const platform::TextScreen& s = h.pc().screen;
    EXPECT_EQ(ScreenText(s, 25, 5, 18), "\xC0" + Rule(16) + "\xD9");
    for (int row = 18; row <= 25; ++row) EXPECT_EQ(s.At(row, 23).attr, kShadow) << row;
    EXPECT_EQ(s.At(17, 23).attr, kUnder);
    EXPECT_EQ(s.At(1, 5).attr, kUnder) << "the screen did not scroll";
    // A scroll by one row would have brought the B of row 2 up here.
    EXPECT_EQ(s.At(1, 5).ch, 'A');
  }
}

}  // namespace
