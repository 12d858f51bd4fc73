// The usage texts. They name the settings of the platform and where drive C and the state
// folder lie as the environment now sets them, so a user sees the folders really used.
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace app {

namespace {

// Answers a lone flag and refuses an unusable code page on behalf of both executables, before
// either does its real work. Both entry points return an optional exit code: an empty one tells
// main to go on, a value tells it to end with that code. Nothing is kept between calls, as the
// help and the refusal each read the environment anew. Both mains ask for the flags first, so
// --help still works while the code page setting is one that would be refused.
constexpr std::string_view kProgramUsage =
    "Usage: kctwrx09\n"
    "       kctwrx09 --help | --version\n"
    "\n"
    "LumaVex, a text-mode file viewer from the DOS era, on an 80x25 colour screen in the\n"
    "terminal. It lists the files of the current directory; Enter shows one in a paging\n"
    "viewer, whose F1 menu prints, edits, deletes, copies, moves or renames it. Esc leaves.\n"
    "It is normally started by lumavex, through the batch file C:\\TEXT.BAT. Other arguments\n"
    "are ignored. See kctwrx09(1) and lumavex(1).\n"
    "Sample files to try, where installed: " LUMAVEX_EXAMPLES "\n";

constexpr std::string_view kInterpreterUsage =
    "Usage: lumavex [BATCHFILE]\n"
    "       lumavex --help | --version\n"
    "\n"
    "Starts LumaVex, a text-mode file viewer from the DOS era, in the current directory:\n"
    "runs the batch file C:\\TEXT.BAT (written in its resting form when it is missing), whose\n"
    "line kctwrx09 starts the viewer and whose edit line, after the viewer's Edit, runs the\n"
    "host editor ($VISUAL, $EDITOR, nano, vi). BATCHFILE, a DOS path, runs another batch file.\n"
    "See lumavex(1) and kctwrx09(1).\n"
    "Sample files to try, where installed: " LUMAVEX_EXAMPLES "\n";

// Follows either usage text, hence the blank line at its start. The ${...} forms are printed
// literally; PrintUsage adds the resolved folders below. The code pages are listed by hand, while
// RefuseSettings takes its list from CodePage::KnownText, so a change to the known pages must be
// made here too.
constexpr std::string_view kSettings =
    "\n"
    "Settings (environment):\n"
    "  LUMAVEX_DRIVE_A ... LUMAVEX_DRIVE_Z\n"
    "                        host folder a drive letter maps to; empty: no such drive\n"
    "                        (C: ${XDG_DATA_HOME:-$HOME/.local/share}/lumavex/drive_c, Z: /)\n"
    "  LUMAVEX_LPT1          where the printer LPT1 goes: a file (appended to) or |command\n"
    "                        (default: lpt1.prn in drive C's folder)\n"
    "  LUMAVEX_LPT1_TIMEOUT  seconds (fractions allowed) the printer may take no byte (default 30)\n"
    "  LUMAVEX_MOUSE         0: no mouse\n"
    "  LUMAVEX_SOUND         0: silent tones\n"
    "  LUMAVEX_STATE         the state folder, which keeps the short names\n"
    "                        (default ${XDG_STATE_HOME:-$HOME/.local/state}/lumavex)\n"
    "  LUMAVEX_CODEPAGE      the DOS code page of the screen, the keys and the names of\n"
    "                        files: 437 (default), 737, 775, 850, 852, 855, 857, 858,\n"
    "                        860, 861, 863, 865, 866, 869\n";

// The write's result is dropped here because a failure stays in stdout's error flag, which
// AnswerFlags checks at the end.
void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void PrintUsage(Executable executable) {
  const platform::DosSettings dos = platform::DosSettings::FromEnvironment();
  // Folders are indexed by letter from A = 0, so C is entry 2.
  const std::string& driveC = dos.driveFolders['C' - 'A'];
  Print(executable == Executable::Program ? kProgramUsage : kInterpreterUsage);
  Print(kSettings);
  Print("\nWith the settings as they are:\n  drive C:   " + (driveC.empty() ? std::string("(none)") : driveC) +
        "  (C:\\TEXT.BAT lies here)\n  state:     " +
        (dos.stateFolder.empty() ? std::string("(none)") : dos.stateFolder) + "\n  code page: " +
        (dos.unknownCodePage ? "none known: " + *dos.unknownCodePage : std::to_string(dos.codePage.number())) +
        '\n');
}

const char* NameOf(Executable executable) { return executable == Executable::Program ? "kctwrx09" : "lumavex"; }

}  // namespace

std::optional<int> AnswerFlags(Executable executable, int argc, char** argv) {
  // argc counts the program name, so 2 means exactly one argument; "--help x" gives 3 and is not
  // answered.
  if (argc != 2) return std::nullopt;
  const std::string_view flag = argv[1];
  const char* name = NameOf(executable);
  if (flag == "--help") {
    PrintUsage(executable);
  } else if (flag == "--version") {
    Print(std::string(name) + " (LumaVex) " LUMAVEX_VERSION "\n");
  } else {
    return std::nullopt;
  }
  // Buffered text may fail only when flushed, and an earlier failed write may show only in ferror,
  // so both must be clean for exit code 0.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

std::optional<int> RefuseSettings(Executable executable) {
  const platform::DosSettings dos = platform::DosSettings::FromEnvironment();
  if (!dos.unknownCodePage) return std::nullopt;
  const std::string line = std::string(NameOf(executable)) + ": LUMAVEX_CODEPAGE=\"" + *dos.unknownCodePage +
                           "\" is no code page known here; known: " + platform::CodePage::KnownText() + '\n';
  // stderr is unbuffered, so no flush is needed.
  std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

}  // namespace app
