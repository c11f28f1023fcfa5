// A mount namespace held by a shell that waits in it; programs enter it with nsenter. The shared
// folders get a tmpfs each; the one holding the test's folder is made up beside it (a tmpfs with
// the test's folder bound at its place) and bound over the shared one as a whole.
#include "tests/support/shared_folders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

const char kShared[] = "/tmp /var/tmp /dev/shm /run/lock";

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

FreshSharedFolders::FreshSharedFolders(const std::string& keep) : mKeep(keep) {
  if (geteuid() != 0 || RunCommand("command -v unshare nsenter").status != 0) return;
  const std::string script = std::string("set -e; keep=\"$0\"; for f in ") + kShared +
                             "; do"
                             "  [ -d \"$f\" ] || continue;"
                             "  case \"$keep/\" in"
                             "    \"$f\"/*)"
                             "      made=\"$keep/.fresh-shared\"; mkdir -p \"$made\";"
                             "      mount -t tmpfs tmpfs \"$made\"; mkdir -p \"$made/${keep#$f/}\";"
                             "      mount --bind \"$keep\" \"$made/${keep#$f/}\"; mount --rbind \"$made\" \"$f\" ;;"
                             "    *) mount -t tmpfs tmpfs \"$f\" ;;"
                             "  esac; "
                             "done; echo ready; exec sleep infinity";
  mHolder = std::make_unique<RunningTool>(
      RunningTool::Command{"unshare -m --propagation private sh -c " + Quoted(script) + " " + Quoted(keep) + " 2>&1"});
  mReady = mHolder->WaitForOutput("ready\n");
}

FreshSharedFolders::~FreshSharedFolders() = default;

std::string FreshSharedFolders::Prefix(const std::string& workingFolder) const {
  return "nsenter -t " + std::to_string(mHolder ? mHolder->Pid() : -1) + " -m --wd=" + Quoted(workingFolder);
}

bool FreshSharedFolders::BindOver(const std::string& file, const std::string& target) const {
  return mReady && RunCommand(Prefix("/") + " mount --bind " + Quoted(file) + " " + Quoted(target)).status == 0;
}

std::vector<std::string> FreshSharedFolders::Left() const {
  std::vector<std::string> left;
  if (!mReady) return left;
  std::istringstream found(RunCommand(Prefix("/") + " find " + kShared + " -mindepth 1 2>/dev/null").out);
  for (std::string path; std::getline(found, path);) {
    bool onTheWay = (mKeep + "/").compare(0, path.size() + 1, path + "/") == 0;
    bool inside = path.compare(0, mKeep.size() + 1, mKeep + "/") == 0;
    if (!onTheWay && !inside) left.push_back(path);
  }
  std::sort(left.begin(), left.end());
  return left;
}
