#include "viewer/menu_key.h"

#include "menu/run_menu.h"

namespace lumavex {

ViewKeyEnd MenuKey(platform::Machine& pc, const std::string& fileName, const std::string& dirPath) {
  RunMenu(pc, fileName, dirPath);
  // Any normal file of that name counts, even one that lay there before the menu opened.
  if (!pc.dos.FindNormalFile(kMarkerFile).empty()) {
    pc.dos.Kill(kMarkerFile);
    return ViewKeyEnd::LeaveViewer;
  }
  return ViewKeyEnd::Continue;
}

}  // namespace lumavex
