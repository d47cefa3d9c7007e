#pragma once

// Guards the read-only mappings of files against a file that another program shortens
// while it is mapped (the share modes are advisory: a program that ignores them can
// truncate a file we hold). Reading a mapped page that now lies beyond the file's end
// raises SIGBUS, which would end the program. While a range is guarded, such a read gets
// zero bytes instead and the range is marked damaged: the reader asks afterwards whether
// what it read was the file, and fails when it was not. Works from any thread; the guard
// of one range never touches a fault outside it (that goes on to the handler installed
// before, or ends the program as it would have).

#include <cstddef>
#include <string_view>

namespace txt::platform {

/// Guards the mapped range [data, data + size); gives its slot, or -1 when every slot is
/// taken (the range then stays unguarded).
int GuardMapping(const void* data, std::size_t size);
/// Ends the guard of a slot given by GuardMapping (before the range is unmapped).
void UnguardMapping(int slot);
/// True once a read of the slot's range found a page gone.
bool MappingDamaged(int slot);
/// Marks every guarded range that overlaps [data, data + size) as damaged: a system call
/// reading there (a write from the mapping) failed with EFAULT.
void MarkMappingDamaged(const void* data, std::size_t size);
/// False when any byte of `bytes` lies in a guarded range that is damaged.
bool MappedBytesIntact(std::string_view bytes);

}  // namespace txt::platform
