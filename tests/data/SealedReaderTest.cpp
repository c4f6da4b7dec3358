// The Access reader helper as the program runs it, seen from outside while it reads: sealed (no new
// privileges, no capability, the system call filter), holding only its mapped file and its stream,
// with the fixed environment; the user's environment changes nothing it reads; it ends with the
// program; a helper ended by the filter is a damaged file; and what a hostile file tries at the
// library's first read finds the seal in place.
#include "data/access/AccessReader.h"
#include "tests/support/DataTestSupport.h"
#include "tools/AccessWriter.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char kPausedReader[] = ACCESS_READER_PAUSED;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Link(const std::string& path)
{
    char buffer[4096];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

pid_t ParentOf(pid_t pid)
{
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    char state = 0;
    int parent = -1;
    std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
    return state == 'Z' ? -1 : parent;
}

// A line of /proc/PID/status, "Seccomp:\t2" as "2".
std::string StatusField(pid_t pid, const std::string& name)
{
    std::istringstream status(ReadWhole("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":", 0) == 0) {
            std::size_t v = line.find_first_not_of(" \t", name.size() + 1);
            return v == std::string::npos ? std::string() : line.substr(v);
        }
    return {};
}

// The paused reader started by parent, once its seal is in place; -1 when none comes within 5 s.
pid_t SealedReaderOf(pid_t parent)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (DIR* proc = ::opendir("/proc")) {
            pid_t found = -1;
            while (dirent* e = ::readdir(proc)) {
                const pid_t pid = std::atoi(e->d_name);
                if (pid > 0 && ParentOf(pid) == parent &&
                    Link("/proc/" + std::to_string(pid) + "/exe") == kPausedReader &&
                    StatusField(pid, "Seccomp") == "2")
                    found = pid;
            }
            ::closedir(proc);
            if (found > 0)
                return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

bool Gone(pid_t pid)
{
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

void WriteSample(const fs::path& file)
{
    AccessTable t{"Sample", {{"Id", AccessType::Long}, {"Name", AccessType::Text, 40}}, {}};
    for (int i = 0; i < 200; ++i)
        t.rows.push_back({std::int64_t(i), std::string("Zoë ") + std::to_string(i)});
    WriteAccessFile(file.string(), {t});
}

std::string Cells(const AccessTableRows& rows)
{
    std::ostringstream s;
    for (const Variant& v : rows.cells) {
        PrintTo(v, &s);
        s << '|';
    }
    return s.str();
}

} // namespace

TEST(SealedReader, ReadsWithTheFilterOnHoldingOnlyItsFileAndStreamInTheFixedEnvironment)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file);
    const ChildLimits limits = AccessReaderLimits();
    ChildOutcome outcome;
    std::thread run([&] { outcome = RunChildProcess(kPausedReader, {"table", file.string(), "Sample"}, limits); });
    const pid_t reader = SealedReaderOf(::getpid());
    std::map<int, std::string> fds;
    std::string environment;
    std::string maps;
    if (reader > 0) {
        EXPECT_EQ(StatusField(reader, "NoNewPrivs"), "1");
        EXPECT_EQ(StatusField(reader, "CapEff"), "0000000000000000"); // also when the program runs as root
        EXPECT_EQ(StatusField(reader, "CapPrm"), "0000000000000000");
        const std::string folder = "/proc/" + std::to_string(reader) + "/fd";
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.')
                    fds[std::atoi(e->d_name)] = Link(folder + "/" + e->d_name);
            ::closedir(d);
        }
        environment = ReadWhole("/proc/" + std::to_string(reader) + "/environ");
        maps = ReadWhole("/proc/" + std::to_string(reader) + "/maps");
    }
    run.join();
    ASSERT_GT(reader, 0) << "no sealed reader was seen";
    // The file is mapped, its descriptor closed again: the library reads it as memory.
    ASSERT_EQ(fds.size(), 4u);
    EXPECT_EQ(fds[0], "/dev/null");
    EXPECT_EQ(fds[1], "/dev/null"); // the library's standard output
    EXPECT_EQ(fds[2], "/dev/null");
    EXPECT_EQ(fds[3].rfind("pipe:", 0), 0u) << fds[3]; // the stream
    EXPECT_NE(maps.find(" r--p 00000000 "), std::string::npos);
    EXPECT_NE(maps.find(file.string()), std::string::npos) << maps;
    EXPECT_EQ(environment, std::string("PATH=/usr/bin:/bin\0LC_ALL=C.UTF-8\0", 34));

    // Its answer is the unpaused reader's, byte for byte.
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Describe(limits);
    ChildOutcome plain = RunChildProcess(ACCESS_READER, {"table", file.string(), "Sample"}, limits);
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe(limits);
    EXPECT_EQ(outcome.output, plain.output);
}

