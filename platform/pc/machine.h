// The emulated PC as the program sees it: the text screen, DOS, the mouse driver, the
// forms run time, the keyboard and the speaker, over one Console. The program modules get
// a Machine& and reach every platform service through it; nothing here is global.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/console.h"
#include "platform/dos/dos.h"
#include "platform/pc/forms.h"
#include "platform/pc/mouse_driver.h"
#include "platform/base/registers.h"
#include "platform/base/screen.h"

namespace platform {

// The host settings of the platform (the program itself reads none).
struct MachineSettings {
  DosSettings dos;
  bool mouse = true;  // LUMAVEX_MOUSE=0 turns the driver off
  bool sound = true;  // LUMAVEX_SOUND=0 makes tones silent and instant
  static MachineSettings FromEnvironment();
};

class Machine {
 public:
  Machine(Console& console, MachineSettings settings);
  // Over a DOS layer already started (settings.dos is not read then).
  Machine(Console& console, Dos started, const MachineSettings& settings);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen screen;
  Dos dos;
  MouseDriver mouse;
  Forms forms;

  // Read a key without waiting: an empty text when none is there, else one key text. The
  // program polls in busy loops, so a poll that finds nothing sleeps until input comes when
  // the poll before it found nothing either: then nothing the program could see (keys, the
  // mouse state) can change before input does, and the loop would only spin.
  std::string InKey();
  // Whether a key waits in the keyboard queue, as the BIOS's keystroke check answers: among
  // what the reads so far took in (a mouse state read takes in keys too); it reads nothing.
  bool KeyWaiting();
  // The forms run time's input: the next key or mouse event, waiting up to waitMs
  // (Console::kWaitForever: until one comes).
  std::optional<InputEvent> NextEvent(int waitMs);
  // Shows the screen now; reading input does this too.
  void Present();

  // A tone: frequency in Hz, duration in clock ticks of 1/18.2 s.
  void Sound(double frequencyHz, float ticks);

  // Software interrupt with a register block: 21h (DOS), 33h (mouse driver). The
  // registers are loaded from `in`, and all eight are stored to `out` afterwards; the two
  // may be the same block.
  void CallInterrupt(int number, const RegisterBlock& in, RegisterBlock& out);
  // The interrupt table and the memory it points to, as far as drivers are found there:
  // the far pointer of a vector (segment in the high word) and a word of memory.
  std::uint32_t InterruptVector(int number) const;
  std::uint16_t PeekWord(std::uint16_t segment, std::uint16_t offset) const;

  // Ends the program: every file closed, the terminal restored, control back to DOS.
  [[noreturn]] void EndProgram();
  // Runs a program file of the current directory in place of this program; raises the
  // DOS error before anything is replaced when it cannot be started.
  [[noreturn]] void RunProgram(std::string_view dosName);

  Console& console() { return console_; }

 private:
  // Takes in what the console has, waiting up to waitMs; the number of events kept. Open
  // files are settled with the host around the wait (see Dos::BeforeWait, Dos::AfterWait).
  std::size_t TakeInput(int waitMs);
  // How long a poll that finds nothing waiting may wait for input.
  int EmptyPollWait() const { return lastPollQuiet_ ? Console::kWaitForever : 0; }

  Console& console_;
  bool sound_;
  std::deque<InputEvent> input_;
  // The last key poll or mouse state read took nothing in and handed nothing new over.
  bool lastPollQuiet_ = false;
  std::uint64_t presentedGeneration_ = ~0ULL;
  std::optional<PointerCell> presentedPointer_;
};

}  // namespace platform
