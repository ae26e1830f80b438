#pragma once

// Runs a piece of a test as another user: a forked child of the test, its
// user and groups changed (the test must run as root).
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <exception>
#include <grp.h>
#include <initializer_list>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace asuser {

// Users and a group no account of the machine has: nothing of theirs exists
// but what the test makes.
constexpr uid_t kVictim = 40001;
constexpr uid_t kIntruder = 40002;
constexpr gid_t kSharedGroup = 40000;

// Why the test cannot run as other users; empty when it can.
inline QString Unavailable()
{
    return ::geteuid() == 0 ? QString()
                            : QStringLiteral("only root can run a child as another user");
}

// Runs action (returning an exit code, 0 for success) in a child process as
// the user uid, in the group gid and the further groups; its exit code, 100
// when the user could not be taken, 101 when action threw, -1 when the child
// did not end by itself.
template <typename Action>
int Run(uid_t uid, gid_t gid, std::initializer_list<gid_t> groups, Action action)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        const std::vector<gid_t> list(groups);
        if (::setgroups(list.size(), list.data()) == 0 && ::setgid(gid) == 0 &&
            ::setuid(uid) == 0) {
            try {
                code = action();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                code = 101;
            } catch (...) {
                code = 101;
            }
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace asuser
