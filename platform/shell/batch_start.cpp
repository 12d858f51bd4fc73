// lumavex's start-up steps. Failures before the batch file runs are host problems (no drive
// for the current directory, no way to make C:\TEXT.BAT, something else than a file there):
// one line on stderr and exit 1.
#include "platform/shell/batch_start.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/dos/dos_whole_file.h"
#include "platform/shell/batch_commands.h"
#include "platform/shell/batch_reader.h"
#include "platform/shell/code_page_output.h"
#include "platform/shell/command_interpreter.h"
#include "platform/base/errors.h"

namespace platform {

namespace {
constexpr const char* kTextBat = "C:\\TEXT.BAT";

// "" when the entry at `hostPath` (its lstat `entry`) is a regular file or a link to one;
// else the rest of a line that says what is there instead.
std::string WhatIsThere(const std::string& hostPath, const struct stat& entry) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) {
    if (!S_ISLNK(entry.st_mode)) return std::string(": ") + std::strerror(errno);
    char target[PATH_MAX];
    const ssize_t size = ::readlink(hostPath.c_str(), target, sizeof target - 1);
    const std::string to = size < 0 ? std::string("?") : std::string(target, static_cast<std::size_t>(size));
    return " is a link to " + to + ", which leads to no file";
  }
  if (S_ISREG(st.st_mode)) return "";
  const char* kind = S_ISFIFO(st.st_mode)  ? "a named pipe"
                     : S_ISDIR(st.st_mode) ? "a folder"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  return std::string(" is ") + kind + ", not a batch file";
}
}  // namespace

BatchStart PrepareTextBat(const Dos& dos, const DosSettings& settings) {
  BatchStart start;
  const std::string& folder = settings.driveFolders['C' - 'A'];
  if (folder.empty()) {
    start.problem = std::getenv("LUMAVEX_DRIVE_C") != nullptr
                        ? "drive C has no folder (LUMAVEX_DRIVE_C is empty)"
                        : "drive C has no folder: HOME is not set, nor LUMAVEX_DRIVE_C or an absolute XDG_DATA_HOME";
    return start;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    start.problem = "cannot make drive C's folder " + folder + ": " + error.message();
    return start;
  }
  try {
    start.hostPath = dos.HostPath(kTextBat);
  } catch (const RuntimeError& e) {
    start.problem = std::string(kTextBat) + ": " + std::string(ErrorText(e.number()));
    return start;
  }
  const std::string named = std::string(kTextBat) + " (" + start.hostPath + ")";
  struct stat entry;
  if (::lstat(start.hostPath.c_str(), &entry) != 0) {
    // A file that appears meanwhile is kept.
    const int written = WriteWholeFile(start.hostPath, kWholeFileName, kRestingTextBat, false);
    if (written != 0 && written != EEXIST) {
      start.problem = "cannot write " + named + ": " + std::strerror(written);
      start.hostPath.clear();
    }
    return start;
  }
  // A link is written through to the file it leads to, as the program's own write does; one
  // that leads nowhere is refused, since following it would make a file wherever it points.
  const std::string problem = WhatIsThere(start.hostPath, entry);
  if (!problem.empty()) {
    start.problem = named + problem;
    start.hostPath.clear();
    return start;
  }
  std::string target = start.hostPath;
  if (S_ISLNK(entry.st_mode)) {
    char real[PATH_MAX];
    if (::realpath(start.hostPath.c_str(), real) != nullptr) target = real;
  }
  // An empty one is what a writer killed before its first byte left in older versions: it
  // would end the loop before it began, so it is taken as missing.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && st.st_size == 0) {
    const int written = WriteWholeFile(target, kWholeFileName, kRestingTextBat, true);
    if (written != 0) {
      start.problem = "cannot write " + named + ": " + std::strerror(written);
      start.hostPath.clear();
    }
  } else {
    RemoveLeftoverTemporaries(target, kWholeFileName);
  }
  return start;
}

int RunLumavex(const std::vector<std::string>& args, CommandTerminal& terminal, const HostCharset& charset) {
  if (args.size() > 1) {
    std::cerr << "usage: lumavex [BATCHFILE]\n";
    return 2;
  }
  const DosSettings settings = DosSettings::FromEnvironment();
  Dos dos(settings);
  BatchStart start;
  if (!dos.AdoptHostCurrentDirectory()) {
    std::error_code error;
    start.problem = "the current directory " + std::filesystem::current_path(error).string() +
                    " lies on no drive (LUMAVEX_DRIVE_A ... LUMAVEX_DRIVE_Z map them)";
  } else if (args.empty()) {
    start = PrepareTextBat(dos, settings);
  } else {
    try {
      start.hostPath = dos.HostPath(args.front());
      std::error_code error;
      if (!std::filesystem::is_regular_file(start.hostPath, error)) start.problem = args.front() + ": File not found";
    } catch (const RuntimeError& e) {
      start.problem = args.front() + ": " + std::string(ErrorText(e.number()));
    }
    // Most likely an option meant for lumavex rather than a batch file's name.
    if (!start.problem.empty() && args.front().starts_with('-')) start.problem += " (lumavex --help shows the usage)";
  }
  if (!start.problem.empty()) {
    std::cerr << "lumavex: " << start.problem << '\n';
    return 1;
  }

  BatchFileReader reader(start.hostPath);
  CodePageOutput shown(*std::cout.rdbuf(), settings.codePage, charset);
  std::ostream out(&shown);
  HostCommandRunner runner(dos, HostCommands::FromEnvironment(), out, terminal);
  CommandInterpreter interpreter(runner, out, std::cin, terminal);
  return interpreter.RunBatch(reader);
}

}  // namespace platform
