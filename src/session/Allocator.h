#pragma once

namespace jnh::app {

// Settles how the process allocates memory, once at start: the books are read on two threads, and
// their text lives in blocks of two megabytes. Blocks that size always come straight from the system
// and go back to it when a book is read again, instead of lingering in the allocator's pools.
void tuneAllocator();

} // namespace jnh::app
