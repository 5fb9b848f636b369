// The heap a program's start fills, laid out so that filling it costs few page faults. Each first
// touch of a fresh page is a trap into the kernel, and on virtual machines that keep page tables in
// software one costs tens of microseconds: the thousand or so that the program's start took were
// a large part of its time to the popover. A heap grown at once by a few megabytes, marked for
// transparent huge pages where the kernel offers them on request, is filled two megabytes a trap.
#pragma once

#include "lhplatform_export.h"

#include <cstddef>

namespace platform {

// Grows the main heap by `bytes` now and keeps that much free at its top from then on, so that the
// allocator does not hand it back between allocations; the part below the first huge page is
// mapped in one call. Call it first thing in main(), while no other thread allocates. Returns
// whether the heap grew; the heap is left as it was otherwise.
LHPLATFORM_EXPORT bool reserveHeapForStart(std::size_t bytes);

} // namespace platform
