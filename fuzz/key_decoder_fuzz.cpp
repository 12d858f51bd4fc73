// Fuzz target of the key decoder: any bytes, decoded as a stream, keep the decoder's promises
// (the bytes used, the key texts it may give, mouse cells from 1) under every terminal family
// and in the terminal character sets of each kind, and a stream split into two reads anywhere
// decodes to the same items as in one read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/keys.h"
#include "platform/terminal/key_decoder.h"

namespace {

using platform::CodePage;
using platform::Decoded;
using platform::HostCharset;
using platform::KeyFamily;

// UTF-8, two single-byte sets, and a multi-byte one whose later bytes may be ASCII digits.
const HostCharset& CharsetNumber(int n) {
  static const HostCharset kCharsets[] = {HostCharset(), HostCharset::OfCodeset("KOI8-R"),
                                          HostCharset::OfCodeset("ISO-8859-1"), HostCharset::OfCodeset("GB18030")};
  return kCharsets[n % 4];
}

struct Terminal {
  KeyFamily family;
  const HostCharset& charset;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsKeyText(const std::string& key) {
  if (key.size() == 1) return key[0] != '\0';
  return platform::keys::scan::Known(platform::keys::ScanCode(key));
}

void CheckItem(const Decoded& d, std::size_t size) {
  if (d.kind == Decoded::Kind::NeedMore) {
    Check(d.used == 0);
    return;
  }
  Check(d.used > 0 && d.used <= size);
  if (d.kind == Decoded::Kind::Key) Check(IsKeyText(d.key));
  if (d.kind == Decoded::Kind::Mouse) Check(d.mouse.col >= 1 && d.mouse.row >= 1);
}

// One item as the program would see it, for comparing two decodings of one stream.
std::string Describe(const Decoded& d) {
  if (d.kind == Decoded::Kind::Key) return "k" + d.key;
  if (d.kind == Decoded::Kind::Mouse) {
    return "m" + std::to_string(static_cast<int>(d.mouse.action)) + "," + std::to_string(d.mouse.button) +
           "," + std::to_string(d.mouse.buttonHeld) + "," + std::to_string(d.mouse.anyButton) + "," +
           std::to_string(d.mouse.col) + "," + std::to_string(d.mouse.row);
  }
  return "i" + std::to_string(d.used);
}

// Decodes what is pending as far as it goes, leaving an unfinished sequence pending.
void Drain(std::string& pending, const Terminal& t, std::vector<std::string>& items) {
  while (!pending.empty()) {
    const Decoded d = platform::DecodeInput(pending, t.family, CodePage(), t.charset);
    CheckItem(d, pending.size());
    if (d.kind == Decoded::Kind::NeedMore) return;
    items.push_back(Describe(d));
    pending.erase(0, d.used);
  }
}

// After the wait: the unfinished rest goes whole, or is the Esc key when it is a lone Esc or
// the first of two.
void TimeOut(std::string& pending, const Terminal& t, std::vector<std::string>& items) {
  while (!pending.empty()) {
    const Decoded d = platform::DecodeTimedOut(pending, t.family, CodePage(), t.charset);
    Check(d.kind != Decoded::Kind::NeedMore);
    CheckItem(d, pending.size());
    if (d.kind == Decoded::Kind::Key && d.key == "\x1b") Check(pending == "\x1b" || pending == "\x1b\x1b");
    items.push_back(Describe(d));
    pending.erase(0, d.used);
    Drain(pending, t, items);
  }
}

std::vector<std::string> DecodeStream(std::string_view bytes, std::size_t split, const Terminal& t) {
  std::vector<std::string> items;
  std::string pending(bytes.substr(0, split));
  Drain(pending, t, items);
  pending.append(bytes.substr(split));
  Drain(pending, t, items);
  TimeOut(pending, t, items);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the terminal family (its value modulo 3), the character set (the
  // next factor of 4) and where the stream splits into two reads (the rest of it).
  const Terminal t{static_cast<KeyFamily>(data[0] % 3), CharsetNumber(data[0] / 3)};
  const std::size_t split = (data[0] / 12) % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!bytes.empty()) {
    CheckItem(platform::DecodeInput(bytes, t.family, CodePage(), t.charset), bytes.size());
    const Decoded late = platform::DecodeTimedOut(bytes, t.family, CodePage(), t.charset);
    Check(late.kind != Decoded::Kind::NeedMore);
    CheckItem(late, bytes.size());
  }
  Check(DecodeStream(bytes, std::min(split, bytes.size()), t) == DecodeStream(bytes, 0, t));
  return 0;
}
