// Output and timer on the manual DirectSound device and the manual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "audio_engine/debug.h"
#include "audio_engine/direct_sound_system.h"
#include "audio_engine/update_list.h"
#include "platform/dsound/dsound_test_control.h"
#include "platform/test_control.h"
#include "tests/support/failing_new.h"
#include "tests/support/guard.h"
#include "tests/support/short_memory.h"

using namespace Tarn;

namespace {

// A source whose bytes count up, so the written ring shows what was read where.
class CountingReader : public cIReader {
 public:
  int Open() override { return 0; }
  int Close() override { return 0; }
  int Read(void* buffer, uint32_t count, uint32_t* read) override {
    uint32_t n = mShort ? count / 2 : count;
    for (uint32_t i = 0; i < n; i++) ((uint8_t*)buffer)[i] = (uint8_t)(mNext++);
    *read = n;
    return 0;
  }
  int GetSize(uint32_t*) override { return 3; }
  uint32_t mNext = 0;
  bool mShort = false;
};

struct Counter : cIUpdate {
  int Update() override {
    ++ticks;
    return 0;
  }
  std::atomic<int> ticks{0};
};

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DSoundTest::UseManualDevice(true);
    DSoundTest::EnableTap(true);
    output = std::make_unique<cTarnDirectSoundSystem>(nullptr);
    ASSERT_NE(output->Device(), nullptr);
  }
  void TearDown() override {
    output.reset();
    DSoundTest::EnableTap(false);
  }
  std::unique_ptr<cTarnDirectSoundSystem> output;
};

}  // namespace

TEST_F(OutputTest, RefillsOfTheRingWrapAndReportWhatWasDelivered) {
  CountingReader source;
  cTarnDirectSoundPlayer player(output.get());
  ASSERT_EQ(player.SetSource(&source, nullptr), 0);
  ASSERT_EQ(player.Play(), 0);
  EXPECT_EQ(player.Update(), 0);  // cursor equal to the write position: nothing written
  EXPECT_TRUE(DSoundTest::TakeWrites().empty());
  DSoundTest::AdvanceFrames(7000);  // 28000 bytes
  output->Update();
  auto writes = DSoundTest::TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, 0u);
  EXPECT_EQ(writes[0].bytes.size(), 28000u);
  DSoundTest::AdvanceFrames(2000);  // 8000 bytes: crosses the end of the 32768-byte ring
  output->Update();
  writes = DSoundTest::TakeWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].offset, 28000u);
  EXPECT_EQ(writes[0].bytes.size(), 32768u - 28000u);
  EXPECT_EQ(writes[1].offset, 0u);
  EXPECT_EQ(writes[1].bytes.size(), 8000u - (32768u - 28000u));
  EXPECT_EQ(writes[1].bytes[0], (uint8_t)(28000 + 32768 - 28000));
  EXPECT_EQ(player.WritePosition(), (28000u + 8000u) % 32768u);
  // A source that delivers half: only that is reported at unlock.
  source.mShort = true;
  DSoundTest::AdvanceFrames(100);
  output->Update();
  writes = DSoundTest::TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes.size(), 200u);
}

TEST_F(OutputTest, PauseStopsTheBufferAndUnpauseRefillsThePlayedSpan) {
  CountingReader source;
  cTarnDirectSoundPlayer player(output.get());
  player.SetSource(&source, nullptr);
  player.Play();
  DSoundTest::AdvanceFrames(500);
  player.Stop();  // "Pause"
  EXPECT_EQ(DSoundTest::PlayingBufferCount(), 0);
  output->Update();
  EXPECT_TRUE(DSoundTest::TakeWrites().empty());
  DSoundTest::AdvanceFrames(500);  // a stopped buffer does not move
  player.Play();  // "Unpause"
  output->Update();
  auto writes = DSoundTest::TakeWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes.size(), 2000u);
}

