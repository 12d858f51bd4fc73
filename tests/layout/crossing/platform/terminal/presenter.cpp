#include <curses.h>
#include "platform/base/screen.h"
