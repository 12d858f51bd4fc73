// lumavex's start: with no argument it makes drive C's folder and "C:\TEXT.BAT" (in its
// resting form) when they are missing and runs that batch file; with one argument it runs the
// batch file that DOS path names. The host's current directory is DOS's current directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/host_charset.h"
#include "platform/dos/dos.h"
#include "platform/shell/command_terminal.h"

namespace platform {

// The resting form of "C:\TEXT.BAT": the loop that starts the program once, 29 bytes.
inline constexpr std::string_view kRestingTextBat = "@ECHO OFF\r\n:zacni\r\nkctwrx09\r\n";

struct BatchStart {
  std::string hostPath;  // the batch file to run
  std::string problem;   // else one line saying why there is none
};

// Drive C's folder (parents too) and "C:\TEXT.BAT" in its resting form, each made when it
// is missing (or empty); an existing batch file is left as it is. A link there is written
// through to its file; one that leads nowhere, or anything else than a file, is a problem.
BatchStart PrepareTextBat(const Dos& dos, const DosSettings& settings);

// The whole of lumavex; `args` are the arguments after the program's name, `terminal` the
// reset after a command that died, `charset` the one its output is shown in. Returns the exit
// code: at the batch file's end, the status of its last command.
int RunLumavex(const std::vector<std::string>& args, CommandTerminal& terminal,
               const HostCharset& charset = HostCharset());

}  // namespace platform
