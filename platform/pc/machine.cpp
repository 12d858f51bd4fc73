// The machine's input pump, speaker, interrupt dispatch and program end.
#include "platform/pc/machine.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/base/errors.h"

namespace platform {

namespace {

// Where the interrupt table points interrupt 33h: a driver's entry when one is installed,
// else the BIOS's dummy handler, an IRET followed by a zero byte.
constexpr std::uint16_t kDriverSegment = 0xC800;
constexpr std::uint16_t kDriverOffset = 0x0010;
constexpr std::uint16_t kDummySegment = 0xF000;
constexpr std::uint16_t kDummyOffset = 0xFF53;
// As a little-endian word this puts CF, the IRET opcode, at the vector's own address and 00 in the
// byte after it.
constexpr std::uint16_t kIretZero = 0x00CF;
constexpr std::uint16_t kDriverEntryWord = 0x3EEB;  // a short jump over the driver's header

// Only the exact text "0" turns a setting off; unset, empty or "00" leaves it on.
bool SettingOff(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "0";
}
}  // namespace

MachineSettings MachineSettings::FromEnvironment() {
  MachineSettings settings;
  settings.dos = DosSettings::FromEnvironment();
  settings.mouse = !SettingOff("LUMAVEX_MOUSE");
  settings.sound = !SettingOff("LUMAVEX_SOUND");
  return settings;
}

Machine::Machine(Console& console, MachineSettings settings)
    : Machine(console, Dos(std::move(settings.dos)), settings) {}

Machine::Machine(Console& console, Dos started, const MachineSettings& settings)
    : dos(std::move(started)),
      mouse(settings.mouse && console.HasMouse()),
      forms(*this),
      console_(console),
      sound_(settings.sound) {}

void Machine::Present() {
  // Several bells since the last call make one tone. TakeBells stands first so that it runs with
  // sound off too.
  if (screen.TakeBells() > 0 && sound_) console_.Tone(800.0, 0.25);
  const std::optional<PointerCell> pointer = mouse.VisiblePointer();
  // Two hidden pointers count as the same; the cells are compared only when both exist.
  const bool samePointer =
      pointer.has_value() == presentedPointer_.has_value() &&
      (!pointer || (pointer->row == presentedPointer_->row && pointer->col == presentedPointer_->col));
  if (screen.generation() == presentedGeneration_ && samePointer) return;
  console_.Present(screen, pointer);
  presentedGeneration_ = screen.generation();
  presentedPointer_ = pointer;
}

std::size_t Machine::TakeInput(int waitMs) {
  std::vector<InputEvent> events;
  dos.BeforeWait();
  console_.ReadInput(waitMs, events);
  dos.AfterWait();
  std::size_t kept = 0;
  for (InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::Mouse) {
      if (!mouse.installed()) continue;
      mouse.Feed(event.mouse);
    }
    input_.push_back(std::move(event));
    ++kept;
  }
  return kept;
}

std::string Machine::InKey() {
  Present();
  if (!KeyWaiting()) {
    const std::size_t taken = TakeInput(EmptyPollWait());
    if (!KeyWaiting()) {
      lastPollQuiet_ = taken == 0;
      return {};
    }
  }
  lastPollQuiet_ = false;
  std::string key = std::move(input_.front().key);
  input_.pop_front();
  return key;
}

bool Machine::KeyWaiting() {
  // What came before the first key has reached the mouse driver already: a key poll passes it.
  while (!input_.empty() && input_.front().kind != InputEvent::Kind::Key) input_.pop_front();
  return !input_.empty();
}

std::optional<InputEvent> Machine::NextEvent(int waitMs) {
  Present();
  if (input_.empty()) TakeInput(waitMs);
  if (input_.empty()) return std::nullopt;
  lastPollQuiet_ = false;
  InputEvent event = std::move(input_.front());
  input_.pop_front();
  return event;
}

void Machine::Sound(double frequencyHz, float ticks) {
  if (!sound_) return;
  Present();
  // 18.2 ticks make one second, so 9.1 ticks last 0.5 s.
  console_.Tone(frequencyHz, static_cast<double>(ticks) / 18.2);
}

void Machine::CallInterrupt(int number, const RegisterBlock& in, RegisterBlock& out) {
  // Working on a copy lets in and out be one block. An unhandled number, or 33h without a driver,
  // hands the registers back unchanged: a mouse reset then leaves AX at 0 instead of FFFF.
  RegisterBlock regs = in;
  if (number == 0x21) {
    dos.Interrupt21(regs);
  } else if (number == 0x33) {
    if (mouse.installed()) {
      // Reading the state is reading input: what the terminal sent is taken in first, and
      // a read that would find nothing new sleeps as an empty key poll does.
      if (regs.ax == 3) {
        Present();
        const bool pending = mouse.hasPendingReports();
        // Must run before mouse.Interrupt, which applies what this feeds. Reports already queued
        // are news enough, so the wait is then 0.
        const std::size_t taken = TakeInput(pending ? 0 : EmptyPollWait());
        lastPollQuiet_ = !pending && taken == 0;
      }
      mouse.Interrupt(regs);
    }
  }
  out = regs;
}

std::uint32_t Machine::InterruptVector(int number) const {
  if (number == 0x33 && mouse.installed()) {
    return (std::uint32_t{kDriverSegment} << 16) | kDriverOffset;
  }
  return (std::uint32_t{kDummySegment} << 16) | kDummyOffset;
}

std::uint16_t Machine::PeekWord(std::uint16_t segment, std::uint16_t offset) const {
  // Only this exact pair matches; C801:0000, the same linear address, reads as 0.
  if (segment == kDriverSegment && offset == kDriverOffset) return kDriverEntryWord;
  if (segment == kDummySegment && offset == kDummyOffset) return kIretZero;
  return 0;
}

void Machine::EndProgram() {
  dos.CloseAll();
  Present();
  console_.Restore();
  console_.Exit(0);
  std::abort();  // a Console's Exit does not return
}

void Machine::RunProgram(std::string_view dosName) {
  const std::string hostPath = dos.ProgramHostPath(dosName);
  dos.CloseAll();
  Present();
  // Exec comes back only on failure, and errno must be read before any other call can change it.
  console_.Exec(hostPath, {hostPath});
  RaiseErrno(errno, HostOp::OpenFile);
}

}  // namespace platform
