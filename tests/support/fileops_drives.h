// A scripted PC with real temporary drives for the file operation tests: drives C and D are
// fresh host folders (C:\ current), drive E is a second name for the folder C:\SAME, "LPT1"
// goes to a host file beside them, and a fault injector can make chosen host operations fail.
// Message boxes are answered by scripted keys; each answer first records the words the screen
// showed, so a test can check the question.
#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"

namespace testing_support {

// Fails host operations of one kind on paths under a prefix, after letting `pass` of them go.
class HostFaults : public platform::FaultInjector {
 public:
  struct Rule {
    platform::HostOp op;
    std::string pathPrefix;
    int hostErrno;
    int pass = 0;
  };
  std::vector<Rule> rules;
  std::optional<int> Fault(platform::HostOp op, const std::string& hostPath) override;
};

class FileopsDrives {
 public:
  FileopsDrives();
  ~FileopsDrives();
  FileopsDrives(const FileopsDrives&) = delete;
  FileopsDrives& operator=(const FileopsDrives&) = delete;

  platform::HeadlessConsole console;
  HostFaults faults;
  platform::Machine& pc() { return *pc_; }

  // Host paths under the temporary root: "c/DOCS/A.TXT" is C:\DOCS\A.TXT.
  std::filesystem::path Host(const std::string& relative) const { return root_ / relative; }
  void WriteFile(const std::string& relative, std::string_view bytes) const;  // folders made
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeFolder(const std::string& relative) const;
  void MakeReadOnly(const std::string& relative) const;
  void SetModified(const std::string& relative, std::time_t when) const;
  std::time_t Modified(const std::string& relative) const;
  // The names in a host folder, sorted.
  std::vector<std::string> Names(const std::string& relative) const;
  std::string Printed() const { return ReadFile("lpt1.prn"); }

  // Answers the next message box with a key, after noting what it showed.
  void Answer(const std::string& key);
  void AnswerYes() { Answer("Y"); }
  void AnswerNo() { Answer("N"); }
  void AnswerOk() { Answer("\r"); }
  // The words of the screen at each answer, in order: every run of blanks is one blank and
  // the frame's characters are left out.
  std::vector<std::string> boxes;

 private:
  std::filesystem::path previousDirectory_;
  std::filesystem::path root_;
  std::unique_ptr<platform::Machine> pc_;
};

}  // namespace testing_support
