// The two flags both executables answer before anything else happens: a lone --help prints
// the usage and a lone --version the version, each on standard output, and the process ends
// with 0. Any other command line is left to the executable (kctwrx09 ignores it).
#pragma once

#include <optional>

namespace app {

enum class Executable { Program, Interpreter };  // kctwrx09, lumavex

// The exit code when the command line was one of the flags and has been answered.
std::optional<int> AnswerFlags(Executable executable, int argc, char** argv);

// The exit code when a host setting cannot be used (LUMAVEX_CODEPAGE names no code page
// known), after one line on standard error; called before anything touches the terminal.
std::optional<int> RefuseSettings(Executable executable);

}  // namespace app
