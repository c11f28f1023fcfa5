// Millisecond clock behind timeGetTime and Sleep; a test can swap in a manual clock.
#include <time.h>

#include <atomic>

#include "platform/test_control.h"
#include "platform/win32/internal.h"

namespace {
std::atomic<bool> gManual{false};
std::atomic<uint32_t> gManualNow{0};
std::atomic<DWORD> gOwner{0};  // the thread that took the manual clock

uint32_t RealNow() {
  // The system's time since it started, as the platform's own clock counts, not the program's:
  // what a start seeds from the clock differs from the last start's. It wraps after 49.7 days,
  // which every caller reckons with.
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}
}  // namespace

DWORD timeGetTime() { return gManual ? gManualNow.load() : RealNow(); }
DWORD GetTickCount() { return timeGetTime(); }
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

// Sleep is a wait on nothing: under the manual clock the owning thread moves time on at once
// and other threads wait until the test has moved it past their deadline.
void Sleep(DWORD ms) { win32::WaitEngine(0, nullptr, false, ms, nullptr); }

namespace win32 {
bool IsManualClockOwner() { return gManual && gOwner.load() == ThreadId(); }
void AdvanceManualClockLocked(DWORD ms) {
  gManualNow += ms;
  WakeAllLocked();
}
}  // namespace win32

namespace TestControl {
void UseManualClock(uint32_t startMs) {
  {
    win32::Lock lock(win32::KernelLock());
    gManualNow = startMs;
    gOwner = win32::ThreadId();
    gManual = true;
  }
  win32::ClockChanged();
}
void AdvanceClock(uint32_t ms) {
  {
    win32::Lock lock(win32::KernelLock());
    gManualNow += ms;
  }
  win32::ClockChanged();
}
void UseRealClock() {
  {
    win32::Lock lock(win32::KernelLock());
    gManual = false;
  }
  win32::ClockChanged();
}
bool IsManualClock() { return gManual; }
}  // namespace TestControl
