// The input reader over a pipe standing in for the terminal.
#include "platform/base/keys.h"
#include "platform/terminal/terminal_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::InputEvent;
using platform::TerminalInput;
using Status = TerminalInput::Status;
using namespace std::chrono_literals;

class TerminalInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(terminal_, O_CLOEXEC), 0);
    input_.emplace(terminal_[0]);
  }
  void TearDown() override {
    for (int fd : terminal_) {
      if (fd >= 0) close(fd);
    }
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(terminal_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Key texts, and "mouse R,C" for reports.
  std::vector<std::string> Read(int waitMs, Status expected = Status::Ready) {
    std::vector<InputEvent> events;
    EXPECT_EQ(input_->Read(waitMs, events), expected);
    std::vector<std::string> seen;
    for (const InputEvent& event : events) {
      if (event.kind == InputEvent::Kind::Key) {
        seen.push_back(event.key);
      } else {
        EXPECT_GT(event.mouse.timeMs, 0);
        seen.push_back("mouse " + std::to_string(event.mouse.row) + "," + std::to_string(event.mouse.col));
      }
    }
    return seen;
  }

  int terminal_[2] = {-1, -1};
  std::optional<TerminalInput> input_;
};

using Keys = std::vector<std::string>;
using platform::keys::kEsc;

TEST_F(TerminalInputTest, LoneEscBecomesEscOnlyAfterItsWait) {
  Type(kEsc);
  EXPECT_EQ(Read(0), Keys{});    // maybe the start of a sequence
  EXPECT_EQ(Read(200), Keys{kEsc});  // no more bytes within the wait: it was the key
  Type(kEsc + "x");                 // Alt+x: consumed whole, no Esc
  Type("a");
  EXPECT_EQ(Read(100), Keys{"a"});
}

// Where Esc Esc may begin an Alt key's sequence (rxvt, the Linux console), the two still wait
// only as long as a lone Esc.
TEST_F(TerminalInputTest, EscEscWaitsAsALoneEscWhereItMayStartAnAltKey) {
  for (const platform::KeyFamily family : {platform::KeyFamily::Rxvt, platform::KeyFamily::Linux}) {
    input_.emplace(terminal_[0], -1, family);
    Type(kEsc + kEsc);
    EXPECT_EQ(Read(150), (Keys{kEsc, kEsc}));
  }
}

TEST_F(TerminalInputTest, SequencesSplitAcrossReadsAreJoined) {
  Type(kEsc);
  EXPECT_EQ(Read(0), Keys{});
  Type("[A");
  EXPECT_EQ(Read(0), (Keys{platform::keys::kUp}));

  // A mouse report whose end comes later than the lone-Esc wait is still a report.
  Type(kEsc + "[<0;12");
  EXPECT_EQ(Read(60), Keys{});
  Type(";7M" + std::string("k"));
  EXPECT_EQ(Read(0), (Keys{"mouse 7,12", "k"}));
}

// A program busy between two reads (a page redraw, a tone) must not time out a sequence whose
// rest is already waiting: the wait is over only when nothing more has come.
TEST_F(TerminalInputTest, BytesAlreadyWaitingFinishASequenceAfterABusySpell) {
  const struct {
    const char* what;
    std::string start, rest;
    int busyMs;
    Keys expected;
  } cases[] = {
      {"key after the lone-Esc wait", kEsc, "[B", 60, Keys{platform::keys::kDown}},
      {"report after the sequence wait", kEsc + "[<0;12", ";7Mk", 400, Keys{"mouse 7,12", "k"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Type(c.start);
    EXPECT_EQ(Read(0), Keys{});
    Type(c.rest);
    usleep(static_cast<useconds_t>(c.busyMs) * 1000);
    EXPECT_EQ(Read(0), c.expected);
  }
}

TEST_F(TerminalInputTest, UnfinishedSequenceIsDroppedWholeAfterItsWait) {
  Type(kEsc + "[1;");
  EXPECT_EQ(Read(100), Keys{});  // still within the 250 ms
  EXPECT_EQ(Read(400), Keys{});  // dropped, and nothing else came
  Type("z");
  EXPECT_EQ(Read(0), Keys{"z"});
}

TEST_F(TerminalInputTest, KeysInOneReadArriveInOrder) {
  Type("ab\r" + kEsc + "OP" + kEsc + "[6~");
  EXPECT_EQ(Read(0), (Keys{"a", "b", "\r", platform::keys::kF1, platform::keys::kPgDn}));
}

void Ignore(int) {}

TEST_F(TerminalInputTest, SignalEndsTheWaitAndLostTerminalIsReported) {
  // SIGWINCH ends the wait this way; any caught signal will do.
  struct sigaction action {};
  action.sa_handler = &Ignore;
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  itimerval timer{};
  timer.it_value.tv_usec = 20000;
  setitimer(ITIMER_REAL, &timer, nullptr);
  EXPECT_EQ(Read(2000, Status::Woken), Keys{});
  sigaction(SIGALRM, &previous, nullptr);

  Type("q");
  close(terminal_[1]);
  terminal_[1] = -1;
  EXPECT_EQ(Read(0), Keys{"q"});
  EXPECT_EQ(Read(1000, Status::Lost), Keys{});
}

// An endless wait (the program idle) ends with input, with the wake descriptor (a signal),
// with the deadline of a pending Esc, or with the terminal's end, and with nothing else.
TEST_F(TerminalInputTest, AnEndlessWaitEndsOnlyWhenSomethingCame) {
  int wake[2];
  ASSERT_EQ(pipe2(wake, O_CLOEXEC), 0);
  input_.emplace(terminal_[0], wake[0]);
  constexpr int kForever = TerminalInput::kForever;
  auto endless = [&](Status expected) { return std::async(std::launch::async, [=, this] { return Read(kForever, expected); }); };

  auto keys = endless(Status::Ready);
  EXPECT_EQ(keys.wait_for(300ms), std::future_status::timeout) << "no return before input";
  Type("k");
  ASSERT_EQ(keys.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(keys.get(), Keys{"k"});

  auto woken = endless(Status::Woken);
  EXPECT_EQ(woken.wait_for(100ms), std::future_status::timeout);
  ASSERT_EQ(write(wake[1], "w", 1), 1);
  ASSERT_EQ(woken.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(woken.get(), Keys{});
  char drained;
  ASSERT_EQ(read(wake[0], &drained, 1), 1);

  Type(kEsc);
  auto esc = endless(Status::Ready);
  ASSERT_EQ(esc.wait_for(5s), std::future_status::ready) << "a lone Esc is a key after its wait";
  EXPECT_EQ(esc.get(), Keys{kEsc});

  auto lost = endless(Status::Lost);
  EXPECT_EQ(lost.wait_for(100ms), std::future_status::timeout);
  close(terminal_[1]);
  terminal_[1] = -1;
  ASSERT_EQ(lost.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(lost.get(), Keys{});
  close(wake[0]);
  close(wake[1]);
}

}  // namespace
