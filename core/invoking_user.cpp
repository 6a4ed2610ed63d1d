/*
 * Works out which user a run acts for and applies that to ownership checks and to handing over
 * files. The ids and the environment are read anew on each call, and the viaSudo flag decides
 * whether ownership is changed at all.
 */
#include "core/invoking_user.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lumvik {

namespace {

std::optional<unsigned long> DecimalFromEnv(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    unsigned long value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // Overflow sets ec, and stopping short of the end rejects trailing text, so "1000x" gives no
    // value.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

InvokingUser TheInvokingUser()
{
    InvokingUser user{::geteuid(), ::getegid(), false};
    if (user.uid != 0)
        return user;
    const auto uid = DecimalFromEnv("SUDO_UID");
    const auto gid = DecimalFromEnv("SUDO_GID");
    // One unusable variable discards both, leaving the effective ids; group 0 is accepted, user 0
    // is not.
    if (!uid || !gid || *uid == 0 || *uid > 0x7fffffffUL || *gid > 0x7fffffffUL)
        return user;
    return InvokingUser{static_cast<uid_t>(*uid), static_cast<gid_t>(*gid), true};
}

bool OwnedByInvokingUser(uid_t owner)
{
    if (owner == ::geteuid() || owner == 0)
        return true;
    const InvokingUser user = TheInvokingUser();
    return user.viaSudo && owner == user.uid;
}

bool GiveToInvokingUser(const char* path)
{
    const InvokingUser user = TheInvokingUser();
    if (!user.viaSudo)
        return true;
    // lchown changes a symbolic link itself, not the file it points to.
    return ::lchown(path, user.uid, user.gid) == 0;
}

bool GiveToInvokingUser(int fd)
{
    const InvokingUser user = TheInvokingUser();
    if (!user.viaSudo)
        return true;
    return ::fchown(fd, user.uid, user.gid) == 0;
}

}  // namespace lumvik
