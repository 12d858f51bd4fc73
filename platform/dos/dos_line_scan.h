// The scan for line starts over a large file, shared out among the machine's cores. The
// file's first megabytes are read alone, by the reading itself, so a file whose lines run out
// of room early is done as fast as by one thread; the rest is cut into ranges handed out in
// file order, in waves of one range per thread that grow from small to large. Each thread
// reads its ranges into its own buffers with pread (a file cut short by another program just
// ends sooner). The helpers block every signal, and the caller returns once the ranges it
// needs are done (a helper still at a later one drops it and ends by itself), so to the
// program the scan is one call.
//
// The line rules carry state from byte to byte (a CR takes the LF after it, an LF keeps a CR
// after it in the text, NULs count for nothing), so a range cannot be read from its first
// byte without knowing what came before. After a byte that is none of CR, LF, NUL and 26,
// though, the reading is inside a line whose last text byte was no LF, whatever came before.
// So a range is scanned from its first such byte (its head left out), and on past its own
// end through the head of the range after it, up to and with that range's first such byte:
// the head is read with the state the range before it ends in, and together the ranges give
// every line start once. Each head is looked at once, by the range before it, which tells
// the next range where to begin: the two hand over at one byte, so the starts rise strictly
// even when another program rewrites the file during the scan. The first byte 26 in file
// order ends the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace platform {

class FaultInjector;
class LineReader;

struct ScanPlan {
  int threads = 1;                // the caller's own included
  std::int64_t firstRange = 0;    // the size of the first wave's ranges
  std::int64_t largestRange = 0;  // each wave's ranges are twice the last's, up to this
};

// The threads this process may run on, and ranges sized for memory speed.
ScanPlan MachineScanPlan();

struct LineStartScan {
  std::vector<std::int64_t> starts;  // 0-based offsets, at most the capacity asked
  // Where the sequential reading would stop: the start of the line after the last one stored,
  // or the end of the text.
  std::int64_t end = 0;
  // A host read that failed before the text ended or the capacity was reached; `starts` then
  // holds those that come before it in the file.
  std::optional<RuntimeError> error;
};

// The line starts of `fd` from `from` up to `capacity` of them, as the sequential line reading
// finds them. `from` is the start of a line, or with `insideLine` a byte inside one whose last
// text byte was no LF. `size` is the file's size when the scan begins; a file cut short
// meanwhile ends where the reads find its end. The injector is asked before every host read,
// from one thread at a time.
LineStartScan ScanLineStarts(int fd, const std::string& hostPath, FaultInjector* injector, std::int64_t from,
                             bool insideLine, std::int64_t size, std::size_t capacity, const ScanPlan& plan);

// The line starts from the reading's position, the start of a line, as 1-based positions into
// starts[0] onwards, until the text ends or `capacity` are stored; returns how many, and
// leaves the reading where the sequential reading stops. The first megabytes are read by the
// reading itself, straight on as ever, so a file whose lines run out of room early is done
// at once; the rest of a larger file is shared out. 6 for a start that a position cannot hold.
int ReadLineStarts(LineReader& reader, int fd, const std::string& hostPath, FaultInjector* injector,
                   std::int32_t* starts, int capacity);

}  // namespace platform
