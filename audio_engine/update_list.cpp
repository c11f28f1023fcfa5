// The self-guarding update list.
#include "audio_engine/update_list.h"

#include <algorithm>

namespace Tarn {

namespace {
void EraseAll(std::vector<cIUpdate*>& v, cIUpdate* item) { v.erase(std::remove(v.begin(), v.end(), item), v.end()); }
// A member is listed once: adding it again changes nothing.
void AddOnce(std::vector<cIUpdate*>& v, cIUpdate* item) {
  if (std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
}
}  // namespace

void cUpdateList::Add(cIUpdate* item) { Make(item, true); }

void cUpdateList::Remove(cIUpdate* item) { Make(item, false); }

void cUpdateList::Make(cIUpdate* item, bool add) {
  if (!TryTake()) {
    cAutoCriticalSection lock(mQueueLock);
    mQueue.push_back({item, add});
    return;
  }
  {
    // A change queued while a run was ending comes before this later one: applied after it, a
    // "Pause" queued then would undo the "Unpause" made now.
    cAutoCriticalSection lock(mQueueLock);
    ApplyQueueLocked();
  }
  if (add) AddOnce(mMembers, item);
  else EraseAll(mMembers, item);
  Give();
}

void cUpdateList::ApplyQueueLocked() {
  for (const Change& c : mQueue) {
    if (c.add) AddOnce(mMembers, c.item);
    else EraseAll(mMembers, c.item);
  }
  mQueue.clear();
}

void cUpdateList::Run() {
  while (!TryTake()) Sleep(0);
  // Indexing, not iterators: a member's Update may only queue changes, but stay safe anyway.
  for (size_t i = 0; i < mMembers.size(); i++) mMembers[i]->Update();
  {
    // The hand-over and the clearing of the flag happen under the queue lock, so a change
    // queued from another thread is either applied here or before the next change or run.
    cAutoCriticalSection lock(mQueueLock);
    ApplyQueueLocked();
    Give();
  }
}

void cUpdateList::Clear() {
  while (!TryTake()) Sleep(0);
  mMembers.clear();
  {
    cAutoCriticalSection lock(mQueueLock);
    mQueue.clear();
  }
  Give();
}

bool cUpdateList::Contains(cIUpdate* item) {
  while (!TryTake()) Sleep(0);
  bool found = std::find(mMembers.begin(), mMembers.end(), item) != mMembers.end();
  Give();
  return found;
}

size_t cUpdateList::Size() {
  while (!TryTake()) Sleep(0);
  size_t n = mMembers.size();
  Give();
  return n;
}

}  // namespace Tarn
