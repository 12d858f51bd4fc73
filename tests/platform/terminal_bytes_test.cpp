// Writing to a terminal that takes its bytes slowly, is full or is gone, and the padding
// marks taken out of terminfo strings.
#include "platform/terminal/terminal_bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using platform::Written;
using platform::WriteAll;

// A pseudo-terminal whose program side is opened non-blocking and passes bytes unchanged.
struct NonBlockingPty {
  NonBlockingPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(slave, 0);
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  ~NonBlockingPty() {
    if (master >= 0) close(master);
    close(slave);
  }
  int master = -1;
  int slave = -1;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Far more than the terminal holds, read slowly on the other side: every byte arrives, in
// order, though the terminal refused more many times over.
TEST(TerminalBytes, ANonBlockingTerminalThatIsFullGetsEveryByteOnceItTakesMore) {
  NonBlockingPty pty;
  const std::string sent = Pattern(1 << 20);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    while (received.size() < sent.size()) {
      pollfd in{pty.master, POLLIN, 0};
      if (poll(&in, 1, 5000) <= 0) break;
      const ssize_t n = read(pty.master, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
      if (received.size() % (64 * 1024) < sizeof buffer) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  EXPECT_EQ(WriteAll(pty.slave, sent), Written::All);
  reader.join();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

TEST(TerminalBytes, ATerminalNobodyReadsEndsABoundedWriteAndAClosedOneIsGone) {
  NonBlockingPty pty;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteAll(pty.slave, Pattern(1 << 20), 200), Written::Failed);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(150));
  EXPECT_LT(took, std::chrono::seconds(3));

  close(pty.master);
  pty.master = -1;
  EXPECT_EQ(WriteAll(pty.slave, "after the hang-up"), Written::Gone);
  EXPECT_EQ(WriteAll(pty.slave, "", 0), Written::All);
}

TEST(TerminalBytes, PaddingMarksAreTakenOutOfTerminfoStrings) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},  // vt100's cup
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1bM$<5>", "\x1bM"},
      {"$<2>\x1b[m\x0f$<2.5*>", "\x1b[m\x0f"},
      {"a$<3/>b$<10*/>c$<1/*>d", "abcd"},
      {"\x1b[K", "\x1b[K"},
      // Not marks: kept as the terminal library keeps them.
      {"$<>", "$<>"},
      {"$<x>", "$<x>"},
      {"$<5", "$<5"},
      {"$5>", "$5>"},
      {"$<.5>", "$<.5>"},
      {"$<$<5>", "$<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    EXPECT_EQ(platform::WithoutPadding(c.in), c.out);
  }
}

}  // namespace
