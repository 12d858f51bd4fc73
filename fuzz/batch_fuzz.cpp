// Fuzz target of the command interpreter: any bytes as a batch file are split into lines that
// cover the file from its start to its end or Ctrl-Z, and running them gives commands with a
// name and no line end, an exit code the interpreter knows, and no hang (a GOTO loop ends when
// the reader stops giving lines).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/shell/batch_reader.h"
#include "platform/shell/command_interpreter.h"

namespace {

using fuzz_support::Check;
using platform::BatchLine;

// The batch file from memory; it ends for good after a number of reads.
class StringReader : public platform::BatchReader {
 public:
  explicit StringReader(std::string_view text) : text_(text) {}
  BatchLine ReadLine(std::int64_t offset) override {
    if (++reads_ > 500) return {};
    Check(offset >= 0 && offset <= static_cast<std::int64_t>(text_.size()));
    return platform::BatchLineAt(text_.substr(static_cast<std::size_t>(offset)), offset);
  }

 private:
  std::string_view text_;
  int reads_ = 0;
};

// Answers each command from the next byte of its script: done, not found, interrupted or
// killed.
class ScriptedRunner : public platform::CommandRunner {
 public:
  explicit ScriptedRunner(std::string_view script) : script_(script) {}
  std::string CurrentDirectory() override { return "C:\\"; }
  Outcome Run(const std::string& name, const std::string& arguments) override {
    Check(!name.empty());
    Check((name + arguments).find_first_of(std::string_view("\n\x1a", 2)) == std::string::npos);
    const unsigned char pick = next_ < script_.size() ? static_cast<unsigned char>(script_[next_++]) : 0;
    constexpr Outcome kOutcomes[] = {Outcome::Done, Outcome::NotFound, Outcome::Interrupted, Outcome::Killed};
    return kOutcomes[pick % std::size(kOutcomes)];
  }

 private:
  std::string_view script_;
  std::size_t next_ = 0;
};

// The lines of the file, one after the other, cover it up to its end or its Ctrl-Z.
void CheckLines(std::string_view text) {
  std::int64_t offset = 0;
  for (;;) {
    const BatchLine line = platform::BatchLineAt(text.substr(static_cast<std::size_t>(offset)), offset);
    if (line.status == BatchLine::Status::End) break;
    Check(line.status == BatchLine::Status::Line);
    Check(line.next > offset && line.next <= static_cast<std::int64_t>(text.size()));
    Check(line.text.find_first_of(std::string_view("\n\x1a", 2)) == std::string::npos);
    Check(text.substr(static_cast<std::size_t>(offset), line.text.size()) == line.text);
    offset = line.next;
  }
  const std::size_t end = text.find('\x1a');
  Check(static_cast<std::size_t>(offset) == (end == std::string_view::npos ? text.size() : end));
}

// The answers come as lines from the input stream, as when lumavex's input is no terminal.
class NoTerminal : public platform::CommandTerminal {
 public:
  void Reset() override {}
  bool TakesKeys() override { return false; }
  std::string ReadKey() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The batch file, then after a NUL what the runner and the user answer.
  const std::size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  const std::string_view answers = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  CheckLines(text);
  StringReader reader(text);
  ScriptedRunner runner(answers);
  std::ostringstream out;
  std::istringstream in{std::string(answers)};
  NoTerminal terminal;
  platform::CommandInterpreter interpreter(runner, out, in, terminal);
  const int code = interpreter.RunBatch(reader);
  Check(code == platform::batch_exit::kNormal || code == platform::batch_exit::kAborted ||
        code == platform::batch_exit::kTerminated);
  return 0;
}
