// The host settings of the DOS layer: the drive table, the printer, the state folder and the
// code page, from the environment.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dos/dos.h"

namespace platform {

namespace {

// The value of a variable that is set; an empty one counts as set (it removes a drive).
std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A folder of ours under an XDG base folder: the variable's when it is an absolute path (a
// relative one is ignored, as XDG says: it would lie wherever the program was started), else
// the one under the home folder; "" when neither is known.
std::string XdgFolder(const char* variable, const char* underHome, const char* ours) {
  std::optional<std::string> base = Variable(variable);
  if (base && base->starts_with('/')) return base->append(ours);
  std::optional<std::string> home = Variable("HOME");
  if (home && !home->empty()) return home->append(underHome).append(ours);
  return "";
}

}  // namespace

DosSettings DosSettings::FromEnvironment() {
  DosSettings settings;
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + i);
    std::string name = "LUMAVEX_DRIVE_";
    name.push_back(letter);
    if (const std::optional<std::string> folder = Variable(name)) {
      settings.driveFolders[i] = *folder;
    } else if (letter == 'C') {
      settings.driveFolders[i] = XdgFolder("XDG_DATA_HOME", "/.local/share", "/lumavex/drive_c");
    } else if (letter == 'Z') {
      settings.driveFolders[i].assign(1, '/');  // the host root
    }
  }
  const std::optional<std::string> printer = Variable("LUMAVEX_LPT1");
  if (printer && !printer->empty()) {
    settings.lpt1 = *printer;
  } else if (!settings.driveFolders[2].empty()) {
    settings.lpt1 = settings.driveFolders[2];
    settings.lpt1.append("/lpt1.prn");
  }
  // Seconds, fractions allowed; anything but a positive number keeps the default.
  if (const std::optional<std::string> timeout = Variable("LUMAVEX_LPT1_TIMEOUT")) {
    char* end = nullptr;
    const double seconds = std::strtod(timeout->c_str(), &end);
    if (end != timeout->c_str() && *end == '\0' && std::isfinite(seconds) && seconds > 0 && seconds < 1e9) {
      // Rounded up by hand: std::ceil would be the program's one use of libm, a library more
      // to load at every start.
      const double milliseconds = seconds * 1000;
      auto whole = static_cast<long long>(milliseconds);
      if (static_cast<double>(whole) < milliseconds) ++whole;
      settings.lpt1Timeout = std::chrono::milliseconds(whole);
    }
  }
  const std::optional<std::string> stateFolder = Variable("LUMAVEX_STATE");
  settings.stateFolder = stateFolder ? *stateFolder : XdgFolder("XDG_STATE_HOME", "/.local/state", "/lumavex");
  if (const std::optional<std::string> codePage = Variable("LUMAVEX_CODEPAGE")) {
    if (const std::optional<CodePage> named = CodePage::Named(*codePage)) {
      settings.codePage = *named;
    } else {
      settings.unknownCodePage = *codePage;
    }
  }
  return settings;
}

}  // namespace platform
