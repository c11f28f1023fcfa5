// The per-user runtime folder, where processes of one user meet: the named mutexes
// (kernel_sync.cpp), the window channel (window_channel.cpp) and the sound server's sockets.
#pragma once

#include <string>

namespace win32 {

// XDG_RUNTIME_DIR when it names a folder by an absolute path; empty otherwise (unset, empty,
// relative, a plain file), which counts as none.
std::string RuntimeBase();

// The folder "<name>-<uid>" below the runtime folder, or below /tmp without one, made when
// missing (mode 700). Empty when what stands there is not this user's own: a link, another
// user's, or one that others may write to (in /tmp anyone may make it first); that is said once
// on standard error with `lost`, what goes without it.
std::string OwnRuntimeFolder(const char* name, const char* lost);

}  // namespace win32
