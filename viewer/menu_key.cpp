#include "viewer/menu_key.h"

#include "fileops/marker_file.h"
#include "menu/run_menu.h"

namespace lumavex {

ViewKeyEnd RunMenuAndCheckMarker(platform::Machine& pc, const std::string& fileName,
                                 const std::string& dirPath) {
  RunMenu(pc, fileName, dirPath);
  // A marker left before the menu opened, by an interrupted run, counts as well.
  return TakeMarker(pc) ? ViewKeyEnd::LeaveViewer : ViewKeyEnd::Continue;
}

}  // namespace lumavex
