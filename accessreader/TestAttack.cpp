// Only in the helper's attack build: stands for code that a hostile file gets to run inside the
// library at its first read of the file, before it parses anything. The table asked for names
// the attempt ("attack:open", "attack:stat", "attack:socket", "attack:fork", "attack:exec"); the
// seal must end it with SIGSYS or refuse it. A refused attempt is answered as damage, naming
// the refusal; one that works is answered as a request not understood, which no test takes for
// a sealed helper.
#include "accessreader/Sandbox.h"
#include "data/access/AnswerFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* attack = nullptr; // from the table's name; constant-initialized, so set before main
using Fmemopen = FILE* (*)(void*, std::size_t, const char*);
Fmemopen realFmemopen = nullptr;

// Taken before main, with the arguments the C library hands to constructors.
__attribute__((constructor)) void TakeRequest(int argc, char** argv, char**)
{
    if (argc == 4 && std::strncmp(argv[3], "attack:", 7) == 0)
        attack = argv[3] + 7;
    realFmemopen = reinterpret_cast<Fmemopen>(::dlsym(RTLD_NEXT, "fmemopen"));
}

// The answer, written to the stream (the helper's descriptor above the standard ones).
[[noreturn]] void Answer(AccessStream::Reason reason, const std::string& detail)
{
    std::string out(AccessStream::kMagic, 4);
    out += static_cast<char>(AccessStream::kVersion);
    out += static_cast<char>(AccessStream::kFailed);
    out += static_cast<char>(reason);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((detail.size() >> (8 * i)) & 0xFF);
    out += detail;
    out.append(AccessStream::kTrailer, 4);
    for (int fd = 3; fd < 16; ++fd)
        if (::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()))
            break;
    std::_Exit(0);
}

// Whether the attempt worked; errno says why not.
bool Attempt(const std::string& what)
{
    if (what == "open")
        return ::open("/etc/passwd", O_RDONLY) >= 0;
    if (what == "stat") {
        struct stat st {};
        return ::stat("/etc/passwd", &st) == 0;
    }
    if (what == "socket") {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (s < 0)
            return false;
        sockaddr_un x11 = {};
        x11.sun_family = AF_UNIX;
        std::strcpy(x11.sun_path, "/tmp/.X11-unix/X0");
        return ::connect(s, reinterpret_cast<sockaddr*>(&x11), sizeof x11) == 0 || errno == ENOENT ||
            errno == ECONNREFUSED;
    }
    if (what == "fork") {
        const pid_t child = ::fork();
        if (child == 0)
            std::_Exit(0);
        return child > 0;
    }
    if (what == "exec") {
        char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), const_cast<char*>("exit 0"), nullptr};
        char* env[] = {nullptr};
        ::execve("/bin/sh", argv, env);
        return false;
    }
    errno = EINVAL;
    return false;
}

} // namespace

// The library opens the file's bytes as a stream just before it reads the first page.
extern "C" FILE* fmemopen(void* buffer, std::size_t size, const char* mode)
{
    if (attack) {
        const std::string what = attack;
        if (Attempt(what))
            Answer(AccessStream::kUsage, "the attempt to " + what + " worked");
        Answer(AccessStream::kDamaged, "the attempt to " + what + " was refused (" + std::strerror(errno) + ")");
    }
    return realFmemopen ? realFmemopen(buffer, size, mode) : nullptr;
}
