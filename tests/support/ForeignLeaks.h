#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// While an object of this class lives, what this thread allocates is left out of the sanitizer build's leak
// check: Debian's plug-ins keep memory they never free, and once their libraries are unloaded no suppression
// can name them. Only around real plug-ins; the fixture plug-ins' tests keep the check on the same code.
class ForeignLeaks {
public:
    ForeignLeaks() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~ForeignLeaks() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    ForeignLeaks(const ForeignLeaks&) = delete;
    ForeignLeaks& operator=(const ForeignLeaks&) = delete;
};
