#pragma once

#include <cstddef>

namespace FreedMemory {

// The largest request the allocator may serve from memory freed in its heap: glibc maps anything larger afresh
// (its largest threshold for that, on 64-bit systems).
constexpr size_t LargestReused = size_t(32) * 1024 * 1024;

// Hands the pages freed in the middle of the heap back to the system, where the allocator keeps them for later
// requests otherwise; nothing where the allocator is not glibc's.
void handBack();

}
