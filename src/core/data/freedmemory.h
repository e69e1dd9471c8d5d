#pragma once

namespace FreedMemory {

// Hands the pages freed in the middle of the heap back to the system, where the allocator keeps them for later
// requests otherwise; nothing where the allocator is not glibc's.
void handBack();

}
