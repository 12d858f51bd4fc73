// The batch loop: batch texts in, the external commands run and the lines printed out; then
// the real file reader with a batch file that a "program" rewrites or deletes between lines.
#include "platform/shell/command_interpreter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/batch_reader.h"
#include "support/scratch_folder.h"

using platform::BatchFileReader;
using platform::BatchLine;
using platform::BatchReader;
using platform::CommandInterpreter;
using platform::CommandRunner;
using testing_support::ScratchFolder;

namespace {

// The batch file as a string the test may change or take away between lines.
class StringBatchReader : public BatchReader {
 public:
  explicit StringBatchReader(std::string batch) : text(std::move(batch)) {}
  // The rest of the text is cut off at the offset, but the offset itself is passed along too, so
  // that the line's next position counts from the start of the file and not from the cut.
  BatchLine ReadLine(std::int64_t offset) override {
    if (!text) return BatchLine{BatchLine::Status::Missing, {}, 0};
    // At or past the end a default BatchLine is returned, which ends the batch normally; Missing
    // above is an error instead.
    if (offset >= static_cast<std::int64_t>(text->size())) return BatchLine{};
    return platform::BatchLineAt(std::string_view(*text).substr(static_cast<std::size_t>(offset)), offset);
  }
  // No value stands for a deleted file, which is different from an empty one.
  std::optional<std::string> text;
};

// Knows kctwrx09 and edit in any case; records "name|arguments" and runs the test's action.
class RecordingRunner : public CommandRunner {
 public:
  std::string CurrentDirectory() override { return "C:\\DOCS"; }
  Outcome Run(const std::string& name, const std::string& arguments) override {
    ran.push_back(name + "|" + arguments);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != "KCTWRX09" && upper != "EDIT") return Outcome::NotFound;
    if (action) return action(ran.size());
    return Outcome::Done;
  }
  int LastStatus() const override { return status; }
  std::vector<std::string> ran;
  std::function<Outcome(std::size_t run)> action;  // the run's number, from 1
  int status = 0;
};

// A terminal whose reads bring the test's keys, one read each, then nothing (it went away);
// or, without keys, none at all: the answers are lines of the input stream.
class KeyedTerminal : public platform::CommandTerminal {
 public:
  explicit KeyedTerminal(std::optional<std::vector<std::string>> keys = std::nullopt) : keys_(std::move(keys)) {}
  void Reset() override {}
  bool TakesKeys() override { return keys_.has_value(); }
  std::string ReadKey() override {
    if (!keys_ || read_ == keys_->size()) return {};
    return (*keys_)[read_++];
  }
  std::size_t read() const { return read_; }

 private:
  std::optional<std::vector<std::string>> keys_;
  std::size_t read_ = 0;
};

struct BatchRun {
  int exitCode;
  std::string printed;
};

BatchRun RunText(BatchReader& reader, RecordingRunner& runner, const std::string& typed = "") {
  std::ostringstream out;
  std::istringstream in(typed);
  KeyedTerminal terminal;
  CommandInterpreter interpreter(runner, out, in, terminal);
  const int code = interpreter.RunBatch(reader);
  return {code, out.str()};
}

// A batch text with the commands it should run, as "name|arguments", and the exact output; the
// exit code is 0 unless a case says otherwise.
struct BatchCase {
  const char* name;
  std::string batch;
  std::vector<std::string> ran;
  std::string printed;
  int exitCode = 0;
};

