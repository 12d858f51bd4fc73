// The shared scan for line starts: the ranges, the threads that take them in file order, and
// the join that puts their starts together and ends the scan as soon as the text has ended or
// the capacity is reached in the ranges before.
#include "platform/dos/dos_line_scan.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/dos/dos_line_reader.h"

namespace platform {

namespace {

// Beyond this many threads the scan waits for memory, not for the cores.
constexpr int kMostThreads = 8;
// Read alone before the scan is shared: about a millisecond's work, less than starting the
// helpers costs on a busy machine.
constexpr std::int64_t kAlone = 8 * 1024 * 1024;

// The injector of a scan, asked from one thread at a time, and no more once the scan has
// returned (a helper may still be on its way out then).
class SerialInjector : public FaultInjector {
 public:
  explicit SerialInjector(FaultInjector* inner) : inner_(inner) {}
  std::optional<int> Fault(HostOp op, const std::string& hostPath) override {
    const std::lock_guard lock(mutex_);
    return inner_ != nullptr ? inner_->Fault(op, hostPath) : std::nullopt;
  }
  void Detach() {
    const std::lock_guard lock(mutex_);
    inner_ = nullptr;
  }

 private:
  FaultInjector* inner_;
  std::mutex mutex_;
};

// The first byte at or after `from` that is none of CR, LF and NUL (a text byte or a byte
// 26), or the end. A head is nearly always a line end or two, so one block is read first.
std::int64_t FirstPlain(LineReader& reader, std::int64_t from, const std::atomic<bool>* abandon) {
  constexpr std::int64_t kHeadLook = 4096;
  reader.ReadRange(from, from + kHeadLook, abandon);
  const std::int64_t plain = reader.SkipToPlain();
  if (plain < from + kHeadLook) return plain;
  reader.ReadRange(plain, INT64_MAX, abandon);
  return reader.SkipToPlain();
}

struct Range {
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::atomic<bool> abandon{false};  // the join needs nothing from it any more
  // Where the range after it begins to read, inside a line; -1 until the range has found
  // it in its look at the next range's head. Under the scan's mutex.
  std::int64_t nextBegins = -1;
  bool done = false;
  std::vector<std::int64_t> starts;
  std::int64_t stop = 0;     // where its reading stopped
  bool textEnded = false;    // it stopped before its limit: at a byte 26 or the file's end
  std::optional<RuntimeError> error;
};

// Shared by the caller and its helpers; the last of them to let go frees it. The scan reads
// through its own descriptor, so a helper still on its way out never reads a file the caller
// has opened since under the same number.
class Scan {
 public:
  Scan(int fd, std::string hostPath, FaultInjector* injector, std::int64_t from, bool insideLine, std::int64_t size,
       std::size_t capacity, const ScanPlan& plan)
      : fd_(fd), hostPath_(std::move(hostPath)), serial_(injector), size_(size), capacity_(capacity),
        insideLine_(insideLine) {
    injector_ = injector != nullptr ? &serial_ : nullptr;
    std::vector<std::int64_t> bounds{from};
    std::int64_t length = std::max<std::int64_t>(plan.firstRange, 1);
    while (bounds.back() < size) {
      for (int t = 0; t < plan.threads && bounds.back() < size; ++t) bounds.push_back(std::min(bounds.back() + length, size));
      length = std::min(length * 2, std::max(plan.largestRange, length));
    }
    if (bounds.size() == 1) bounds.push_back(size);  // nothing left: one range reads the end
    ranges_ = std::vector<Range>(bounds.size() - 1);
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
      ranges_[i].begin = bounds[i];
      ranges_[i].end = bounds[i + 1];
    }
    stopAt_ = ranges_.size();
  }
  ~Scan() { ::close(fd_); }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  // Takes ranges in file order until none is left or the join needs no more.
  void Work() {
    LineReader reader(fd_, hostPath_, injector_);
    for (;;) {
      std::size_t i;
      {
        const std::lock_guard lock(mutex_);
        if (next_ >= stopAt_) return;
        i = next_++;
      }
      Range& range = ranges_[i];
      try {
        ScanRange(reader, i);
      } catch (const RuntimeError& error) {
        range.error = error;
      } catch (const std::bad_alloc&) {
        range.error = RuntimeError(err::kOutOfMemory);
      }
      const std::lock_guard lock(mutex_);
      // A range that failed before it found the next one's beginning: the join stops at its
      // error, and the next range must not wait for ever.
      if (range.nextBegins < 0) Agree(i, range.end);
      range.done = true;
      Advance();
    }
  }

