#include "platform/dos/files.h"
#include "platform/base/errors.h"
#include "platform/terminal/keys.h"
