// Only in the helper's test build: a pause after the seal, so that a test can look at the sealed
// helper from outside.
#include "accessreader/Sandbox.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ReaderSandbox {

void PauseForTests()
{
    // A futex wait that nothing wakes: a call the filter allows, so the pause changes nothing.
    int word = 0;
    struct timespec wait = {2, 0};
    ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, &wait, nullptr, 0);
}

} // namespace ReaderSandbox