TEST(CommandInterpreter, BatchTexts) {
  // With echo on, a command prints an empty line, then the prompt with the runner's directory,
  // then the line itself. ECHO drops one separator, so three blanks before "two" leave two. Of the
  // labels only 8 characters count: abcdefghXYZ and abcdefgh1 are both abcdefgh, and the first in
  // the file is taken, giving "one". The Ctrl-Z case splits its literal because the d of dir is a
  // hex digit and would otherwise become part of the escape.
  const BatchCase cases[] = {
      {"the resting form runs the program once, silently", "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n", {"kctwrx09|"}, ""},
      {"echo on shows a blank line and the prompt before each command; labels and blank lines not",
       "kctwrx09\r\n:here\r\n\r\n   \r\nREM a note\r\n",
       {"kctwrx09|"},
       "\nC:\\DOCS>kctwrx09\n\nC:\\DOCS>REM a note\n"},
      {"@ hides one line's echo", "@kctwrx09\r\n@ @REM x\r\necho hi\r\n", {"kctwrx09|"}, "\nC:\\DOCS>echo hi\nhi\n"},
      {"ECHO OFF is itself echoed, then hides the lines after it; ECHO ON is then silent",
       "ECHO OFF\r\nkctwrx09\r\nECHO ON\r\nrem shown\r\n",
       {"kctwrx09|"},
       "\nC:\\DOCS>ECHO OFF\n\nC:\\DOCS>rem shown\n"},
      {"ECHO's forms: text (one separator dropped), ECHO. and ECHO.text, the state",
       "@echo off\r\necho hello  world\r\necho   two\r\necho.\r\necho.dot\r\necho\r\necho on\r\n@echo\r\n",
       {},
       "hello  world\n  two\n\ndot\nECHO is off\nECHO is on\n"},
      {"GOTO forward skips lines", "@echo off\r\ngoto skip\r\ndir\r\n:skip\r\nkctwrx09\r\n", {"kctwrx09|"}, ""},
      {"GOTO backward and forward again",
       "@echo off\r\ngoto second\r\n:first\r\necho first\r\ngoto end\r\n:second\r\necho second\r\ngoto first\r\n:end\r\n",
       {},
       "second\nfirst\n"},
      {"GOTO :label and a label with text after it", "@echo off\r\ngoto :done\r\necho no\r\n:done  the end\r\necho yes\r\n",
       {}, "yes\n"},
      {"a missing label ends the batch", "@echo off\r\ngoto nowhere\r\necho after\r\n", {}, "Label not found\n", 1},
      {"GOTO without a label finds none", "@echo off\r\n:\r\ngoto\r\necho after\r\n", {}, "Label not found\n", 1},
      {"an unknown command is reported and the batch goes on", "@echo off\r\ndir /w\r\nkctwrx09\r\n",
       {"dir|/w", "kctwrx09|"}, "Bad command or file name\n"},
      {"command names, ECHO OFF and labels in any case",
       "@Echo Off\r\n:ZaCnI\r\nKCTWRX09 some  args \r\nEdit c:\\a.txt\r\nGoTo END\r\necho no\r\n:end\r\n",
       {"KCTWRX09|some  args", "Edit|c:\\a.txt"},
       ""},
      // Deliberate DOS quirk: only 8 characters of a label count, so these two are one label
      // and the first one wins.
      {"labels compare 8 characters; the first match wins",
       "@echo off\r\ngoto abcdefghXYZ\r\n:abcdefgh1\r\necho one\r\ngoto done\r\n:abcdefghXYZ\r\necho two\r\n:done\r\n",
       {},
       "one\n"},
      {"LF line ends and a last line without one", "@echo off\nkctwrx09\nedit x.txt", {"kctwrx09|", "edit|x.txt"}, ""},
      {"Ctrl-Z ends the file", "@echo off\r\nkctwrx09\r\n\x1a" "dir\r\n", {"kctwrx09|"}, ""},
      {"blanks and , ; = before a command word are skipped, and before @ and after it",
       ";echo hi\r\n ,=; kctwrx09 x\r\n=@echo off\r\n@;,edit a\r\n\t;@ =dir\r\n",
       {"kctwrx09|x", "edit|a", "dir|"},
       "\nC:\\DOCS>echo hi\nhi\n\nC:\\DOCS>kctwrx09 x\nBad command or file name\n"},
      {"a label after separators is a label, and GOTO finds it",
       "@echo off\r\ngoto there\r\n;:skip\r\n ;=:there\r\necho found\r\n", {}, "found\n"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new reader and runner for each case, so that no recorded commands are carried over.
    StringBatchReader reader(c.batch);
    RecordingRunner runner;
    const BatchRun run = RunText(reader, runner);
    EXPECT_EQ(run.printed, c.printed);
    EXPECT_EQ(runner.ran, c.ran);
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

TEST(CommandInterpreter, InterruptedCommandAsksWhetherToTerminate) {
  struct AnswerCase {
    const char* name;
    std::string typed;
    std::vector<std::string> ran;
    int exitCode;
  };
  // In the first case "maybe" and the empty line are both unclear, so the question comes three
  // times before n is taken. The end of the input counts as yes; otherwise the interpreter would
  // ask forever.
  const AnswerCase cases[] = {
      {"N goes on with the next line, after asking again for an unclear answer", "maybe\n\nn\n",
       {"kctwrx09|", "edit|a"}, 0},
      {"Y ends the batch", "Y\n", {"kctwrx09|"}, platform::batch_exit::kTerminated},
      {"no answer at all ends it", "", {"kctwrx09|"}, platform::batch_exit::kTerminated},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    StringBatchReader reader("@echo off\r\nkctwrx09\r\nedit a\r\n");
    RecordingRunner runner;
    // Only the first command is interrupted, so the question concerns kctwrx09 and edit shows
    // whether the batch went on.
    runner.action = [](std::size_t n) { return n == 1 ? CommandRunner::Outcome::Interrupted : CommandRunner::Outcome::Done; };
    const BatchRun run = RunText(reader, runner, c.typed);
    EXPECT_EQ(runner.ran, c.ran);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the beginning is compared, because an unclear answer makes the question appear again.
    EXPECT_TRUE(run.printed.starts_with("Terminate batch job (Y/N)? ")) << run.printed;
  }
}

// At a terminal the question takes one key, as DOS's does: Y or N in either case answers and
// is echoed, Ctrl+C is a yes, other keys (an arrow's sequence, a letter, an Enter) wait on; a
// read that answers is taken whole, and the lines are never read.
TEST(CommandInterpreter, AtATerminalOneKeyAnswersTheQuestion) {
  struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> ran;
    int exitCode;
    std::string echoed;  // after the question
  };
  const std::vector<KeyCase> cases = {
      {"n goes on", {"n"}, {"kctwrx09|", "edit|a"}, 0, "n\n"},
      {"N with an Enter in the same read", {"N\r"}, {"kctwrx09|", "edit|a"}, 0, "N\n"},
      {"y ends the batch", {"y"}, {"kctwrx09|"}, platform::batch_exit::kTerminated, "y\n"},
      {"Y", {"Y"}, {"kctwrx09|"}, platform::batch_exit::kTerminated, "Y\n"},
      {"Ctrl+C is a yes", {"\x03"}, {"kctwrx09|"}, platform::batch_exit::kTerminated, "^C\n"},
      {"other keys are ignored", {"x", "\x1b[A", "\r", " y", "n"}, {"kctwrx09|", "edit|a"}, 0, "n\n"},
      {"the terminal gone is a yes", {"q"}, {"kctwrx09|"}, platform::batch_exit::kTerminated, "\n"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    StringBatchReader reader("@echo off\r\nkctwrx09\r\nedit a\r\n");
    RecordingRunner runner;
    runner.action = [](std::size_t n) { return n == 1 ? CommandRunner::Outcome::Interrupted : CommandRunner::Outcome::Done; };
    std::ostringstream out;
    std::istringstream lines("n\n");  // never read at a terminal
    KeyedTerminal terminal(c.keys);
    CommandInterpreter interpreter(runner, out, lines, terminal);
    EXPECT_EQ(interpreter.RunBatch(reader), c.exitCode);
    EXPECT_EQ(runner.ran, c.ran);
    EXPECT_EQ(out.str(), "Terminate batch job (Y/N)? " + c.echoed);
    EXPECT_EQ(terminal.read(), c.keys.size()) << "every key read, none after the answer";
  }
}

// A command killed by a signal other than Ctrl+C's ends the batch file at once, with no
// question and nothing after it run: the lines a killed program left in it are stale.
TEST(CommandInterpreter, KilledCommandEndsTheBatchWithItsStatus) {
  StringBatchReader reader("@echo off\r\n:zacni\r\nkctwrx09\r\nedit C:\\A.TXT\r\ngoto zacni\r\n");
  RecordingRunner runner;
  runner.status = 128 + 9;
  runner.action = [](std::size_t) { return CommandRunner::Outcome::Killed; };
  const BatchRun run = RunText(reader, runner, "n\n");
  EXPECT_EQ(runner.ran, std::vector<std::string>{"kctwrx09|"});
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(run.exitCode, 128 + 9);
}

TEST(CommandInterpreter, BatchFileThatVanishesEndsTheBatch) {
  StringBatchReader reader("@echo off\r\nkctwrx09\r\necho after\r\n");
  RecordingRunner runner;
  // The file disappears while the command runs, so the interpreter notices it when it asks for the
  // next line: echo after is not reached, and the end is an abort, not a normal finish.
  runner.action = [&reader](std::size_t) {
    reader.text.reset();
    return CommandRunner::Outcome::Done;
  };
  const BatchRun run = RunText(reader, runner);
  EXPECT_EQ(run.printed, "Batch file missing\n");
  EXPECT_EQ(run.exitCode, platform::batch_exit::kAborted);
}

// --- the real file reader ---

const std::string kResting = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n";
// The edit form only adds lines after the resting form, so the first 29 bytes are the same in
// both. An interpreter that has finished the kctwrx09 line can therefore go on at its old offset
// after either form has been written.
const std::string kEditForm = kResting + "edit C:\\WORK\\NOTES.TXT\r\ngoto zacni\r\n";

TEST(BatchFileReader, SplitsLinesAtTheirOffsets) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("A.BAT", "one\r\ntwo\nthree\r\n\r\nlast\r");
  BatchFileReader reader(folder.Host("A.BAT"));
  std::vector<std::string> texts;
  std::vector<std::int64_t> offsets;
  std::int64_t offset = 0;
  for (BatchLine line = reader.ReadLine(0); line.status == BatchLine::Status::Line; line = reader.ReadLine(offset)) {
    texts.push_back(line.text);
    offset = line.next;
    offsets.push_back(offset);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "", "last"}));
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{5, 9, 16, 18, 23}));
  EXPECT_EQ(reader.ReadLine(1000).status, BatchLine::Status::End);
  EXPECT_EQ(BatchFileReader(folder.Host("NONE.BAT")).ReadLine(0).status, BatchLine::Status::Missing);
  EXPECT_EQ(BatchFileReader(folder.path().string()).ReadLine(0).status, BatchLine::Status::Missing);
  // A FIFO with no writer would block its open for ever: it is no batch file.
  ASSERT_EQ(::mkfifo(folder.Host("PIPE.BAT").c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        ::alarm(5);
        std::_Exit(BatchFileReader(folder.Host("PIPE.BAT")).ReadLine(0).status == BatchLine::Status::Missing ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");

  // A line longer than one read of the file.
  const std::string longLine(2000, 'x');
  folder.Write("LONG.BAT", longLine + "\r\nnext\r\n");
  const BatchLine first = BatchFileReader(folder.Host("LONG.BAT")).ReadLine(0);
  EXPECT_EQ(first.text, longLine);
  EXPECT_EQ(first.next, 2002);
}

// The hand-off: the resting form starts the program; the program rewrites the file to its
// edit form and ends; the interpreter goes on at byte 29 with the editor and the GOTO, starts
// the program again, which leaves the resting form, and the batch ends.
TEST(BatchFileReader, ProgramThatRewritesTheBatchFileSteersTheLoop) {
  ScratchFolder folder{"lumavex-batch"};
  folder.Write("TEXT.BAT", kResting);
  BatchFileReader reader(folder.Host("TEXT.BAT"));
  EXPECT_EQ(reader.ReadLine(19).next, 29);

  RecordingRunner runner;
  runner.action = [&folder](std::size_t n) {
    if (n == 1) folder.Write("TEXT.BAT", kEditForm);
    if (n == 3) folder.Write("TEXT.BAT", kResting);
    return CommandRunner::Outcome::Done;
  };
  const BatchRun run = RunText(reader, runner);
  EXPECT_EQ(runner.ran, (std::vector<std::string>{"kctwrx09|", "edit|C:\\WORK\\NOTES.TXT", "kctwrx09|"}));
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(run.exitCode, 0);
}

TEST(BatchFileReader, MissingOrDeletedBatchFile) {
  ScratchFolder folder{"lumavex-batch"};
  {
    BatchFileReader reader(folder.Host("TEXT.BAT"));
    RecordingRunner runner;
    const BatchRun run = RunText(reader, runner);
    EXPECT_EQ(run.printed, "Batch file missing\n");
    EXPECT_EQ(run.exitCode, platform::batch_exit::kAborted);
    EXPECT_TRUE(runner.ran.empty());
  }
  {
    folder.Write("TEXT.BAT", kEditForm);
    BatchFileReader reader(folder.Host("TEXT.BAT"));
    RecordingRunner runner;
    runner.action = [&folder](std::size_t) {
      std::filesystem::remove(folder.Host("TEXT.BAT"));
      return CommandRunner::Outcome::Done;
    };
    const BatchRun run = RunText(reader, runner);
    EXPECT_EQ(runner.ran, (std::vector<std::string>{"kctwrx09|"}));
    EXPECT_EQ(run.printed, "Batch file missing\n");
    EXPECT_EQ(run.exitCode, platform::batch_exit::kAborted);
  }
}

}  // namespace
