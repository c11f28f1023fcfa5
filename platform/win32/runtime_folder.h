// The per-user runtime folder, where processes of one user meet: the named mutexes
// (kernel_sync.cpp), the window channel (window_channel.cpp) and the sound server's sockets.
#pragma once

#include <string>

namespace win32 {

// XDG_RUNTIME_DIR when it names a folder by an absolute path; empty otherwise (unset, empty,
// relative, a plain file), which counts as none. As named, unchecked: the sound server's sockets
// are looked for there whoever may read it.
std::string RuntimeBase();

// The folder "<name>-<uid>" below the runtime folder, or below /tmp without one, made when
// missing (mode 700). A runtime folder that is not this user's alone (another user's, or one
// that others may read or enter, as `/`) is not used: said once on standard error, the folder
// goes below /tmp as without one, so that processes of the user still meet. Empty when what
// stands there is not this user's own: a link, another user's, or one that others may write to
// (in /tmp anyone may make it first), or when it cannot be made; that is said once on standard
// error with `lost`, what goes without it, and put in `why` when given ("the folder ... is not
// used: ...").
std::string OwnRuntimeFolder(const char* name, const char* lost, std::string* why = nullptr);

// Says once on standard error that the folder is not used, why, and what goes without it (for a
// folder that turns out unusable later: a path of a file in it that the system cannot take, a
// lock file that cannot be made); the same in words for a person, "the folder ... is not used:
// WHY", as OwnRuntimeFolder puts it in its `why`.
std::string SayFolderUnused(const std::string& folder, const std::string& why, const char* lost);

// Why a path (`what`: "its path", "the path of its lock files") of `length` characters cannot
// be used: longer than `most`, the system's limit for a path, or a socket's.
std::string PathTooLong(const char* what, size_t length, size_t most = 4095);

}  // namespace win32
