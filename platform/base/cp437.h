// Code page 437, the character set of the text screen, against Unicode in both directions.
// Every CP437 code has one glyph (0 draws blank, 1..31 and 127 are the VGA pictures); a few
// Unicode characters that look alike map onto the same code on the way in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode character drawn for a CP437 code.
char32_t Cp437ToUnicode(uint8_t code);

// The CP437 code of a Unicode character, if CP437 has it. ASCII maps to itself (controls
// included); the picture glyphs of the control range map to their codes 1..31 and 127.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// A Unicode character appended in UTF-8, the encoding of the host's names and terminals.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
