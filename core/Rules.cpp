// The check of the program's rules.
#include "core/Rules.h"

#include <cstdio>
#include <cstdlib>

#include <sys/syscall.h>
#include <unistd.h>

// Reports a broken rule and aborts; the main thread is recognised by its kernel thread id being
// the process id.
void BreakRule(const char* rule, const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: rule broken: %s (%s)\n", file, line, rule, condition);
    std::abort();
}

bool OnUserInterfaceThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}
