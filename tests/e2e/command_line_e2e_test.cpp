// The command lines of both executables as a shell runs them: --help and --version answered on
// standard output (a pipe, so any escape sequence would show) with 0, a write that fails
// reported by the exit code, a wrong or missing batch file, and kctwrx09 ignoring every other
// argument list, --help among others included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vterm_terminal.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a binary of the build with its standard output and error in files and no terminal
// at all (standard input is /dev/null). `stdoutPath` replaces the output file when given.
Finished RunPlain(const fs::path& folder, const std::string& binary, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env, const std::string& stdoutPath = "") {
  const fs::path outFile = folder / "stdout";
  const fs::path errFile = folder / "stderr";
  std::vector<std::string> words = {binary};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(stdoutPath.empty() ? outFile.c_str() : stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal: nothing may be drawn
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(e2e::BinaryPath(binary).c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Finished done;
  done.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  done.out = testing_support::ReadFile(outFile);
  done.err = testing_support::ReadFile(errFile);
  return done;
}

class CommandLine : public ::testing::Test {
 protected:
  Finished Run(const std::string& binary, const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    return RunPlain(root_, binary, args,
                    {{"LUMAVEX_DRIVE_C", root_.string()}, {"LUMAVEX_STATE", (root_ / "state").string()}}, stdoutPath);
  }

  testing_support::ScratchFolder folder_{"lumavex-command-line-e2e"};
  const fs::path root_ = folder_.path();
};

TEST_F(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  for (const std::string binary : {"kctwrx09", "lumavex"}) {
    SCOPED_TRACE(binary);
    const Finished help = Run(binary, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Usage: " + binary)) << help.out;
    for (const char* named : {"LUMAVEX_DRIVE_A ... LUMAVEX_DRIVE_Z", "LUMAVEX_LPT1 ", "LUMAVEX_LPT1_TIMEOUT",
                              "LUMAVEX_MOUSE", "LUMAVEX_SOUND", "LUMAVEX_STATE", "C:\\TEXT.BAT"}) {
      EXPECT_NE(help.out.find(named), std::string::npos) << named << '\n' << help.out;
    }
    // Where drive C and the state lie as this environment sets them.
    EXPECT_NE(help.out.find("drive C:   " + root_.string() + "  "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("state:     " + (root_ / "state").string() + "\n"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "no terminal sequences";

    const Finished version = Run(binary, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex(binary + R"( \(LumaVex\) \d+\.\d+\.\d+\n)"))) << version.out;
    EXPECT_EQ(version.err, "");

    EXPECT_EQ(Run(binary, {"--help"}, "/dev/full").exitCode, 1) << "a usage that cannot be written is a failure";
    EXPECT_FALSE(fs::exists(root_ / "TEXT.BAT")) << "nothing made";
  }
}

TEST_F(CommandLine, LumavexBatchFileArguments) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{"NOSUCH.BAT"}, 1, "lumavex: NOSUCH.BAT: File not found\n"},
      {{"Q:\\A.BAT"}, 1, "lumavex: Q:\\A.BAT: Device unavailable\n"},
      {{"--help", "x"}, 2, "usage: lumavex [BATCHFILE]\n"},
      {{"--version", "--help"}, 2, "usage: lumavex [BATCHFILE]\n"},
      // An argument like an option names no file: the line points to the usage.
      {{"--Help"}, 1, "lumavex: --Help: File not found (lumavex --help shows the usage)\n"},
      {{"-h"}, 1, "lumavex: -h: File not found (lumavex --help shows the usage)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Finished run = Run("lumavex", c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// Any other argument list, a flag among others included, is ignored: the program starts.
TEST_F(CommandLine, KctwrxIgnoresOtherArguments) {
  testing_support::ScratchFolder folder("lumavex-args-e2e");
  folder.Write("NOTES.TXT", "x\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help", "x"}, {"--versions"}, {"-h"}}) {
    SCOPED_TRACE(args.front());
    e2e::TerminalOptions options;
    options.cwd = folder.path().string();
    options.env = {{"LUMAVEX_DRIVE_C", folder.path().string()}, {"LUMAVEX_SOUND", "0"}, {"LUMAVEX_MOUSE", "0"}};
    e2e::VTermTerminal term(e2e::BinaryPath("kctwrx09"), args, options);
    ASSERT_TRUE(term.WaitForText("NOTES.TXT")) << term.ScreenText();
    ASSERT_TRUE(term.WaitForQuiet());
    term.Press(e2e::Key::Esc);
    ASSERT_TRUE(term.WaitForExit()) << term.ScreenText();
    EXPECT_EQ(term.exitCode(), 0);
  }
}

}  // namespace
