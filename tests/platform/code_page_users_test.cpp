// The code page reaches whatever turns bytes into characters or back: the keyboard's typed
// characters, the frame writer and the last frame, and lumavex's output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/base/code_page.h"
#include "platform/shell/code_page_output.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_frame_writer.h"
#include "platform/terminal/terminal_last_frame.h"

namespace {

using platform::CodePage;
using platform::Decoded;

CodePage Page(int number) { return *CodePage::OfNumber(number); }

TEST(CodePageUsers, TypedCharactersBecomeTheCodePagesBytes) {
  const struct {
    int page;
    const char* typed;  // UTF-8
    const char* key;    // nullptr: the character is dropped, as one outside the code page
  } cases[] = {
      {437, "é", "\x82"},
      {866, "Ж", "\x86"},
      {866, "я", "\xEF"},
      {866, "é", nullptr},
      {437, "Ж", nullptr},
      {852, "ł", "\x88"},
      {850, "À", "\xB7"},
      {737, "Ω", "\x97"},
      {869, "\xEF\xBF\xBD", nullptr},  // U+FFFD names no byte, also where bytes show as it
      {866, "╔", "\xC9"},
      {866, "♪", nullptr},             // a picture of the control range is no key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.typed);
    const std::string typed = c.typed;
    const Decoded d = platform::DecodeInput(typed + "x", platform::KeyFamily::Xterm, Page(c.page));
    EXPECT_EQ(d.used, typed.size());
    if (c.key == nullptr) {
      EXPECT_EQ(d.kind, Decoded::Kind::Ignored);
    } else {
      EXPECT_EQ(d.kind, Decoded::Kind::Key);
      EXPECT_EQ(d.key, c.key);
    }
  }
}

platform::ScreenCells Row(std::string_view bytes) {
  platform::ScreenCells cells{};
  for (auto& cell : cells) cell = {' ', platform::MakeAttr(7, 0)};
  for (std::size_t i = 0; i < bytes.size(); ++i) cells[i].ch = static_cast<std::uint8_t>(bytes[i]);
  return cells;
}

TEST(CodePageUsers, TheScreenShowsTheCodePagesCharacters) {
  // Ж, a light box corner, an undefined byte of 857, a control picture, 255 as a blank.
  const platform::ScreenCells cells = Row("\x86\xDA\x01\xFF\xD5");
  const struct {
    int page;
    const char* shown;
  } cases[] = {
      {866, "Ж┌☺ ╒"},
      {437, "å┌☺ ╒"},
      {857, "å┌☺ \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    platform::FrameWriter writer(platform::ColourDepth::Indexed256, platform::TerminalTraits{},
                                 platform::TerminalGlyphs(Page(c.page)));
    EXPECT_NE(writer.Frame(cells, 1, 1, false).find(c.shown), std::string::npos);
    EXPECT_NE(platform::LastFrameText(cells, platform::ColourDepth::Indexed256, platform::TerminalGlyphs(Page(c.page)))
                  .find(c.shown),
              std::string::npos);
  }
}

TEST(CodePageUsers, LumavexWritesItsBytesThroughTheCodePage) {
  std::ostringstream target;
  platform::CodePageOutput shown(*target.rdbuf(), Page(866));
  std::ostream out(&shown);
  out << "C:\\\x8F\x88\x91\x9C\x8C\x80>echo \xAF\xE0\xA8\xA2\xA5\xE2\r\n\t\x1b\x7f" << '\xC9' << std::flush;
  EXPECT_EQ(target.str(), "C:\\ПИСЬМА>echo привет\r\n\t\x1b\x7f╔");
}

}  // namespace