  // Waits until every range the join needs is done, then puts their starts together.
  LineStartScan Join() {
    std::unique_lock lock(mutex_);
    joinedAll_.wait(lock, [this] { return joined_ >= stopAt_; });
    serial_.Detach();
    LineStartScan out;
    out.end = size_;
    for (std::size_t i = 0; i < stopAt_; ++i) {
      const Range& range = ranges_[i];
      out.starts.insert(out.starts.end(), range.starts.begin(), range.starts.end());
      if (out.starts.size() > capacity_) {
        out.end = out.starts[capacity_];
        out.starts.resize(capacity_);
        return out;
      }
      out.end = range.stop;
      if (range.textEnded) return out;
      if (range.error) {
        out.error = range.error;
        return out;
      }
    }
    return out;
  }

 private:
  // A range's reading begins where the range before it has said (the first range at the
  // scan's start), and ends where it says the next one begins: the next range's head is
  // looked at by this range alone, so the two agree on the byte where one hands over to the
  // other whatever another program writes meanwhile, and their starts never overlap.
  void ScanRange(LineReader& reader, std::size_t index) {
    Range& range = ranges_[index];
    // The scan goes on through the head of the range after it, up to and with that range's
    // first byte that is none of CR, LF, NUL or 26 (or a byte 26 there, which ends the text);
    // the last range reads to the file's end. Where that read fails, the range's own bytes
    // are scanned all the same and the failure kept for the join, which raises it only if
    // the text goes on past them.
    std::int64_t limit = INT64_MAX;
    std::int64_t handOver = range.end;
    std::optional<RuntimeError> failedAhead;
    if (range.end < size_) {
      try {
        handOver = FirstPlain(reader, range.end, &range.abandon);
        limit = handOver + 1;
      } catch (const RuntimeError& error) {
        failedAhead = error;
        limit = range.end;
      }
    }
    const std::int64_t begin = index == 0 ? range.begin : AgreedBegin(index);
    {
      // Never before this range's own beginning: a range left wholly to the one before it
      // passes that one's hand-over on.
      const std::lock_guard lock(mutex_);
      Agree(index, std::max(begin, handOver));
    }
    range.stop = range.begin;
    range.error = failedAhead;
    // A range whose bytes are all head is read by the scan before it.
    if (index != 0 && begin >= range.end) return;
    reader.ReadRange(begin, limit, &range.abandon);
    if (index == 0 && insideLine_) {
      if (reader.AtEnd()) {
        range.stop = reader.Offset();
        range.textEnded = true;
        return;
      }
      reader.FinishLine();
    } else if (index != 0) {
      if (reader.AtEnd()) return;  // a byte 26 that the range before has read
      reader.FinishLine();
    }
    constexpr std::size_t kPiece = 4096;
    std::int64_t piece[kPiece];
    for (;;) {
      const std::size_t asked = std::min(kPiece, capacity_ - range.starts.size());
      const std::size_t got = asked == 0 ? 0 : reader.SkipLines(piece, asked);
      range.starts.insert(range.starts.end(), piece, piece + got);
      if (got < asked) break;
      if (range.starts.size() == capacity_) {
        // One more start tells the join where the reading stops; its line is not read.
        if (!reader.AtEnd()) range.starts.push_back(reader.Offset());
        break;
      }
    }
    range.stop = reader.Offset();
    range.textEnded = range.stop < limit;
  }

  // Where range `index` begins, once the range before it has said. That range was handed
  // out earlier and says it before it reads its own bytes, so the wait is short.
  std::int64_t AgreedBegin(std::size_t index) {
    std::unique_lock lock(mutex_);
    agreed_.wait(lock, [&] { return ranges_[index - 1].nextBegins >= 0; });
    return ranges_[index - 1].nextBegins;
  }

  // Under the mutex.
  void Agree(std::size_t index, std::int64_t nextBegins) {
    ranges_[index].nextBegins = nextBegins;
    agreed_.notify_all();
  }

  // Joins the ranges done in file order; once the text has ended, a read failed or the
  // capacity is passed, later ranges are left.
  void Advance() {
    while (joined_ < stopAt_ && ranges_[joined_].done) {
      const Range& range = ranges_[joined_++];
      joinedStarts_ += range.starts.size();
      if (range.error || range.textEnded || joinedStarts_ > capacity_) {
        stopAt_ = joined_;
        for (std::size_t j = joined_; j < next_; ++j) ranges_[j].abandon.store(true, std::memory_order_relaxed);
      }
    }
    if (joined_ >= stopAt_) joinedAll_.notify_all();
  }

