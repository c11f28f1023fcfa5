// Files the process may not read, for code that must tell one from a missing file. Tests run as
// root, who reads everything: the body runs in a child process that gave up root for the user
// nobody (65534), on folders handed to that user, where the named files stay root's with mode 600.
// Run without root, the files are made mode 000 for the body's time instead. Programs of the
// build run as that user come from a copy of the build that user can reach (other_user_copy.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class OtherUserRun { kPassed, kFailed, kSkipped };

// Skipped when the other user cannot reach the folders (a temporary folder inside one that only
// root may enter). Ownership and modes are given back after the body, so the caller reads and
// removes everything as before.
OtherUserRun WithUnreadableFiles(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                                 const std::function<bool()>& body);

// The user id the body runs as (65534 under root, else the caller's own).
constexpr unsigned kOtherUserId = 65534;

// Hands the folders and everything in them (links themselves, never what they point to) to a
// user and a group of the same id; for programs run as another user (setpriv's).
void GiveFolders(const std::vector<std::string>& folders, unsigned user);

// Whether a program can be run as the other user here: as root, with setpriv.
bool CanRunAsOtherUser();

// The build installed where the other user can reach it, whatever the modes of the folders the
// checkout lies in (a home folder of mode 700): its bin/ (the programs, the harness, the assets)
// and lib/. Installed once a test process, when first asked for, and removed when the process
// ends; a failed install fails the test that asked.
std::string OtherUserCopy();
// The copy's folder when this process has made it, else "" (for what must keep it in view).
std::string OtherUserCopyIfMade();
// A program of the build in that copy, for runs as the other user.
std::string OtherUserToolPath(const std::string& name);
// What goes before a program's command line to run it as the other user: setpriv, and what the
// test's environment names that the user could not reach (the sanitizers' suppression files),
// named in the copy instead.
std::string AsOtherUser();
