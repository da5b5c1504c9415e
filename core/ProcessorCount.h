#pragma once

// The processors this process may run on, by its affinity mask: a process held to some cores (taskset, a
// cluster task given its share) sees only those, where the machine's count would overstate them.
class ProcessorCount {
public:
    // At least 1.
    static int usable();
};
