// What the engine cannot take is logged, with why in words: a pack it cannot open, whatever the
// cause, and the sound device's window, buffer and timer it cannot have.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "audio_engine/debug.h"
#include "audio_engine/direct_sound_system.h"
#include "audio_engine/vex_file.h"
#include "platform/dsound/dsound_test_control.h"
#include "tests/support/other_user.h"
#include "tests/support/short_memory.h"
#include "tests/support/temp_folder.h"

using namespace Tarn;

namespace {

// What the engine logs while `body` runs.
std::vector<std::string> Said(const std::function<void()>& body) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  SetMessageSink([](const std::string&, const std::string&) {});
  body();
  SetMessageSink(nullptr);
  SetLogSink(nullptr);
  return lines;
}

// No thread can be made meanwhile: every new thread's stack is larger than the room left in the
// address space, and than any stack kept from a thread that ended.
class NoNewThreads {
 public:
  NoNewThreads() {
    pthread_getattr_default_np(&mBefore);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 40);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
    getrlimit(RLIMIT_AS, &mLimit);
    rlimit held = mLimit;
    held.rlim_cur = (rlim_t)(AddressSpaceInUse() + (64u << 20));
    setrlimit(RLIMIT_AS, &held);
  }
  ~NoNewThreads() {
    setrlimit(RLIMIT_AS, &mLimit);
    pthread_setattr_default_np(&mBefore);
    pthread_attr_destroy(&mBefore);
  }

 private:
  pthread_attr_t mBefore;
  rlimit mLimit{};
};

}  // namespace

TEST(EngineLogLines, WhatTheEngineCannotTakeIsSaidWithWhy) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const bool sanitizer = true;  // its own address space is beyond any limit, and it makes threads its own way
#else
  const bool sanitizer = false;
#endif
  TempFolder dir;
  const std::string locked = dir.File("Locked.VEX"), pipe = dir.File("Pipe.VEX"), loop = dir.File("Loop.VEX");
  const std::string away = dir.Path() + "/away/Music.VEX";
  std::ofstream(locked, std::ios::binary) << std::string(64, '\0');
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
  DSoundTest::UseManualDevice(true);
  auto pack = [](const std::string& path) { return [path] { cVexFile file{cString(path)}; }; };
  auto notOpened = [](const std::string& path, const std::string& why) {
    return "The music pack " + path + " cannot be opened: " + why + "; the engine goes on without it";
  };
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string line;
    bool asAnotherUser;  // who may not read the locked pack
    bool underLimits;    // needs the memory limit the sanitizers cannot run under
  };
  const Case cases[] = {
      {"a pack it may not read", pack(locked), notOpened(locked, "it may not be read (error 5)"), true, false},
      {"a pack whose folder is not there", pack(away), notOpened(away, "its folder is not there (error 3)"), false,
       false},
      {"a pack that is no plain file", pack(pipe), notOpened(pipe, "it is no plain file (error 222)"), false, false},
      {"a pack whose links lead round in a loop", pack(loop),
       notOpened(loop, "its links lead round in a loop (error 1921)"), false, false},
      {"a window the device refuses", [] { cTarnDirectSoundSystem output((HWND)(uintptr_t)0xDEAD0); },
       "The sound device refused the music's window: a value given to the call is not a valid one (error "
       "0x80070057); the engine stays silent, and tries again at its next start",
       false, false},
      {"a buffer the device does not give",
       [] {
         cTarnDirectSoundSystem output(nullptr);
         cTarnDirectSoundPlayer player(&output);
         DSoundTest::FailSecondaryBuffers(true);
         player.SetSource(nullptr, nullptr);
         DSoundTest::FailSecondaryBuffers(false);
       },
       "The sound device gave the music no buffer to play: the sound device is taken by another program (error "
       "0x8878000A); the music is silent",
       false, false},
      {"a timer that does not start",
       [] {
         cTarnDirectSoundSystem output(nullptr);
         NoNewThreads none;
         output.Start();
       },
       "The music's timer could not be started: its thread could not be made, short of memory (error 8); the music is "
       "silent", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.underLimits && sanitizer) continue;
    if (!c.asAnotherUser) {
      EXPECT_EQ(Said(c.body), std::vector<std::string>{c.line});
      continue;
    }
    OtherUserRun run =
        WithUnreadableFiles({dir.Path()}, {locked}, [&] { return Said(c.body) == std::vector<std::string>{c.line}; });
    if (run != OtherUserRun::kSkipped) {
      EXPECT_EQ(run, OtherUserRun::kPassed) << "not said as " << c.line;
    }
  }
  DSoundTest::UseManualDevice(false);
}
