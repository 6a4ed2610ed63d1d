#pragma once
// The user a run acts for. Run through sudo, root acts for the user who
// called sudo (SUDO_UID/SUDO_GID): that user's folders count as the user's
// own, and what the tool creates in them is handed to that user, as git does
// with a repository of the calling user.

#include <sys/types.h>

namespace lumvik {

struct InvokingUser {
    uid_t uid;
    gid_t gid;
    // True when the process runs as root on behalf of a sudo caller; files
    // the tool creates are then given to uid/gid.
    bool viaSudo;
};

// Reads the effective ids and, as root, SUDO_UID/SUDO_GID (both must be
// plain decimal numbers of a non-root user; otherwise they are ignored).
InvokingUser TheInvokingUser();

// True when a file or folder owned by `owner` counts as the invoking user's
// own: the effective user, root, or the sudo caller.
bool OwnedByInvokingUser(uid_t owner);

// Hands a path the tool has just created to the sudo caller; does nothing
// when not run through sudo. Returns false (errno set) when chown failed.
bool GiveToInvokingUser(const char* path);
bool GiveToInvokingUser(int fd);

}  // namespace lumvik
