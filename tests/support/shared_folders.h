// The folders every user of the machine shares (/tmp, /var/tmp, /dev/shm, /run/lock), fresh and
// empty for the programs a test runs, in a mount namespace of the test's own: what a run leaves
// there is the run's own, whatever other programs left in the machine's, and nothing of it
// reaches them. The test's folder, and the project's build and source trees the programs come
// from (and the build installed for the other user, when made before: other_user.h), stay at
// their places inside (any of them may lie in one of those folders: a checkout in /tmp). Needs
// root (mount namespaces); Ready says whether it was had, Lacking what the machine lacks when it
// was not (a test skips then); a holder that neither got ready nor ended within its guard hung,
// which is no lack: a test fails there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"

class FreshSharedFolders {
 public:
  explicit FreshSharedFolders(const std::string& keep);
  ~FreshSharedFolders();
  FreshSharedFolders(const FreshSharedFolders&) = delete;
  FreshSharedFolders& operator=(const FreshSharedFolders&) = delete;

  bool Ready() const { return mReady; }
  // What the machine lacks for the namespace, in words, where it was not had: root, the tools, a
  // mount namespace the system lets it make (the holder's own words); empty when Ready, or when
  // the holder hung (Said then tells where).
  const std::string& Lacking() const { return mLacking; }
  // What the holder said: its progress, or why it stopped.
  std::string Said() const;
  // Goes before a command line to run it inside, in the working folder given.
  std::string Prefix(const std::string& workingFolder) const;
  // A file of the test's bound over one of the machine's, inside only (the user database:
  // /etc/passwd); false when that could not be done.
  bool BindOver(const std::string& file, const std::string& target) const;
  // Everything the runs left in the shared folders (full paths, sorted), but the folders kept and
  // the way to them.
  std::vector<std::string> Left() const;

 private:
  std::vector<std::string> mKeep;  // as the kernel finds them, none inside another
  std::unique_ptr<RunningTool> mHolder;  // holds the namespace: a shell that waits to be killed
  bool mReady = false;
  std::string mLacking;
};