// Without a device, or without its primary buffer, the output stays silent, and says so.
TEST_F(OutputTest, WithoutADeviceTheOutputStaysSilent) {
  std::vector<std::string> lines;
  SetLogSink([&](const std::string& line) { lines.push_back(line); });
  output.reset();
  DSoundTest::FailDeviceCreation(true);
  cTarnDirectSoundSystem none(nullptr);
  EXPECT_EQ(none.Device(), nullptr);
  DSoundTest::FailDeviceCreation(false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("The music has no sound device: there is no sound device (error 0x88780078); ", 0), 0u) << lines[0];
  DSoundTest::FailPrimaryBuffer(true);
  cTarnDirectSoundSystem noPrimary(nullptr);
  EXPECT_EQ(noPrimary.SetupResult(), 12);
  DSoundTest::FailPrimaryBuffer(false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "The sound device gave the music no primary buffer: its output format is the device's own");
  cTarnDirectSoundPlayer player(nullptr);
  EXPECT_EQ(player.Play(), 13);
  EXPECT_EQ(player.Stop(), 13);
  SetLogSink(nullptr);
}

// A device memory kept from opening (no stack for its mixing thread under an address-space limit)
// is said as that, not as a device that is not there.
TEST(OutputShortOfMemory, ADeviceThatCouldNotBeOpenedIsNotSaidToBeMissing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  DSoundTest::UseManualDevice(false);
  ChildEnd end = InChildWithNoRoomForAThread([] {
    std::string said;
    SetLogSink([&](const std::string& line) { said += line; });
    cTarnDirectSoundSystem none(nullptr);
    SetLogSink(nullptr);
    std::fprintf(stderr, "%s\n", said.c_str());
    return none.Device() == nullptr &&
           said.rfind("The music could not open the sound device: short of memory (error 0x8007000E); the engine stays "
                      "silent, and tries again at its next start",
                      0) == 0;
  });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
}

TEST(UpdateList, ChangesDuringARunApplyAfterIt) {
  cUpdateList list;
  Counter a, b;
  struct Changer : cIUpdate {
    cUpdateList* list;
    cIUpdate* add;
    cIUpdate* self;
    int runs = 0;
    int Update() override {
      runs++;
      list->Add(add);
      list->Add(add);  // listed once
      list->Add(self);
      list->Remove(self);  // an addition then a removal of the same object: removed
      return 0;
    }
  } changer;
  changer.list = &list;
  changer.add = &a;
  changer.self = &changer;
  list.Add(&changer);
  list.Add(&b);
  list.Run();
  EXPECT_EQ(changer.runs, 1);
  EXPECT_EQ(b.ticks, 1);
  EXPECT_EQ(a.ticks, 0);  // added during the run: ticked from the next one
  EXPECT_FALSE(list.Contains(&changer));
  list.Run();
  EXPECT_EQ(a.ticks, 1);
  EXPECT_EQ(changer.runs, 1);
  EXPECT_EQ(list.Size(), 2u);
}

TEST(UpdateList, ARemovalThenAnAdditionDuringARunKeepsTheMember) {
  // "Pause" then "Unpause" from the game's thread while a tick runs: still playing after it.
  cUpdateList list;
  Counter player;
  struct Toggler : cIUpdate {
    cUpdateList* list;
    cIUpdate* player;
    int Update() override {
      list->Remove(player);
      list->Add(player);
      return 0;
    }
  } toggler;
  toggler.list = &list;
  toggler.player = &player;
  list.Add(&toggler);
  list.Add(&player);
  list.Run();
  EXPECT_TRUE(list.Contains(&player));
  EXPECT_EQ(list.Size(), 2u);
}

// A member's Update that throws (short of memory, say) ends that run, and the list is free
// again: the next run ticks every member, changes and look-ups go through at once. Changes
// queued during the failed run are applied as it ends.
TEST(UpdateList, AMemberThatThrowsLeavesTheListFree) {
  cUpdateList list;
  Counter before, after, queued;
  struct Thrower : cIUpdate {
    cUpdateList* list;
    cIUpdate* add;
    int throws = 1;
    int Update() override {
      if (throws-- <= 0) return 0;
      list->Add(add);
      throw std::bad_alloc();
    }
  } thrower;
  thrower.list = &list;
  thrower.add = &queued;
  list.Add(&before);
  list.Add(&thrower);
  list.Add(&after);
  EXPECT_THROW(list.Run(), std::bad_alloc);
  EXPECT_EQ(before.ticks, 1);
  EXPECT_EQ(after.ticks, 0);  // the run ended at the throw
  // Every call below would wait for the flag for ever, were it still taken.
  EXPECT_TRUE(list.Contains(&queued));
  EXPECT_EQ(list.Size(), 4u);
  list.Remove(&before);
  list.Run();
  EXPECT_EQ(before.ticks, 1);
  EXPECT_EQ(after.ticks, 1);
  EXPECT_EQ(queued.ticks, 1);
  list.Clear();
  EXPECT_EQ(list.Size(), 0u);
}

