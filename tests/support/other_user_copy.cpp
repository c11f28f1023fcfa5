// The build as the other user runs it. In a checkout that lies in a private folder (a home folder
// of mode 700) that user cannot reach the build's programs, the libraries their run paths name,
// the harness or the assets; so the build is installed, as a person installs it (`cmake
// --install`: run paths of the folder's own), into a folder of /tmp that everyone may enter. Each
// test process makes its own when first asked, from the build as it is then (never an earlier
// build's), so parallel tests and parallel runs of CTest share nothing; it goes when the process
// ends, however it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "tests/support/other_user.h"
#include "tests/support/run_tool.h"

namespace fs = std::filesystem;

namespace {

const char kSetpriv[] = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// The sanitizers' options that may name suppression files (CTest gives them those of
// tests/sanitizers, in the checkout).
const char* const kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"};

struct Copy {
  std::string folder;
  std::string failure;  // why it could not be made ("" when it was)
};

// Under /tmp rather than TMPDIR, which may be a folder of the user's own that others cannot enter.
Copy MakeCopy() {
  Copy copy;
  std::string pattern = "/tmp/orvella-others-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    copy.failure = "no folder for the other user's copy in /tmp";
    return copy;
  }
  copy.folder = pattern;
  RemoveWhenProcessEnds(copy.folder);
  // The default component holds every install rule; naming it keeps the build's own
  // install_manifest.txt, a person's record of where they installed, as it was.
  ToolResult install = RunCommand("umask 022 && " + std::string(ORVELLA_CMAKE_COMMAND) + " --install " +
                                  ORVELLA_BUILD_DIR + " --prefix " + copy.folder + " --component Unspecified");
  if (install.status != 0) copy.failure = "the build could not be installed for the other user:\n" + install.out;
  chmod(copy.folder.c_str(), 0755);
  return copy;
}

std::atomic<bool> gMade{false};

const Copy& TheCopy() {
  static const Copy copy = [] {
    Copy made = MakeCopy();
    gMade = true;
    return made;
  }();
  if (!copy.failure.empty()) ADD_FAILURE() << copy.failure;
  return copy;
}

}  // namespace

bool CanRunAsOtherUser() { return geteuid() == 0 && RunCommand("command -v setpriv").status == 0; }

std::string OtherUserCopy() { return TheCopy().folder; }

std::string OtherUserCopyIfMade() { return gMade ? TheCopy().folder : std::string(); }

std::string OtherUserToolPath(const std::string& name) { return OtherUserCopy() + "/bin/" + name; }

std::string AsOtherUser() {
  // The suppression files as the environment names them now, copied beside the build's copy.
  static std::mutex copying;
  std::lock_guard<std::mutex> lock(copying);
  std::string line = kSetpriv, environment;
  if (OtherUserCopy().empty()) return line;  // no copy: said as a failure already
  for (const char* name : kSanitizerOptions) {
    const char* value = getenv(name);
    if (!value || std::string(value).find("suppressions=") == std::string::npos) continue;
    std::istringstream options(value);
    std::string rewritten;
    for (std::string option; std::getline(options, option, ':');) {
      if (option.rfind("suppressions=", 0) == 0) {
        // Replaced whole, never rewritten under a program that reads it.
        const std::string file = OtherUserCopy() + "/" + name + ".supp", made = file + ".new";
        std::error_code error;
        fs::copy_file(option.substr(13), made, fs::copy_options::overwrite_existing, error);
        if (!error) {
          chmod(made.c_str(), 0644);
          fs::rename(made, file, error);
        }
        if (error) ADD_FAILURE() << "the suppressions of " << name << " could not be copied: " << error.message();
        option = "suppressions=" + file;
      }
      rewritten += (rewritten.empty() ? "" : ":") + option;
    }
    environment += " " + std::string(name) + "=" + ShellQuoted(rewritten);
  }
  return environment.empty() ? line : line + " env" + environment;
}
