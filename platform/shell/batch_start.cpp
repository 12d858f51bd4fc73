// lumavex's start-up steps. Failures before the batch file runs are host problems (no drive
// for the current directory, no way to make C:\TEXT.BAT): one line on stderr and exit 1.
#include "platform/shell/batch_start.h"

#include <sys/stat.h>

#include <cerrno>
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
}  // namespace

BatchStart PrepareTextBat(const Dos& dos, const DosSettings& settings) {
  BatchStart start;
  const std::string& folder = settings.driveFolders['C' - 'A'];
  if (folder.empty()) {
    start.problem = "drive C has no folder (LUMAVEX_DRIVE_C is empty)";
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
  // An empty one is what a writer killed before its first byte left in older versions: it
  // would end the loop before it began, so it is taken as missing. A file that appears
  // meanwhile is kept.
  struct stat st;
  const bool missing = ::stat(start.hostPath.c_str(), &st) != 0;
  if (missing || (S_ISREG(st.st_mode) && st.st_size == 0)) {
    const int written = WriteWholeFile(start.hostPath, kWholeFileName, kRestingTextBat, !missing);
    if (written != 0 && written != EEXIST) {
      start.problem = "cannot write " + std::string(kTextBat) + " (" + start.hostPath + "): " + std::strerror(written);
      start.hostPath.clear();
    }
  } else {
    RemoveLeftoverTemporaries(start.hostPath, kWholeFileName);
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
  }
  if (!start.problem.empty()) {
    std::cerr << "lumavex: " << start.problem << '\n';
    return 1;
  }

  BatchFileReader reader(start.hostPath);
  CodePageOutput shown(*std::cout.rdbuf(), settings.codePage, charset);
  std::ostream out(&shown);
  HostCommandRunner runner(dos, HostCommands::FromEnvironment(), out, terminal);
  CommandInterpreter interpreter(runner, out, std::cin);
  return interpreter.RunBatch(reader);
}

}  // namespace platform
