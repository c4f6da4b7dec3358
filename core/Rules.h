// The program's rules said in code. GL_RULE(condition, rule) stops the program with the rule's
// words when condition is false, in the builds that check rules (GL_CHECK_RULES: Debug builds and
// every sanitizer build, see CMakeLists.txt); elsewhere it is compiled out, condition and all, so
// the builds that are measured pay nothing for it.
#pragma once

#include <thread>

#if GL_CHECK_RULES
#define GL_RULE(condition, rule) ((condition) ? void(0) : ::BreakRule(rule, #condition, __FILE__, __LINE__))
#else
#define GL_RULE(condition, rule) ((void)0)
#endif

// Prints the broken rule and where, and aborts.
[[noreturn]] void BreakRule(const char* rule, const char* condition, const char* file, int line);

// The user-interface thread is the process's main thread: Qt's application and every window live
// there, and so do the tests of the data layer that play its part.
bool OnUserInterfaceThread();

// The one thread that uses something: the first that asks; every later caller must be that one.
class SoleThread {
public:
    bool IsCaller()
    {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_ == std::thread::id())
            owner_ = me;
        return owner_ == me;
    }

private:
    std::thread::id owner_;
};