// The same through the engine's output: the timer's tick meets a throwing member, and "Pause"
// and "Unpause" from the game's thread still go through, the player ticked again.
TEST(UpdateList, PauseAndUnpauseAfterATickThatThrew) {
  DSoundTest::UseManualDevice(true);
  cTarnDirectSoundSystem output(nullptr);
  CountingReader source;
  cTarnDirectSoundPlayer player(&output);
  player.SetSource(&source, nullptr);
  struct Thrower : cIUpdate {
    int Update() override { throw std::bad_alloc(); }
  } thrower;
  output.Updates().Add(&thrower);
  player.Play();
  EXPECT_THROW(output.Update(), std::bad_alloc);
  output.Updates().Remove(&thrower);
  player.Stop();  // "Pause"
  EXPECT_FALSE(output.Updates().Contains(&player));
  player.Play();  // "Unpause"
  DSoundTest::AdvanceFrames(882);
  uint32_t read = source.mNext;
  output.Update();
  EXPECT_GT(source.mNext, read);  // refilled: the player was ticked
  output.Updates().Clear();
}

// Short of memory during a run, a removal is still made at once (it needs no memory: the
// member's place is marked), and drops an addition of that member queued before it; an addition
// that finds no room in the queue is dropped. A member on its way out never stays listed.
TEST(UpdateList, ChangesDuringARunWithoutMemory) {
  cUpdateList list;
  Counter doomed, other, extra;
  std::vector<Counter> queued(64);  // the queue's room
  struct Changer : cIUpdate {
    cUpdateList* list;
    cIUpdate* doomed;
    cIUpdate* extra;
    std::vector<Counter>* queued;
    int refused = 0;
    int Update() override {
      for (Counter& c : *queued) list->Add(&c);
      FailingNew::Scope out;
      list->Add(extra);
      list->Remove(doomed);
      list->Remove(&queued->front());
      refused = FailingNew::Refused();
      return 0;
    }
  } changer;
  changer.list = &list;
  changer.doomed = &doomed;
  changer.extra = &extra;
  changer.queued = &queued;
  list.Add(&changer);
  list.Add(&doomed);
  list.Add(&other);
  list.Run();
  EXPECT_EQ(changer.refused, 1);  // the addition alone
  EXPECT_EQ(doomed.ticks, 0);     // removed before its turn
  EXPECT_EQ(other.ticks, 1);
  EXPECT_FALSE(list.Contains(&doomed));
  EXPECT_FALSE(list.Contains(&extra));
  EXPECT_FALSE(list.Contains(&queued.front()));
  EXPECT_TRUE(list.Contains(&queued.back()));
  EXPECT_EQ(list.Size(), 2u + 63u);
}

// The game's thread holds a lock that a member's Update waits for, and removes another member
// meanwhile. The removal returns at once, with memory or without, and the member removed is never
// ticked after it (its owner may destroy it then); the run goes on once the lock is let go. A
// removal that waited for the run would have the two wait for each other: the member gives up
// after its guard instead, so that the test ends.
TEST(UpdateList, ARemovalFromAnotherThreadNeverWaitsForTheRun) {
  // A lock the member waits for with a guard.
  struct GameLock {
    std::mutex mutex;
    std::condition_variable freed;
    bool held = false;
  };
  for (bool memory : {true, false}) {
    SCOPED_TRACE(memory ? "with memory" : "without memory");
    cUpdateList list;
    GameLock gameLock;
    struct Waiting : cIUpdate {
      GameLock* lock;
      std::atomic<bool> entered{false};
      bool gaveUp = false;
      int Update() override {
        entered = true;
        entered.notify_all();
        std::unique_lock<std::mutex> hold(lock->mutex);
        gaveUp = !lock->freed.wait_for(hold, std::chrono::milliseconds(GuardMs(10000)), [&] { return !lock->held; });
        return 0;
      }
    } waiting;
    waiting.lock = &gameLock;
    struct Removed : cIUpdate {
      std::atomic<bool> gone{false};
      std::atomic<int> ticksAfter{0};
      int Update() override {
        if (gone) ticksAfter++;
        return 0;
      }
    } removed;
    std::vector<Counter> added(64);  // the queue's room, taken by additions during the run
    list.Add(&waiting);
    list.Add(&removed);
    gameLock.held = true;
    std::thread game([&] {
      waiting.entered.wait(false);
      for (Counter& c : added) list.Add(&c);
      {
        FailingNew::Scope out(memory ? 1000000 : 0);
        list.Remove(&removed);
      }
      removed.gone = true;
      std::lock_guard<std::mutex> hold(gameLock.mutex);
      gameLock.held = false;
      gameLock.freed.notify_all();
    });
    list.Run();
    game.join();
    EXPECT_FALSE(waiting.gaveUp);
    EXPECT_EQ(removed.ticksAfter.load(), 0);
    EXPECT_FALSE(list.Contains(&removed));
    EXPECT_TRUE(list.Contains(&waiting));
    EXPECT_EQ(list.Size(), 1u + added.size());
  }
}

