// How the program takes its memory from the host.
#pragma once

namespace platform {

// Listing a large folder builds and drops tables of megabytes one after another (the names,
// their aliases, the sorted list). Left to itself the C library gives each large block back
// to the kernel when it is freed, and the next one comes as fresh pages, each of which costs
// a page fault when first touched: a third of the start-up in a folder of 100,000 files.
// Called first thing in main, this keeps freed blocks below 32 MiB for reuse, and gives
// memory back only once more than 64 MiB lie free at the top.
void ReuseFreedMemory();

}  // namespace platform
