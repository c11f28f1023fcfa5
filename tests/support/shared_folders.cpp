// A mount namespace held by a shell that waits in it; programs enter it with nsenter. The shared
// folders get a tmpfs each; one that holds a folder to keep (the test's folder, or the project's
// trees, wherever the checkout lies) is made up beside it, a tmpfs with each such folder bound at
// its place, and bound over the shared one as a whole.
#include "tests/support/shared_folders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tests/support/other_user.h"

namespace fs = std::filesystem;

namespace {

const char kShared[] = "/tmp /var/tmp /dev/shm /run/lock";
// The guard on the holder's start, a few mounts: a tenth of a second on a loaded machine.
constexpr int kReadyMs = 10000;

bool Inside(const std::string& path, const std::string& folder) {
  return path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// The folders the runs need as they are: the test's, and the trees the programs and their data
// come from (the build's, whose programs the tests run, the sources', where the assets lie, and
// the build installed for the other user, once made). As the kernel finds them, and none inside
// another, which brings it along.
std::vector<std::string> FoldersToKeep(const std::string& test) {
  std::vector<std::string> all{test};
  if (const char* bin = std::getenv("ORVELLA_BIN_DIR")) all.push_back(fs::path(bin).parent_path().string());
  if (const char* source = std::getenv("ORVELLA_SOURCE_DIR")) all.push_back(source);
  if (std::string copy = OtherUserCopyIfMade(); !copy.empty()) all.push_back(copy);
  std::vector<std::string> found;
  for (const std::string& folder : all) {
    std::error_code error;
    fs::path real = fs::weakly_canonical(fs::absolute(folder), error);
    if (!error && !real.empty()) found.push_back(real.string());
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<std::string> keep;
  for (const std::string& folder : found)
    if (std::none_of(keep.begin(), keep.end(), [&](const std::string& k) { return Inside(folder, k); }))
      keep.push_back(folder);
  return keep;
}

}  // namespace

FreshSharedFolders::FreshSharedFolders(const std::string& keep) : mKeep(FoldersToKeep(keep)) {
  if (geteuid() != 0) {
    mLacking = "needs root, for a mount namespace of its own";
    return;
  }
  if (RunCommand("command -v unshare nsenter", kReadyMs).status != 0) {
    mLacking = "needs unshare and nsenter (util-linux)";
    return;
  }
  // $0: where the made-up folders are mounted (in the test's folder); then the folders to keep.
  const std::string script = std::string("set -e; stage=\"$0\"; n=0; for f in ") + kShared +
                             "; do"
                             "  [ -d \"$f\" ] || continue; inside=;"
                             "  for k; do case \"$k/\" in \"$f\"/*) inside=1 ;; esac; done;"
                             "  if [ -z \"$inside\" ]; then mount -t tmpfs tmpfs \"$f\"; continue; fi;"
                             "  n=$((n + 1)); made=\"$stage/$n\"; mkdir -p \"$made\"; mount -t tmpfs tmpfs \"$made\";"
                             "  for k; do case \"$k/\" in \"$f\"/*)"
                             "    mkdir -p \"$made/${k#$f/}\"; mount --bind \"$k\" \"$made/${k#$f/}\" ;; esac; done;"
                             "  mount --rbind \"$made\" \"$f\"; "
                             "done; echo ready; exec sleep infinity";
  std::string command =
      "unshare -m --propagation private sh -c " + ShellQuoted(script) + " " + ShellQuoted(keep + "/.fresh-shared");
  for (const std::string& folder : mKeep) command += " " + ShellQuoted(folder);
  mHolder = std::make_unique<RunningTool>(RunningTool::Command{command + " 2>&1"});
  mReady = mHolder->WaitForOutput("ready\n", kReadyMs);
  // Its output ended first: the system refused the namespace or a mount in it (a container
  // without the right to mount). Still running, it hung.
  if (!mReady && mHolder->OutputEnded()) mLacking = "needs a mount namespace of its own: " + Said();
}

std::string FreshSharedFolders::Said() const { return mHolder ? mHolder->Out() : ""; }

FreshSharedFolders::~FreshSharedFolders() = default;

std::string FreshSharedFolders::Prefix(const std::string& workingFolder) const {
  return "nsenter -t " + std::to_string(mHolder ? mHolder->Pid() : -1) + " -m --wd=" + ShellQuoted(workingFolder);
}

bool FreshSharedFolders::BindOver(const std::string& file, const std::string& target) const {
  return mReady &&
         RunCommand(Prefix("/") + " mount --bind " + ShellQuoted(file) + " " + ShellQuoted(target)).status == 0;
}

std::vector<std::string> FreshSharedFolders::Left() const {
  std::vector<std::string> left;
  if (!mReady) return left;
  std::istringstream found(RunCommand(Prefix("/") + " find " + kShared + " -mindepth 1 2>/dev/null").out);
  for (std::string path; std::getline(found, path);) {
    bool kept = std::any_of(mKeep.begin(), mKeep.end(), [&](const std::string& keep) {
      return keep == path || Inside(keep, path) || Inside(path, keep);
    });
    if (!kept) left.push_back(path);
  }
  std::sort(left.begin(), left.end());
  return left;
}
