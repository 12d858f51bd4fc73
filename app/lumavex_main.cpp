// lumavex: the command interpreter that runs the batch loop around the program.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/base/host_charset.h"
#include "platform/shell/batch_start.h"
#include "platform/terminal/terminal_pause.h"
#include "platform/terminal/terminal_reset.h"

namespace {

// The interpreter's terminal, reset and waited on through the terminal layer. Made at start,
// so that it holds the modes lumavex found.
class InterpreterTerminal : public platform::CommandTerminal {
 public:
  void Reset() override { reset_.Reset(); }
  bool TakesKeys() override { return platform::CanPause(); }
  std::string ReadKey() override { return platform::ReadKey(); }

 private:
  platform::TerminalReset reset_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = app::AnswerFlags(app::Executable::Interpreter, argc, argv)) return *answered;
  if (const std::optional<int> refused = app::RefuseSettings(app::Executable::Interpreter)) return *refused;
  const platform::HostCharset charset = platform::HostCharset::FromLocale();
  InterpreterTerminal terminal;
  return platform::RunLumavex(std::vector<std::string>(argv + 1, argv + argc), terminal, charset);
}
