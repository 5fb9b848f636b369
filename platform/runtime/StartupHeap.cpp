#include "platform/runtime/StartupHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

constexpr std::uintptr_t HugePageSize = std::uintptr_t(2) << 20;
// Below the allocator's threshold for blocks mapped on their own, so that it comes from the heap.
constexpr std::size_t GrowthStep = 64 * 1024;
constexpr std::size_t MaximumGrowthSteps = 64;

std::uintptr_t heapEnd()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

} // namespace

bool reserveHeapForStart(std::size_t bytes)
{
    if (bytes == 0 || bytes > std::size_t(INT_MAX))
        return false;
    const std::uintptr_t before = heapEnd();
    // From now on the allocator grows the heap by this much more than it needs, and keeps this
    // much free at its top when memory is freed.
    if (mallopt(M_TOP_PAD, int(bytes)) != 1)
        return false;
    // The heap grows with the first block its free top cannot hold.
    std::array<void *, MaximumGrowthSteps> blocks {};
    std::size_t count = 0;
    while (heapEnd() == before && count < blocks.size()) {
        blocks[count] = std::malloc(GrowthStep);
        if (!blocks[count])
            break;
        ++count;
    }
    const std::uintptr_t firstBlock = count > 0 ? reinterpret_cast<std::uintptr_t>(blocks[0]) : 0;
    for (std::size_t i = 0; i < count; ++i)
        std::free(blocks[i]);
    const std::uintptr_t after = heapEnd();
    if (after <= before || firstBlock == 0)
        return false;
    // Only whole huge pages inside the grown part can be huge. The advice fails harmlessly where
    // the kernel has none to offer, and the pages are then filled one by one as before.
    const std::uintptr_t firstHuge = (before + HugePageSize - 1) & ~(HugePageSize - 1);
    const std::uintptr_t lastHuge = after & ~(HugePageSize - 1);
    if (lastHuge > firstHuge)
        madvise(reinterpret_cast<void *>(firstHuge), lastHuge - firstHuge, MADV_HUGEPAGE);
    // The pages the next allocations take before the first huge page: mapped now in one call.
    // Mapping leaves their contents as they are.
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t head = firstBlock & ~(pageSize - 1);
    const std::uintptr_t headEnd = lastHuge > firstHuge ? firstHuge : after;
    if (headEnd > head)
        madvise(reinterpret_cast<void *>(head), headEnd - head, MADV_POPULATE_WRITE);
    return true;
}

} // namespace platform
