// The batch loop and the internal commands, with DOS's parsing: blanks and the separators
// , ; = before a command word (or an @, or a label's colon) are skipped, a command word ends at
// a blank or one of , ; =, ECHO drops the one separator after it, and a label is the word
// after a leading colon of which only the first 8 characters count.
#include "platform/shell/command_interpreter.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string_view>

#include "platform/base/text.h"

namespace platform {

namespace {
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kWordEnds = " \t,;=";
constexpr std::size_t kLabelLength = 8;
constexpr char kCtrlC = '\x03';

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The first word of a label line (":zacni") or of GOTO's argument ("zacni", ":zacni"),
// cut to the characters DOS compares, upper-cased.
std::string LabelKey(std::string_view text) {
  text = Trim(text, kWordEnds);
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);
  const std::string_view word = text.substr(0, text.find_first_of(kWordEnds));
  return Upper(word.substr(0, kLabelLength));
}

// The line from its first character that is neither a blank nor a separator.
std::string_view SkipSeparators(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kWordEnds);
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// A label line: a colon as its first character after blanks and separators.
bool IsLabelLine(std::string_view line) {
  line = SkipSeparators(line);
  return !line.empty() && line.front() == ':';
}
}  // namespace

int CommandInterpreter::RunBatch(BatchReader& reader) {
  echo_ = true;
  offset_ = 0;
  exitCode_ = batch_exit::kNormal;
  for (;;) {
    const BatchLine line = reader.ReadLine(offset_);
    if (line.status == BatchLine::Status::End) break;
    if (line.status == BatchLine::Status::Missing) {
      out_ << "Batch file missing\n";
      exitCode_ = batch_exit::kAborted;
      break;
    }
    // The offset moves on before the line runs: a program the line starts may rewrite the
    // file, and the next line is read from here in whatever the file then holds.
    offset_ = line.next;
    if (Execute(reader, line.text) == Step::Stop) break;
  }
  out_.flush();
  return exitCode_;
}

CommandInterpreter::Step CommandInterpreter::Execute(BatchReader& reader, const std::string& line) {
  if (IsLabelLine(line)) return Step::Next;
  std::string_view command = Trim(SkipSeparators(line), kBlanks);
  bool hidden = false;
  while (!command.empty() && command.front() == '@') {
    hidden = true;
    command = Trim(SkipSeparators(command.substr(1)), kBlanks);
  }
  if (command.empty()) return Step::Next;
  if (echo_ && !hidden) out_ << '\n' << runner_.CurrentDirectory() << '>' << command << '\n';

  const std::size_t wordEnd = std::min(command.find_first_of(kWordEnds), command.size());
  const std::string word = Upper(command.substr(0, wordEnd));
  const std::string_view rest = command.substr(wordEnd);

  // "ECHO." prints the text after the dot, an empty line when there is none.
  if (word.starts_with("ECHO.")) {
    Echo(std::string(command.substr(5)), true);
    return Step::Next;
  }
  if (word == "ECHO") {
    Echo(std::string(rest), false);
    return Step::Next;
  }
  if (word == "REM") return Step::Next;
  if (word == "GOTO") return Goto(reader, std::string(rest));

  out_.flush();  // what was printed so far comes before the command's own output
  const std::string name(command.substr(0, wordEnd));
  switch (runner_.Run(name, std::string(Trim(rest, kWordEnds)))) {
    case CommandRunner::Outcome::Done:
      exitCode_ = runner_.LastStatus();
      return Step::Next;
    case CommandRunner::Outcome::NotFound:
      out_ << "Bad command or file name\n";
      return Step::Next;
    case CommandRunner::Outcome::Killed:
      // A program killed in the middle of its work may have left the batch file in any
      // state (the lines an earlier run wrote into it are still there), so none of it runs.
      exitCode_ = runner_.LastStatus();
      return Step::Stop;
    case CommandRunner::Outcome::Interrupted:
      exitCode_ = runner_.LastStatus();
      if (!TerminateAsked()) return Step::Next;
      exitCode_ = batch_exit::kTerminated;
      return Step::Stop;
  }
  return Step::Next;
}

void CommandInterpreter::Echo(const std::string& arguments, bool dotForm) {
  if (dotForm) {
    out_ << arguments << '\n';
    return;
  }
  if (Trim(arguments, kBlanks).empty()) {
    out_ << (echo_ ? "ECHO is on\n" : "ECHO is off\n");
    return;
  }
  // The separator after ECHO is not part of the text; further blanks are.
  const std::string text = arguments.substr(1);
  const std::string keyword = Upper(Trim(text, kBlanks));
  if (keyword == "ON") {
    echo_ = true;
  } else if (keyword == "OFF") {
    echo_ = false;
  } else {
    out_ << text << '\n';
  }
}

// GOTO reads the batch file again from its top; the first label that matches wins.
CommandInterpreter::Step CommandInterpreter::Goto(BatchReader& reader, const std::string& arguments) {
  const std::string target = LabelKey(arguments);
  std::int64_t offset = 0;
  for (;;) {
    const BatchLine line = reader.ReadLine(offset);
    if (line.status == BatchLine::Status::Missing) {
      out_ << "Batch file missing\n";
      exitCode_ = batch_exit::kAborted;
      return Step::Stop;
    }
    if (line.status == BatchLine::Status::End) break;
    offset = line.next;
    if (!target.empty() && IsLabelLine(line.text) && LabelKey(line.text) == target) {
      offset_ = offset;
      return Step::Next;
    }
  }
  out_ << "Label not found\n";
  exitCode_ = batch_exit::kAborted;
  return Step::Stop;
}

// After a command was ended by Ctrl+C, DOS asks before it gives up the rest of the batch.
bool CommandInterpreter::TerminateAsked() {
  return terminal_.TakesKeys() ? TerminateKeyed() : TerminateTyped();
}

// At a terminal, as DOS: one key answers at once and is echoed, Ctrl+C is a yes, any other
// key is ignored. Whatever came in the same read is dropped, so that an Enter typed after
// the answer never reaches the program started next.
bool CommandInterpreter::TerminateKeyed() {
  out_ << "Terminate batch job (Y/N)? " << std::flush;
  for (;;) {
    const std::string key = terminal_.ReadKey();
    if (key.empty()) {
      out_ << '\n';
      return true;
    }
    switch (key.front()) {
      case 'Y': case 'y': case 'N': case 'n':
        out_ << key.front() << '\n';
        return key.front() == 'Y' || key.front() == 'y';
      case kCtrlC:
        out_ << "^C\n";
        return true;
      default:
        break;
    }
  }
}

// From a file or a pipe, a line at a time; one with no answer in it is asked again.
bool CommandInterpreter::TerminateTyped() {
  for (;;) {
    out_ << "Terminate batch job (Y/N)? " << std::flush;
    std::string answer;
    if (!std::getline(in_, answer)) {
      out_ << '\n';
      return true;
    }
    const std::string_view reply = Trim(answer, kBlanks);
    if (reply.empty()) continue;
    if (reply.front() == 'Y' || reply.front() == 'y') return true;
    if (reply.front() == 'N' || reply.front() == 'n') return false;
  }
}

}  // namespace platform
