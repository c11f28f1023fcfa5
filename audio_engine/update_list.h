// cUpdateList: things ticked in order. A change made while a run is in progress (from a member's
// Update or from another thread) never waits for the run: a removal takes effect at once (the run
// skips the member from then on), an addition is queued and applied as the run ends. The run is
// ended on every way out, a member's Update that throws included: the list is then whole and
// free for the next run, change, look-up or clear.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_engine/iupdate.h"

namespace Tarn {

class cUpdateList {
 public:
  cUpdateList();
  // During a run the member is ticked from the next one, or from its turn in this one when it was
  // listed and removed during the run. An addition that cannot be made for want of memory is
  // dropped: that member is not ticked.
  void Add(cIUpdate* item);
  // Never fails and never waits for the run: from its return the member is never ticked again, so
  // its owner may destroy it (its destructor removes it). The one wait: a member whose own Update
  // is running on another thread at that moment is removed once that Update has returned.
  void Remove(cIUpdate* item) noexcept;
  // Ticks every member, then applies the queued additions. A run asked for while another runs on
  // another thread follows it; one asked for from a member's Update does nothing. What a member's
  // Update throws leaves the run there and reaches the caller.
  void Run();
  // Removes every member, as Remove does.
  void Clear();
  bool Contains(cIUpdate* item);
  size_t Size();

 private:
  class cRunEnd;  // ends a run however it ends
  struct Member {
    cIUpdate* item;
    bool gone;  // removed during the run: skipped, and dropped as it ends
  };
  // Waits until `done` holds (mLock held through `lock`).
  template <class Done>
  void WaitLocked(std::unique_lock<std::mutex>& lock, Done done);
  void EndRunLocked() noexcept;

  // Held only for a change or a look-up, never while a member's Update runs.
  std::mutex mLock;
  std::condition_variable mTurn;        // a member's Update or a run ended while someone waited
  std::vector<Member> mMembers;         // guarded by mLock; not resized during a run
  std::vector<cIUpdate*> mAdded;        // guarded by mLock: made during the run; its room kept
  bool mRunning = false;                // guarded by mLock
  std::thread::id mRunner;              // guarded by mLock: the thread ticking the members
  cIUpdate* mTicking = nullptr;         // guarded by mLock: the member whose Update runs now
  int mWaiting = 0;                     // guarded by mLock: threads in WaitLocked
};

}  // namespace Tarn
