// The scripted PC of the tests: a Machine over a HeadlessConsole, built from options, whose
// drives are fresh host folders under one temporary root (drive C's current, C:\ its current
// directory) and whose "LPT1" is a host file beside them. A fault injector makes chosen host
// operations fail; message boxes can be answered by scripted keys that note what the screen
// showed. The menu's module-wide mouse flag starts as at program start, and the host's
// current directory and the folders are put back and removed when the machine goes.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/headless/headless_console.h"
#include "platform/pc/machine.h"
#include "support/host_faults.h"
#include "support/scratch_folder.h"

namespace testing_support {

// What the machine has, set in a chain: MachineOptions().Mouse(false).Drives("D").
struct MachineOptions {
  bool mouse = true;  // a mouse driver (and a terminal that reports the mouse)
  bool sound = true;  // tones are recorded either way; the headless console never waits
  std::string moreDrives;  // letters of further drives, each a fresh folder of its own
  // Letters of further drives that name a folder of drive C ('E', "SAME": E: is C:\SAME).
  std::vector<std::pair<char, std::string>> secondNames;
  int codePage = 437;

  MachineOptions& Mouse(bool on) { mouse = on; return *this; }
  MachineOptions& Sound(bool on) { sound = on; return *this; }
  MachineOptions& Drives(std::string letters) { moreDrives = std::move(letters); return *this; }
  MachineOptions& CodePage(int number) { codePage = number; return *this; }
  MachineOptions& SecondName(char letter, std::string folder) {
    secondNames.emplace_back(letter, std::move(folder));
    return *this;
  }
};

class TestMachine {
 public:
  explicit TestMachine(MachineOptions options = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  platform::HeadlessConsole console;
  HostFaults faults;
  platform::Machine& pc() { return *pc_; }

  // Host paths of the drives: relative to drive C's folder ("DOCS/A.TXT" is C:\DOCS\A.TXT),
  // or to another drive's after its letter and a colon ("D:DOCS/A.TXT"); host names as they are.
  std::filesystem::path Host(std::string_view path) const;
  std::filesystem::path DriveFolder(char letter) const;
  void WriteFile(std::string_view path, std::string_view bytes = "x") const;  // folders made
  std::string ReadFile(std::string_view path) const;
  bool Exists(std::string_view path) const;
  void MakeFolder(std::string_view path) const;
  void MakeReadOnly(std::string_view path) const;
  void SetModified(std::string_view path, std::time_t when) const;
  std::time_t Modified(std::string_view path) const;
  std::vector<std::string> Names(std::string_view folder) const;  // sorted
  std::filesystem::path PrinterFile() const { return root_.path() / "lpt1.prn"; }  // where "LPT1" goes
  std::string Printed() const;

  // Mouse reports in 1-based text cells, with the left button.
  static platform::MouseReport Press(int row, int col, std::int64_t timeMs = 0);
  static platform::MouseReport Drag(int row, int col);
  static platform::MouseReport Release(int row, int col, std::int64_t timeMs = 0);
  static platform::MouseReport Move(int row, int col);  // no button held
  void PushPress(int row, int col, std::int64_t timeMs = 0) { console.PushMouse(Press(row, col, timeMs)); }
  void PushRelease(int row, int col, std::int64_t timeMs = 0) { console.PushMouse(Release(row, col, timeMs)); }
  void PushClick(int row, int col, std::int64_t timeMs = 0);  // press, then release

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
  ScratchFolder root_{"lumavex-test"};
  std::unique_ptr<platform::Machine> pc_;
};

}  // namespace testing_support