TEST(SealedReader, TheUsersEnvironmentChangesNothingItReads)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file);
    SetAccessReaderProgramForTests(ACCESS_READER);
    const std::string plain = Cells(AccessReader(file.string()).ReadTable("Sample"));
    // The settings that broke the reader: the library's debug output and another code page.
    const std::map<std::string, std::string> hostile = {{"MDBOPTS", "debug_row:debug_props:use_index"},
                                                        {"MDB_JET3_CHARSET", "KOI8-R"},
                                                        {"MDBICONV", "KOI8-R"},
                                                        {"MDB_ICONV", "KOI8-R"},
                                                        {"LANG", "tr_TR.ISO-8859-9"},
                                                        {"LC_ALL", "tr_TR.ISO-8859-9"}};
    for (const auto& [name, value] : hostile)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::string through;
    std::string direct;
    try {
        through = Cells(AccessReader(file.string()).ReadTable("Sample"));
    } catch (const std::exception& e) {
        through = e.what();
    }
    // Started directly with them too: the helper fixes the library's options itself.
    const std::string command = std::string("'") + ACCESS_READER + "' table '" + file.string() + "' Sample";
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            direct.append(buffer, n);
        ::pclose(p);
    }
    for (const auto& [name, value] : hostile)
        ::unsetenv(name.c_str());
    SetAccessReaderProgramForTests({});
    EXPECT_EQ(through, plain);
    ChildOutcome expected = RunChildProcess(ACCESS_READER, {"table", file.string(), "Sample"}, {});
    EXPECT_EQ(direct, expected.output);
}

// Run by the next test as the program that the kill ends: it starts the paused reader and waits.
TEST(SealedReader, DISABLED_RunsThePausedReader)
{
    const char* file = std::getenv("GL_TEST_SEALED_FILE");
    ASSERT_NE(file, nullptr);
    RunChildProcess(kPausedReader, {"table", file, "Sample"}, AccessReaderLimits());
}

TEST(SealedReader, EndsWithTheProgramThatStartedIt)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file);
    const std::string self = Link("/proc/self/exe");
    const std::string filter = "--gtest_filter=SealedReader.DISABLED_RunsThePausedReader";
    const std::string setting = "GL_TEST_SEALED_FILE=" + file.string();
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                               const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, self.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    const pid_t reader = SealedReaderOf(program);
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    ASSERT_GT(reader, 0) << "no sealed reader was seen";
    // Paused for two seconds from its seal: gone well before that, by the kill of its parent.
    const auto killed = std::chrono::steady_clock::now();
    while (!Gone(reader) && std::chrono::steady_clock::now() - killed < std::chrono::milliseconds(800))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Gone(reader));
}

TEST(SealedReader, AReaderEndedByTheFilterIsADamagedFile)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file);
    std::ofstream(dir / "reader") << "#!/bin/sh\nprintf GLAR; kill -SYS $$\n";
    fs::permissions(dir / "reader", fs::perms::owner_all);
    SetAccessReaderProgramForTests((dir / "reader").string());
    const std::string m = MessageOf([&] { AccessReader(file.string()).ReadTable("Sample"); });
    SetAccessReaderProgramForTests({});
    EXPECT_NE(m.find("the Access file is damaged"), std::string::npos) << m;
    EXPECT_NE(m.find("signal 31"), std::string::npos) << m;
}

// Code that a hostile file gets to run in the library at its first read of the file, before any
// parsing (the helper's attack build), finds the seal in place: every attempt ends the helper
// with SIGSYS or is refused, and the program says the file is damaged.
TEST(SealedReader, WhatAHostileFileTriesAtTheLibrarysFirstReadIsRefused)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteSample(file);
    SetAccessReaderProgramForTests(ACCESS_READER_ATTACK);
    for (const char* attempt : {"open", "stat", "socket", "fork", "exec"}) {
        SCOPED_TRACE(attempt);
        const std::string m =
            MessageOf([&] { AccessReader(file.string()).ReadTable(std::string("attack:") + attempt); });
        EXPECT_NE(m.find("damaged"), std::string::npos) << m;
        EXPECT_TRUE(m.find("signal 31") != std::string::npos || m.find("was refused") != std::string::npos) << m;
    }
    // Asked for no attempt, the same build reads the file.
    EXPECT_EQ(AccessReader(file.string()).ReadTable("Sample").RowCount(), 200u);
    SetAccessReaderProgramForTests({});
}
