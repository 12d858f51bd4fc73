// Interrupt 21h, function 57h: the date and time of last write of an open handle, in DOS's
// packed form (CX time: hours, minutes, seconds / 2; DX date: year - 1980, month, day), local
// time. A failing call sets the carry flag and puts the DOS error code in AX. What the file's
// cache holds goes to the host first, so the get sees the last write and no later flush
// renews the time a set gave; a flush that fails fails the call, and the close reports it.
#include <sys/stat.h>

#include <ctime>

#include "platform/dos/dos_state.h"

namespace platform {

namespace {

constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kWriteFault = 29;

struct Packed {
  std::uint16_t time;
  std::uint16_t date;
};

// Host times before 1980 or after 2107 are held at the ends of DOS's range.
Packed PackLocal(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const int year = local.tm_year + 1900;
  if (year < 1980) return {0, (1 << 5) | 1};
  if (year > 2107) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
  const int seconds = std::min(local.tm_sec, 59);  // a leap second
  return {static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2)),
          static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

std::time_t UnpackLocal(std::uint16_t time, std::uint16_t date) {
  std::tm local{};
  local.tm_year = ((date >> 9) & 0x7F) + 1980 - 1900;
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = (time >> 11) & 0x1F;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace

void Dos::Interrupt21(RegisterBlock& regs) {
  regs.flags = static_cast<std::uint16_t>(regs.flags & ~kCarryFlag);
  const auto fail = [&regs](std::uint16_t code) {
    regs.ax = code;
    regs.flags |= kCarryFlag;
  };
  const int function = regs.ax >> 8;
  const int subfunction = regs.ax & 0xFF;
  if (function != 0x57 || subfunction > 1) return fail(kInvalidFunction);
  OpenFile* const file = state_->files.FileWithHandle(regs.bx);
  if (file == nullptr) return fail(kInvalidHandle);
  if (file->cache) {
    file->cache->FlushKeepingFailures();
    if (file->cache->HasFailure(file->fd)) return fail(kWriteFault);
  }
  if (subfunction == 0) {
    struct stat st;
    if (::fstat(file->fd, &st) != 0) return fail(kAccessDenied);
    const Packed packed = PackLocal(st.st_mtim.tv_sec);
    regs.cx = packed.time;
    regs.dx = packed.date;
    return;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, {UnpackLocal(regs.cx, regs.dx), 0}};
  if (::futimens(file->fd, times) != 0) fail(kAccessDenied);
}

}  // namespace platform
