// The self-guarding update list.
#include "audio_engine/update_list.h"

#include <algorithm>
#include <new>

namespace Tarn {

namespace {
void EraseAll(std::vector<cIUpdate*>& v, cIUpdate* item) { v.erase(std::remove(v.begin(), v.end(), item), v.end()); }
// A member is listed once: adding it again changes nothing.
void AddOnce(std::vector<cIUpdate*>& v, cIUpdate* item) {
  if (std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
}
// Room enough for the changes of any run, so that queueing one needs no allocation.
constexpr size_t kQueueRoom = 64;
}  // namespace

// The busy flag for a scope: taken (or adopted once taken), given back on every way out.
class cUpdateList::cHold {
 public:
  enum Adopt { kAdopt };
  explicit cHold(cUpdateList& list) : mList(list) { mList.Take(); }
  cHold(cUpdateList& list, Adopt) : mList(list) {}
  ~cHold() { mList.Give(); }
  cHold(const cHold&) = delete;
  cHold& operator=(const cHold&) = delete;

 private:
  cUpdateList& mList;
};

// A run's hold: the queue is handed over as it ends, however it ends.
class cUpdateList::cRunHold {
 public:
  explicit cRunHold(cUpdateList& list) : mList(list) {
    mList.Take();
    mList.mRunner = GetCurrentThreadId();
  }
  ~cRunHold() { mList.HandOver(); }
  cRunHold(const cRunHold&) = delete;
  cRunHold& operator=(const cRunHold&) = delete;

 private:
  cUpdateList& mList;
};

cUpdateList::cUpdateList() { mQueue.reserve(kQueueRoom); }

void cUpdateList::Add(cIUpdate* item) {
  try {
    Make(item, true);
  } catch (const std::bad_alloc&) {
  }
}

void cUpdateList::Remove(cIUpdate* item) noexcept {
  try {
    Make(item, false);
  } catch (const std::bad_alloc&) {
    RemoveUnqueued(item);
  }
}

void cUpdateList::Make(cIUpdate* item, bool add) {
  if (!TryTake()) {
    cAutoCriticalSection lock(mQueueLock);
    mQueue.push_back({item, add});
    return;
  }
  cHold taken(*this, cHold::kAdopt);
  {
    // A change queued while a run was ending comes before this later one: applied after it, a
    // "Pause" queued then would undo the "Unpause" made now.
    cAutoCriticalSection lock(mQueueLock);
    ApplyQueueLocked();
  }
  if (add) AddOnce(mMembers, item);
  else EraseAll(mMembers, item);
}

void cUpdateList::RemoveUnqueued(cIUpdate* item) noexcept {
  auto dropQueued = [&] {
    cAutoCriticalSection lock(mQueueLock);
    mQueue.erase(std::remove_if(mQueue.begin(), mQueue.end(), [&](const Change& c) { return c.item == item; }),
                 mQueue.end());
  };
  if (mRunner.load() == GetCurrentThreadId()) {
    // Inside a member's Update: the run holds the flag, so the members are this thread's. The
    // place is emptied (indices stay, the run goes on) and the hand-over closes the gap.
    std::replace(mMembers.begin(), mMembers.end(), item, (cIUpdate*)nullptr);
    dropQueued();
    return;
  }
  cHold hold(*this);
  dropQueued();
  EraseAll(mMembers, item);
}

void cUpdateList::ApplyQueueLocked() noexcept {
  for (const Change& c : mQueue) {
    if (!c.add) {
      EraseAll(mMembers, c.item);
      continue;
    }
    try {
      AddOnce(mMembers, c.item);
    } catch (const std::bad_alloc&) {
      // Not listed, so not ticked: as a sound that could not be made.
    }
  }
  mQueue.clear();
}

void cUpdateList::HandOver() noexcept {
  mRunner = 0;
  // The hand-over and the clearing of the flag happen under the queue lock, so a change queued
  // from another thread is either applied here or before the next change or run.
  cAutoCriticalSection lock(mQueueLock);
  EraseAll(mMembers, nullptr);
  ApplyQueueLocked();
  Give();
}

void cUpdateList::Run() {
  cRunHold running(*this);
  // Indexing, not iterators: a member's Update may only queue changes (or empty its own place
  // when even that cannot be had), but stay safe anyway.
  for (size_t i = 0; i < mMembers.size(); i++)
    if (cIUpdate* member = mMembers[i]) member->Update();
}

void cUpdateList::Clear() {
  cHold hold(*this);
  mMembers.clear();
  cAutoCriticalSection lock(mQueueLock);
  mQueue.clear();
}

bool cUpdateList::Contains(cIUpdate* item) {
  cHold hold(*this);
  return item && std::find(mMembers.begin(), mMembers.end(), item) != mMembers.end();
}

size_t cUpdateList::Size() {
  cHold hold(*this);
  return (size_t)(mMembers.size() - std::count(mMembers.begin(), mMembers.end(), (cIUpdate*)nullptr));
}

}  // namespace Tarn
