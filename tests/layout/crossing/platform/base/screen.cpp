#include <ncurses.h>
#include "platform/base/screen.h"