// The one removal that waits: of the member whose Update runs at that moment on another thread,
// which returns before the removal does, since the member's owner may destroy it next.
TEST(UpdateList, ARemovalOfTheMemberTickingNowReturnsAfterItsUpdate) {
  cUpdateList list;
  struct Ticking : cIUpdate {
    std::atomic<bool> entered{false}, asked{false}, returned{false};
    int Update() override {
      entered = true;
      entered.notify_all();
      asked.wait(false);
      returned = true;
      return 0;
    }
  } ticking;
  Counter after;
  list.Add(&ticking);
  list.Add(&after);
  bool returnedFirst = false;
  std::thread owner([&] {
    ticking.entered.wait(false);
    ticking.asked = true;
    ticking.asked.notify_all();
    list.Remove(&ticking);
    returnedFirst = ticking.returned;
  });
  list.Run();
  owner.join();
  EXPECT_TRUE(returnedFirst);
  EXPECT_EQ(after.ticks, 1);
  list.Run();
  EXPECT_EQ(after.ticks, 2);
  EXPECT_FALSE(list.Contains(&ticking));
}

TEST(CallbackTimer, TicksAboutFiftyTimesASecondOnTheManualClock) {
  TestControl::UseManualClock(5000);
  Counter counter;
  {
    cCallbackTimer timer;
    timer.SetCallback(&counter, 20, 10);
    ASSERT_EQ(timer.Start(), 0);
    auto waitFor = [&](int n) {
      for (int spin = 0; spin < 2000000 && counter.ticks < n; spin++) std::this_thread::yield();
    };
    waitFor(1);  // the first expiry is immediate
    for (int ms = 0; ms < 1000; ms += 10) {
      int before = counter.ticks;
      TestControl::AdvanceClock(10);
      if ((ms / 10) % 2 == 1) waitFor(before + 1);
    }
    waitFor(51);
    EXPECT_GE(counter.ticks, 50);
    EXPECT_LE(counter.ticks, 52);
  }
  TestControl::UseRealClock();
  cCallbackTimer never;
  EXPECT_EQ(never.Stop(), 0);  // never started: only cancels
}

TEST(CallbackTimer, PauseAndUnpauseAgainstRunningTicks) {
  DSoundTest::UseManualDevice(true);
  TestControl::UseManualClock(1000);
  cTarnDirectSoundSystem output(nullptr);
  CountingReader source;
  cTarnDirectSoundPlayer player(&output);
  player.SetSource(&source, nullptr);
  player.Play();
  ASSERT_EQ(output.Start(), 0);
  std::atomic<bool> done{false};
  // Sound card time and the clock move on together, so the timer ticks throughout.
  std::thread device([&] {
    while (!done) {
      DSoundTest::AdvanceFrames(882);
      TestControl::AdvanceClock(20);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 1000 || (output.Timer()->Ticks() < 50 && i < 10000000); i++) {
    player.Stop();  // "Pause"
    player.Play();  // "Unpause"
  }
  EXPECT_GE(output.Timer()->Ticks(), 50u);
  done = true;
  device.join();
  output.Stop();
  EXPECT_EQ(output.Timer(), nullptr);
  // The player is a member exactly once, whatever the interleaving.
  output.Update();
  EXPECT_TRUE(output.Updates().Contains(&player));
  EXPECT_EQ(output.Updates().Size(), 1u);
  output.Updates().Clear();
  TestControl::UseRealClock();
}
