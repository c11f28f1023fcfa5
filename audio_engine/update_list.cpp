// The update list. The members' vector keeps its length for the whole of a run, so the run walks
// it by index, taking the lock only to read a place and to say which member it ticks; a removal
// marks the member's place gone under the same lock, which is all it needs from the run.
#include "audio_engine/update_list.h"

#include <algorithm>
#include <new>

namespace Tarn {

namespace {
// Room enough for the additions of any run, so that queueing one rarely allocates.
constexpr size_t kAddedRoom = 64;
}  // namespace

// Ends the run as the scope is left, however it is left: the lock taken again if a member's
// Update threw while it was let go.
class cUpdateList::cRunEnd {
 public:
  cRunEnd(cUpdateList& list, std::unique_lock<std::mutex>& lock) : mList(list), mLock(lock) {}
  ~cRunEnd() {
    if (!mLock.owns_lock()) mLock.lock();
    mList.EndRunLocked();
  }
  cRunEnd(const cRunEnd&) = delete;
  cRunEnd& operator=(const cRunEnd&) = delete;

 private:
  cUpdateList& mList;
  std::unique_lock<std::mutex>& mLock;
};

cUpdateList::cUpdateList() { mAdded.reserve(kAddedRoom); }

template <class Done>
void cUpdateList::WaitLocked(std::unique_lock<std::mutex>& lock, Done done) {
  mWaiting++;
  mTurn.wait(lock, done);
  mWaiting--;
}

void cUpdateList::Add(cIUpdate* item) {
  if (!item) return;
  std::lock_guard<std::mutex> lock(mLock);
  for (Member& m : mMembers) {
    if (m.item == item) {
      m.gone = false;  // listed, or removed during this run and back in its place
      return;
    }
  }
  try {
    if (!mRunning) mMembers.push_back({item, false});
    else if (std::find(mAdded.begin(), mAdded.end(), item) == mAdded.end()) mAdded.push_back(item);
  } catch (const std::bad_alloc&) {
    // Not listed, so not ticked: as a sound that could not be made.
  }
}

void cUpdateList::Remove(cIUpdate* item) noexcept {
  std::unique_lock<std::mutex> lock(mLock);
  std::erase(mAdded, item);
  if (!mRunning) {
    std::erase_if(mMembers, [&](const Member& m) { return m.item == item; });
    return;
  }
  for (Member& m : mMembers)
    if (m.item == item) m.gone = true;
  // On the ticking thread nothing of the member runs now but, at most, the caller itself.
  if (mRunner != std::this_thread::get_id()) WaitLocked(lock, [&] { return mTicking != item; });
}

void cUpdateList::Run() {
  std::unique_lock<std::mutex> lock(mLock);
  if (mRunning && mRunner == std::this_thread::get_id()) return;
  WaitLocked(lock, [&] { return !mRunning; });
  mRunning = true;
  mRunner = std::this_thread::get_id();
  cRunEnd end(*this, lock);
  for (size_t i = 0; i < mMembers.size(); i++) {
    if (mMembers[i].gone) continue;
    cIUpdate* member = mTicking = mMembers[i].item;
    lock.unlock();
    member->Update();
    lock.lock();
    mTicking = nullptr;
    if (mWaiting) mTurn.notify_all();
  }
}

void cUpdateList::EndRunLocked() noexcept {
  mTicking = nullptr;
  std::erase_if(mMembers, [](const Member& m) { return m.gone; });
  for (cIUpdate* item : mAdded) {
    try {
      mMembers.push_back({item, false});
    } catch (const std::bad_alloc&) {
      // Not listed, so not ticked: as a sound that could not be made.
    }
  }
  mAdded.clear();
  mRunning = false;
  mRunner = std::thread::id();
  if (mWaiting) mTurn.notify_all();
}

void cUpdateList::Clear() {
  std::unique_lock<std::mutex> lock(mLock);
  mAdded.clear();
  if (!mRunning) {
    mMembers.clear();
    return;
  }
  for (Member& m : mMembers) m.gone = true;
  if (mRunner != std::this_thread::get_id()) WaitLocked(lock, [&] { return mTicking == nullptr; });
}

bool cUpdateList::Contains(cIUpdate* item) {
  std::lock_guard<std::mutex> lock(mLock);
  return item && std::any_of(mMembers.begin(), mMembers.end(), [&](const Member& m) { return m.item == item && !m.gone; });
}

size_t cUpdateList::Size() {
  std::lock_guard<std::mutex> lock(mLock);
  return (size_t)std::count_if(mMembers.begin(), mMembers.end(), [](const Member& m) { return !m.gone; });
}

}  // namespace Tarn
