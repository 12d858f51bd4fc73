/*
 * Tunes glibc malloc so large freed blocks stay with the process.
 */
#include "platform/base/host_memory.h"

#include <malloc.h>

namespace platform {

void ReuseFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace platform
