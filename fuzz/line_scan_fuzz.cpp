// Fuzz target of the line reading: any bytes, as a file read through the DOS layer, give the
// line starts and texts of the byte-by-byte line rules, by the scan (with a capacity the
// input chooses), line by line, after a seek to any line, and column by column; and the scan
// shared out among threads gives the same starts for ranges and threads the input chooses,
// down to ranges of one byte. The input is repeated to make files that cross the reader's
// 64-byte words and 4 and 64 KiB segments.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_line_scan.h"
#include "support/line_rules_model.h"

namespace {

using fuzz_support::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_support::OneDrive drive;
  platform::Dos& dos = *drive.dos;
  if (size < 6) return 0;
  // Six bytes steer: repeats of the text, the scan's capacity, a line to seek to, a column,
  // and the shared scan's threads and ranges.
  const int repeats = 1 + data[0] % 32;
  const std::uint8_t capacityPick = data[1];
  const std::uint8_t linePick = data[2];
  const int from = data[3] % 100;
  const std::string piece(reinterpret_cast<const char*>(data) + 6, size - 6);
  std::string bytes;
  for (int i = 0; i < repeats; ++i) bytes += piece;
  {
    std::ofstream file(drive.folder.path() + "/T.TXT", std::ios::binary | std::ios::trunc);
    file << bytes;
    Check(file.good());
  }
  const testing_support::ModelReading model = testing_support::ReadByLineRules(bytes);
  const int lines = static_cast<int>(model.starts.size());

  dos.Open("T.TXT", platform::OpenMode::Input, 1);
  // The scan, stopped early when the capacity is short of the lines.
  const int capacity = capacityPick < 128 ? lines + 1 : capacityPick % (lines + 1);
  std::vector<std::int32_t> starts(static_cast<std::size_t>(capacity) + 1, -1);
  const int stored = dos.LineStarts(1, starts.data(), capacity);
  Check(stored == std::min(capacity, lines));
  Check(std::equal(starts.begin(), starts.begin() + stored, model.starts.begin()));
  Check(starts[static_cast<std::size_t>(stored)] == -1);
  Check(dos.Position(1) == (stored < lines ? model.starts[stored] : model.endPosition));
  Check(dos.Eof(1) == (stored == lines));

  // Line by line from the top.
  dos.Seek(1, 1);
  for (int i = 0; i < lines; ++i) {
    Check(!dos.Eof(1));
    Check(dos.Position(1) == model.starts[i]);
    Check(dos.LineInput(1) == model.lines[i]);
  }
  Check(dos.Eof(1));
  Check(dos.Position(1) == model.endPosition);

  // One line after a seek, whole and by columns.
  if (lines > 0) {
    const int line = linePick % lines;
    const std::string& text = model.lines[line];
    dos.Seek(1, model.starts[line]);
    Check(dos.LineInput(1) == text);
    Check(dos.Position(1) == (line + 1 < lines ? model.starts[line + 1] : model.endPosition));
    dos.Seek(1, model.starts[line]);
    const std::size_t first = static_cast<std::size_t>(std::max(from, 1) - 1);
    Check(dos.LineColumns(1, from, 80) == (first < text.size() ? text.substr(first, 80) : ""));
  }
  dos.Close(1);

  // The shared scan straight from the file, with the same capacity; its largest ranges no
  // smaller than a 4096th of the file, so that a run stays quick.
  platform::ScanPlan plan{1 + data[4] % 4, 1 + data[4] / 4, 0};
  plan.largestRange = std::max<std::int64_t>(plan.firstRange << (data[5] % 12),
                                             static_cast<std::int64_t>(bytes.size() / 4096));
  const std::string path = drive.folder.path() + "/T.TXT";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0);
  const platform::LineStartScan scan = platform::ScanLineStarts(
      fd, path, nullptr, 0, false, static_cast<std::int64_t>(bytes.size()), static_cast<std::size_t>(capacity), plan);
  ::close(fd);
  Check(!scan.error.has_value());
  Check(scan.starts.size() == static_cast<std::size_t>(stored));
  for (int i = 0; i < stored; ++i) Check(scan.starts[static_cast<std::size_t>(i)] + 1 == model.starts[i]);
  Check(scan.end + 1 == (stored < lines ? model.starts[stored] : model.endPosition));
  return 0;
}
