// Tests of the log writer (stamp, fresh file per run, wrap-around, threads, errors on standard
// error, its file taken away, a flush that failed or no file left to open while it runs) and
// TFailure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/base/failure.h"
#include "core/base/log.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/host_file.h"
#include "tests/support/no_free_files.h"
#include "tests/support/other_user.h"
#include "tests/support/short_memory.h"
#include "tests/support/temp_folder.h"

namespace {
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = mTemp.Path() + "/user/data";
    SetLogPath(mFolder.c_str());
    mFile = mFolder + "/logfile.txt";
  }
  void TearDown() override { SetLogPath(nullptr); }

  TempFolder mTemp;
  std::string mFolder;
  std::string mFile;
};

const std::regex kEntry(R"(^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} \d{2} \d{2}:\d{2}:\d{2} \d{4}: (.*)$)");

// The messages of a log's entries, in order; lines that are no entry as they stand.
std::vector<std::string> Messages(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> messages;
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    messages.push_back(std::regex_match(line, m, kEntry) ? std::string(m[2]) : line);
  return messages;
}
}  // namespace

TEST_F(LogTest, EachRunStartsAFreshFileWithStampedEntries) {
  EXPECT_STREQ(GetLogPath().c_str(), mFile.c_str());
  LogPrintf("first %d", 1);
  // A second run over the same folder deletes the old log.
  SetLogPath(mFolder.c_str());
  LogPrintf("hello %d %s", 5, "x");
  LogPrintf("%s", "100%d literal");
  std::istringstream lines(ReadHostFile(mFile));
  std::string line;
  std::vector<std::string> messages;
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kEntry)) << line;
    messages.push_back(m[2]);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"hello 5 x", "100%d literal"}));
}

TEST_F(LogTest, WrapsBackToTheMiddleWithTheBanner) {
  std::string filler(200, 'f');
  size_t size = 0;
  while (size <= kLogWrapLimit) {
    LogPrintf("%s", filler.c_str());
    size = ReadHostFile(mFile).size();
  }
  std::string before = ReadHostFile(mFile);
  LogPrintf("after the wrap");
  std::string after = ReadHostFile(mFile);
  // The old tail beyond the new entry is not truncated.
  EXPECT_EQ(after.size(), before.size());
  std::string banner(kLogWrapBanner);
  ASSERT_EQ(after.compare(kLogWrapTarget, banner.size(), banner), 0);
  size_t entryStart = kLogWrapTarget + banner.size();
  size_t entryEnd = after.find('\n', entryStart);
  std::string entry = after.substr(entryStart, entryEnd - entryStart);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(entry, m, kEntry)) << entry;
  EXPECT_EQ(m[2], "after the wrap");
  EXPECT_EQ(after.compare(0, kLogWrapTarget, before, 0, kLogWrapTarget), 0);

  // The next entry follows on, with no second banner.
  LogPrintf("next");
  std::string again = ReadHostFile(mFile);
  EXPECT_EQ(again.find(banner, entryEnd), std::string::npos);
  EXPECT_NE(again.find(": next\n", entryEnd), std::string::npos);
}

TEST_F(LogTest, ThreadsNeverTearLines) {
  const int kThreads = 4, kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) LogPrintf("thread %d line %d %s", t, i, "abcdefghijklmnop");
    });
  }
  for (auto& th : threads) th.join();
  std::istringstream lines(ReadHostFile(mFile));
  std::string line;
  int count = 0;
  const std::regex body(R"(thread \d line \d+ abcdefghijklmnop)");
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kEntry)) << line;
    std::string message = m[2];
    ASSERT_TRUE(std::regex_match(message, body)) << line;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kEach);
}

TEST_F(LogTest, MemoryMaxFormAndLoggingOff) {
  SetLogPath("__MEMORYMAX__=123456");
  EXPECT_EQ(GetLogMemoryLimit(), 123456);
  EXPECT_STREQ(GetLogPath().c_str(), mFile.c_str());  // the path is untouched
  SetLogPath("__MEMORYMAX__=-5");
  EXPECT_EQ(GetLogMemoryLimit(), 0);
  SetLogPath("__MEMORYMAX__=99999999999");
  EXPECT_EQ(GetLogMemoryLimit(), 2147483647);

  SetLogPath(nullptr);
  EXPECT_STREQ(GetLogPath().c_str(), "");
  LogPrintf("dropped");
  EXPECT_EQ(ReadHostFile(mFile), "");
}

