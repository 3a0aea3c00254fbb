// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Files written whole: a new text put in place of a file so that a reader, a crash or a
// kill at any moment finds the old text or the new one, never a part of either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Writes all of `bytes` from `offset`; a write the system cuts short (a full disk, a
// file-size limit) is a failure, never taken as done. Leaves errno set on failure.
bool writeAll(int fd, std::string_view bytes, off_t offset);

// Everything the descriptor gives until its end; works on pipes as on files. Nothing,
// with errno set, on a failure; EFBIG as soon as it gives more than `maxBytes`, having
// read no further.
std::optional<std::string> readAll(int fd, std::size_t maxBytes = SIZE_MAX);

// Makes a rename or a new name in `folder` durable. 0 or the error number; a file system
// that cannot sync a folder (EINVAL) keeps its names durable by itself.
int syncFolder(const std::string& folder);

// The file a write to `path` goes to: `path` itself, or the file that a symbolic link there
// leads to through any chain of links, so that the link stays and its target gets the
// text. A link is followed only where the kernel would follow it for this user: not a
// link in a sticky folder that everyone may write, owned by neither this user nor the
// folder's owner. Nothing, with errno set, for such a link (EACCES), a loop of links or
// a link text too long to read whole (ELOOP).
std::optional<std::string> writeTarget(const std::string& path);

// Makes the file `target`, which does not exist yet, holding `text`, with the permissions
// the umask leaves of 0666. 0 or the error number; nothing is left behind on a failure.
int createWholeFile(const std::string& target, std::string_view text);

// Puts back the old text of the file open as `fd` at `target` when a write in place of
// it was killed before it was complete (its backup is still beside it). To be called
// before the file is read for a new write. 0 or the error number.
int restoreInterruptedWrite(const std::string& target, int fd);

// Puts `text` in place of the regular file open as `fd` at `target` (`info` its fstat,
// `oldText` its text now). The text goes to a new file beside it, synced, renamed over
// the target, and the folder synced, keeping the file's owner, group, mode, ACLs and
// extended attributes (and not giving it an ACL the folder hands down when the old file
// had none). Where a replace cannot keep the file's identity (other hard links, a folder
// this user cannot write, an owner or group it cannot give back), the text is written
// into the file itself, then cut to its length and synced, with a backup of the old text
// beside it until then when the folder takes new names. Temporary files left by writers
// of this user that were killed are removed. 0 or the error number.
int replaceWholeFile(const std::string& target, int fd, const struct stat& info,
                     std::string_view oldText, std::string_view text);

}  // namespace platform
