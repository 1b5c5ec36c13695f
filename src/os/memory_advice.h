// Advice to the system about how the program uses large buffers; it never changes their contents.
#pragma once

#include <cstddef>

namespace qor::os {

// Asks that the whole 2 MiB pages inside [data, data + size) be backed by huge pages where the system
// grants them on request: a buffer of tens of MiB written once then takes a few dozen page faults instead
// of one per 4 KiB page, which in a virtual machine can cost more than the writing itself. Buffers under
// 4 MiB are left alone, and so is everything where the system does not offer such pages.
void AdviseHugePages(void* data, size_t size);

}  // namespace qor::os