TEST_F(LogTest, UnopenableFileDropsEntries) {
  std::string blocker = mTemp.File("plainfile");
  std::ofstream(blocker) << "x";
  SetLogPath((blocker + "/sub").c_str());  // a folder under a plain file cannot exist
  LogPrintf("nowhere to go");
  EXPECT_EQ(ReadHostFile(blocker), "x");
}

// A log that cannot be kept is said on standard error at once, with where and why: a folder
// standing where the file goes (with something in it or empty: either is left as it is), or what
// stands where its folder, or a folder on the way to it, goes (a file, a link that loops, a link
// to nothing). A log that can be kept says nothing.
TEST_F(LogTest, ALogThatCannotBeKeptIsSaid) {
  std::ofstream(mTemp.File("plainfile")) << "x";
  std::filesystem::create_directories(mTemp.File("full/logfile.txt/inside"));
  std::filesystem::create_directories(mTemp.File("empty/logfile.txt"));
  std::filesystem::create_symlink("loop", mTemp.File("loop"));
  std::filesystem::create_symlink(mTemp.File("gone"), mTemp.File("nowhere"));
  const struct {
    std::string folder;
    std::string said;  // "" for nothing
  } cases[] = {
      {mTemp.File("full"), "No log is kept: a folder stands where it goes (" + mTemp.File("full") +
                               "/logfile.txt). Move that folder away or rename it, and the next start keeps one.\n"},
      {mTemp.File("plainfile") + "/sub",
       "No log is kept: a file stands where a folder on the way to its folder goes (" + mTemp.File("plainfile") +
           "), so that its folder (" + mTemp.File("plainfile") + "/sub) cannot be made.\n"},
      {mTemp.File("loop"), "No log is kept: a link that loops stands where its folder goes (" + mTemp.File("loop") +
                               ").\n"},
      {mTemp.File("nowhere") + "/game", "No log is kept: a link to nothing stands where a folder on the way to its "
                                        "folder goes (" + mTemp.File("nowhere") + "), so that its folder (" +
                                            mTemp.File("nowhere") + "/game) cannot be made.\n"},
      {mTemp.File("empty"), "No log is kept: a folder stands where it goes (" + mTemp.File("empty") +
                                "/logfile.txt). Move that folder away or rename it, and the next start keeps one.\n"},
      {mFolder, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    testing::internal::CaptureStderr();
    SetLogPath(c.folder.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  EXPECT_TRUE(std::filesystem::is_directory(mTemp.File("full/logfile.txt/inside")));
  EXPECT_TRUE(std::filesystem::is_directory(mTemp.File("empty/logfile.txt")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(mTemp.File("gone"))));
  LogPrintf("kept");
  EXPECT_NE(ReadHostFile(mFile).find(": kept\n"), std::string::npos);
}

// A log the system refuses for a reason of its own (a folder the player may not write to: the
// test's child gives up root for the user nobody) is said with why, in the words and code a
// failed save has.
TEST_F(LogTest, ALogTheSystemRefusesIsSaidWithWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  const std::string locked = mTemp.File("locked"), open = mTemp.File("open");
  std::filesystem::create_directories(locked);
  std::filesystem::create_directories(open);
  chmod(mTemp.Path().c_str(), 0755);
  const std::string said = open + "/said.txt";
  OtherUserRun run = WithUnreadableFiles({open}, {}, [&] {
    testing::internal::CaptureStderr();
    SetLogPath(locked.c_str());
    std::ofstream(said) << testing::internal::GetCapturedStderr();
    return true;
  });
  if (run == OtherUserRun::kSkipped) GTEST_SKIP() << "the user nobody cannot reach the test's folder";
  ASSERT_EQ(run, OtherUserRun::kPassed);
  EXPECT_EQ(ReadHostFile(said), "No log is kept: " + locked +
                                    "/logfile.txt cannot be written: the game may not write there (error 5).\n");
  EXPECT_FALSE(std::filesystem::exists(locked + "/logfile.txt"));
}

TEST_F(LogTest, FailureReporterLogsSourcePosition) {
  ASSERT_NE(gFailure, nullptr);
  gFailure->Report("parameter index out of range", 42, "particles.cpp");
  std::string text = ReadHostFile(mFile);
  EXPECT_NE(text.find(": particles.cpp(42): parameter index out of range\n"), std::string::npos) << text;
}

// An error goes to the file as any entry does and, as its message alone, to standard error;
// ordinary entries stay in the file.
TEST_F(LogTest, ErrorsAlsoGoToStandardError) {
  testing::internal::CaptureStderr();
  LogPrintf("just a note");
  LogError("Lua error: %s", "mainloop.lua:3: boom");
  LogError("parse error!\n");
  SetLogPath(nullptr);
  LogError("while the log is off");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Lua error: mainloop.lua:3: boom\nparse error!\nwhile the log is off\n");

  std::istringstream file(ReadHostFile(mFile));
  std::vector<std::string> messages;
  std::smatch m;
  for (std::string line; std::getline(file, line);)
    if (std::regex_match(line, m, kEntry)) messages.push_back(m[2]);
  EXPECT_EQ(messages, (std::vector<std::string>{"just a note", "Lua error: mainloop.lua:3: boom", "parse error!"}));
}

// Short of memory, an entry is still written, its message cut to what a buffer on the stack holds
// when the whole of it cannot be made: the log says what went wrong when memory ran out.
TEST_F(LogTest, EntriesAreWrittenWhenTheirMessageCannotBeMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  const std::string longText(1u << 20, 'x');  // more than the room the child has
  ChildEnd end = InShortMemoryChild(64u << 10, [&] {
    LogError("short of memory %d: %s", 42, longText.c_str());
    return true;
  });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
  std::string log = ReadHostFile(mFile);
  EXPECT_NE(log.find(": short of memory 42: xxxx"), std::string::npos) << log.substr(0, 200);
  EXPECT_LT(log.size(), 1024u);
}

// The log's file taken away or changed while the program runs: removed with its folder (as a
// player clearing the game's folder does), removed alone, cut short, or replaced by another file.
// The next entry never lands past the file's end (no run of NUL bytes before it): a removed log
// is made again, its folder too, and begins with an entry saying so; a cut or replaced one is
// written on from its end.
TEST_F(LogTest, ALogTakenAwayWhileTheProgramRunsIsMadeAgainClean) {
  namespace fs = std::filesystem;
  const std::string kept = mTemp.File("kept.txt");
  const struct {
    const char* name;
    std::function<void()> change;
    std::string left;  // what the file holds before the entries after the change
    std::vector<std::string> after;
  } cases[] = {
      {"folder removed", [&] { fs::remove_all(mTemp.Path() + "/user"); }, "", {kLogRemade, "after", "after again"}},
      {"file removed", [&] { fs::remove(mFile); }, "", {kLogRemade, "after", "after again"}},
      {"cut short", [&] { fs::resize_file(mFile, 10); }, "", {"after", "after again"}},
      {"replaced", [&] {
         fs::rename(mFile, kept);
         std::ofstream(mFile) << "another file\n";
       },
       "another file\n", {"another file", "after", "after again"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLogPath(mFolder.c_str());
    LogPrintf("before the change, a line long enough to leave a gap where it was");
    LogPrintf("before the change, again");
    std::string before = ReadHostFile(mFile);
    c.change();
    LogPrintf("after");
    LogPrintf("after again");
    std::string text = ReadHostFile(mFile);
    EXPECT_EQ(text.find('\0'), std::string::npos) << text;
    if (std::string(c.name) == "cut short") {
      ASSERT_GE(text.size(), 10u);
      EXPECT_EQ(text.substr(0, 10), before.substr(0, 10));
      EXPECT_EQ(Messages(text.substr(10)), c.after) << text;
    } else {
      EXPECT_EQ(text.compare(0, c.left.size(), c.left), 0) << text;
      EXPECT_EQ(Messages(text), c.after) << text;
    }
  }
  // The file moved away keeps what was logged before.
  EXPECT_EQ(Messages(ReadHostFile(kept)), (std::vector<std::string>{
                                              "before the change, a line long enough to leave a gap where it was",
                                              "before the change, again"}));
}

// A log whose folder cannot be made again (a plain file, a link to nothing or a link that loops
// stands where it or a folder on the way to it was), or whose place a pipe took, is said once on
// standard error, with why: what stands in the folder's way in the words the start says it in;
// entries logged meanwhile are dropped (none goes into the pipe, which would hold the game up once
// full), and the log goes on when it can be made again.
TEST_F(LogTest, ALogThatCannotBeMadeAgainIsSaidOnce) {
  namespace fs = std::filesystem;
  const std::string above = mTemp.Path() + "/user";
  const struct {
    const char* name;
    std::string place;  // what is laid in the way, removed after
    std::function<void(const std::string&)> lay;
    std::string said;
  } cases[] = {
      {"a file where its folder was", mFolder, [](const std::string& at) { std::ofstream(at) << "in the way"; },
       "The log cannot be written: a file stands where its folder goes (" + mFolder + ").\n"},
      {"a link to nothing where its folder was", mFolder,
       [&](const std::string& at) { fs::create_symlink(mTemp.File("gone"), at); },
       "The log cannot be written: a link to nothing stands where its folder goes (" + mFolder + ").\n"},
      {"a link that loops where its folder was", mFolder,
       [](const std::string& at) { fs::create_symlink(fs::path(at).filename(), at); },
       "The log cannot be written: a link that loops stands where its folder goes (" + mFolder + ").\n"},
      {"a file where a folder on the way was", above, [](const std::string& at) { std::ofstream(at) << "in the way"; },
       "The log cannot be written: a file stands where a folder on the way to its folder goes (" + above +
           "), so that its folder (" + mFolder + ") cannot be made.\n"},
      {"a pipe where it was", mFile, [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
       "The log cannot be written: something that is not a file stands where it goes (" + mFile + ").\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLogPath(mFolder.c_str());
    LogPrintf("before");
    fs::remove_all(c.place);
    c.lay(c.place);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReturnsWithoutWaiting(mFile, [] {
      LogPrintf("dropped");
      LogPrintf("dropped again");
    }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    if (c.place == mFile) {
      // Nothing went into the pipe: opened at both ends, it holds nothing to read.
      int fd = open(mFile.c_str(), O_RDONLY | O_NONBLOCK);
      char byte;
      EXPECT_LE(read(fd, &byte, 1), 0);
      close(fd);
    }
    fs::remove(c.place);
    LogPrintf("kept");
    EXPECT_EQ(Messages(ReadHostFile(mFile)), (std::vector<std::string>{kLogRemade, "kept"}));
  }
}

// The descriptor of the file held open stops taking writes while the path still names a file
// that takes them, as a removable disk that went and came back leaves it: the entry whose flush
// failed is not kept for later, and the next opens the file anew and is written.
TEST_F(LogTest, AFlushThatFailedOpensTheFileAnewForTheNextEntry) {
  LogPrintf("before");
  // The log's own descriptor, made read-only in place.
  const std::filesystem::path file = std::filesystem::canonical(mFile);
  int held = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(entry.path(), ec) == file) held = std::stoi(entry.path().filename().string());
  }
  ASSERT_GE(held, 0);
  int readOnly = open(mFile.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  ASSERT_EQ(dup3(readOnly, held, O_CLOEXEC), held);
  close(readOnly);
  LogPrintf("lost");
  LogPrintf("after");
  EXPECT_EQ(Messages(ReadHostFile(mFile)), (std::vector<std::string>{"before", "after"}));
}

// A program that has used up its open files still logs: the log is held open from the start.
// One that has used them up before its log is opened is told so on standard error.
TEST_F(LogTest, TheLogKeepsItsLinesWhenNoFileCanBeOpened) {
  if (kSanitizerNeedsFreeFiles) GTEST_SKIP() << "the sanitizer's type checks need files of their own";
  LogPrintf("before the limit");
  EXPECT_TRUE(InChildWithoutFreeFiles([] {
    LogPrintf("under the limit");
    LogError("an error under the limit");
    return true;
  }));
  EXPECT_EQ(Messages(ReadHostFile(mFile)),
            (std::vector<std::string>{"before the limit", "under the limit", "an error under the limit"}));

  SetLogPath(nullptr);
  const std::string said = mTemp.File("stderr.txt");
  EXPECT_TRUE(InChildWithoutFreeFiles(
      [&] {
        SetLogPath(mFolder.c_str());
        LogPrintf("nowhere to go");
        return true;
      },
      said.c_str()));
  EXPECT_EQ(ReadHostFile(said), "No log is kept: too many files are open (" + mFile + ").\n");
}
