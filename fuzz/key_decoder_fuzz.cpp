// Fuzz target of the key decoder: any bytes, decoded as a stream, keep the decoder's promises
// (the bytes used, the key texts it may give, mouse cells from 1) under every terminal family,
// and a stream split into two reads anywhere decodes to the same items as in one read.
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

using platform::Decoded;
using platform::KeyFamily;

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
void Drain(std::string& pending, KeyFamily family, std::vector<std::string>& items) {
  while (!pending.empty()) {
    const Decoded d = platform::DecodeInput(pending, family);
    CheckItem(d, pending.size());
    if (d.kind == Decoded::Kind::NeedMore) return;
    items.push_back(Describe(d));
    pending.erase(0, d.used);
  }
}

// After the wait: the unfinished rest goes whole, or is the Esc key when it is a lone Esc or
// the first of two.
void TimeOut(std::string& pending, KeyFamily family, std::vector<std::string>& items) {
  while (!pending.empty()) {
    const Decoded d = platform::DecodeTimedOut(pending, family);
    Check(d.kind != Decoded::Kind::NeedMore);
    CheckItem(d, pending.size());
    if (d.kind == Decoded::Kind::Key && d.key == "\x1b") Check(pending == "\x1b" || pending == "\x1b\x1b");
    items.push_back(Describe(d));
    pending.erase(0, d.used);
    Drain(pending, family, items);
  }
}

std::vector<std::string> DecodeStream(std::string_view bytes, std::size_t split, KeyFamily family) {
  std::vector<std::string> items;
  std::string pending(bytes.substr(0, split));
  Drain(pending, family, items);
  pending.append(bytes.substr(split));
  Drain(pending, family, items);
  TimeOut(pending, family, items);
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the terminal family (its value modulo 3) and where the stream
  // splits into two reads (the rest of it).
  const auto family = static_cast<KeyFamily>(data[0] % 3);
  const std::size_t split = (data[0] / 3) % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!bytes.empty()) {
    CheckItem(platform::DecodeInput(bytes, family), bytes.size());
    const Decoded late = platform::DecodeTimedOut(bytes, family);
    Check(late.kind != Decoded::Kind::NeedMore);
    CheckItem(late, bytes.size());
  }
  Check(DecodeStream(bytes, std::min(split, bytes.size()), family) == DecodeStream(bytes, 0, family));
  return 0;
}
