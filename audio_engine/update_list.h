// cUpdateList: things ticked in order; additions and removals made while a run is in progress
// (from a member's Update or from another thread) are queued and applied after it. The busy flag
// is given back on every way out of a run, a member's Update that throws included: the list is
// then whole and free for the next run, change, look-up or clear.
#pragma once

#include <atomic>
#include <vector>

#include "audio_engine/critical_section.h"
#include "audio_engine/iupdate.h"
#include "platform/win32/win32.h"

namespace Tarn {

class cUpdateList {
 public:
  cUpdateList();
  // An addition that cannot be made for want of memory is dropped: that member is not ticked.
  void Add(cIUpdate* item);
  // Never fails: a member on its way out (its destructor removes it) must never stay listed.
  void Remove(cIUpdate* item) noexcept;
  // Ticks every member, then applies the queued additions and removals in the order made. What a
  // member's Update throws leaves the run there and reaches the caller.
  void Run();
  void Clear();
  bool Contains(cIUpdate* item);
  size_t Size();

 private:
  class cHold;     // the busy flag taken for a scope
  class cRunHold;  // the same for a run, handing the queue over as it ends

  // Applies the change now, after the queued ones, or queues it while the list is busy.
  void Make(cIUpdate* item, bool add);
  // A removal that could not be queued: made in place by the running thread, else after the run.
  void RemoveUnqueued(cIUpdate* item) noexcept;
  void ApplyQueueLocked() noexcept;  // the queued changes in order; mBusy taken, mQueueLock held
  void HandOver() noexcept;          // ends a run: the queue applied and the flag given back
  bool TryTake() { return InterlockedExchange(&mBusy, 1) == 0; }
  void Take() {
    while (!TryTake()) Sleep(0);
  }
  void Give() { InterlockedExchange(&mBusy, 0); }

  volatile LONG mBusy = 0;           // changed only by atomic exchange
  std::vector<cIUpdate*> mMembers;   // guarded by mBusy; null where removed in place during a run
  std::atomic<DWORD> mRunner{0};     // the thread ticking the members, 0 outside a run
  cCriticalSection mQueueLock;
  // Queued changes in the order they were made, so the last one wins: a "Pause" and
  // "Unpause" that both meet a running tick leave the player playing.
  struct Change {
    cIUpdate* item;
    bool add;
  };
  std::vector<Change> mQueue;  // guarded by mQueueLock; its room kept, so a queued removal rarely allocates
};

}  // namespace Tarn
