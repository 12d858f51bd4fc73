#include "viewer/view.h"
#include "platform/base/errors.h"
  #  include "browser/report.h"
