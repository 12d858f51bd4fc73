#include "viewer/view.h"
#include "platform/flat.h"
#include "platform/base/errors.h"
