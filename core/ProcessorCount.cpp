/*
 * Counts the calling thread's allowed processors, and gives 1 when the mask cannot be read.
 */
#include "core/ProcessorCount.h"

#include <sched.h>

#include <algorithm>

int ProcessorCount::usable() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&allowed));
}