  const int fd_;
  const std::string hostPath_;
  SerialInjector serial_;
  FaultInjector* injector_;
  const std::int64_t size_;
  const std::size_t capacity_;
  const bool insideLine_;  // the first range begins inside a line
  std::vector<Range> ranges_;
  std::mutex mutex_;
  std::condition_variable joinedAll_;
  std::condition_variable agreed_;  // a range has said where the next one begins
  std::size_t next_ = 0;    // the next range to hand out
  std::size_t stopAt_ = 0;  // no range from here on is needed
  std::size_t joined_ = 0;
  std::size_t joinedStarts_ = 0;
};

}  // namespace

ScanPlan MachineScanPlan() {
  ScanPlan plan;
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int available = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  plan.threads = std::clamp(available, 1, kMostThreads);
  plan.firstRange = 256 * 1024;
  plan.largestRange = 8 * 1024 * 1024;
  return plan;
}

LineStartScan ScanLineStarts(int fd, const std::string& hostPath, FaultInjector* injector, std::int64_t from,
                             bool insideLine, std::int64_t size, std::size_t capacity, const ScanPlan& plan) {
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) RaiseErrno(errno, HostOp::ReadFile);
  const auto scan = std::make_shared<Scan>(own, hostPath, injector, from, insideLine, size, capacity, plan);
  {
    // The helpers take no signal: they stay the caller's, as in a program of one thread.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      for (int t = 1; t < plan.threads; ++t) std::thread([scan] { scan->Work(); }).detach();
    } catch (const std::system_error&) {
      // Fewer helpers: the caller takes every range left.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  scan->Work();
  // Helpers still at a range the join does not need let go of the scan on their own.
  return scan->Join();
}

int ReadLineStarts(LineReader& reader, int fd, const std::string& hostPath, FaultInjector* injector,
                   std::int32_t* starts, int capacity) {
  int stored = 0;
  auto store = [&](const std::int64_t* offsets, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (offsets[i] >= INT32_MAX) Raise(err::kOverflow);
      starts[stored++] = static_cast<std::int32_t>(offsets[i] + 1);
    }
  };
  const std::int64_t from = reader.Offset();
  struct stat st;
  const bool large = capacity > 0 && ::fstat(fd, &st) == 0 && st.st_size - from > kAlone;
  // The part read alone ends just after the first byte past kAlone that is none of CR, LF,
  // NUL or 26, where the shared scan can take over inside the line. Where finding it fails,
  // the part ends at kAlone and the failure is raised only if the text goes on.
  std::int64_t limit = INT64_MAX;
  std::optional<RuntimeError> failedAhead;
  if (large) {
    try {
      limit = FirstPlain(reader, from + kAlone, nullptr) + 1;
    } catch (const RuntimeError& error) {
      failedAhead = error;
      limit = from + kAlone;
    }
    reader.ReadRange(from, limit, nullptr);
  }
  // Offsets come in pieces small enough to stay in the cache on their way to positions.
  constexpr int kPiece = 4096;
  std::int64_t offsets[kPiece];
  bool stoppedEarly = false;
  try {
    while (stored < capacity) {
      const int asked = std::min(kPiece, capacity - stored);
      const std::size_t got = reader.SkipLines(offsets, static_cast<std::size_t>(asked));
      store(offsets, got);
      if (static_cast<int>(got) < asked) {
        stoppedEarly = reader.Offset() < limit;
        break;
      }
    }
  } catch (const RuntimeError&) {
    if (large) reader.ReadRange(reader.Offset(), INT64_MAX, nullptr);  // a later reading is whole
    throw;
  }
  if (!large) return stored;
  const std::int64_t stop = reader.Offset();
  reader.ReadRange(stop, INT64_MAX, nullptr);  // the limit lifted
  if (stored == capacity || stoppedEarly) return stored;
  if (failedAhead) throw *failedAhead;
  const LineStartScan scan = ScanLineStarts(fd, hostPath, injector, stop, true, st.st_size,
                                            static_cast<std::size_t>(capacity - stored), MachineScanPlan());
  store(scan.starts.data(), scan.starts.size());
  if (scan.error) throw *scan.error;
  reader.SeekTo(scan.end);
  return stored;
}

}  // namespace platform
