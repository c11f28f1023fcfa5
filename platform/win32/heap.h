// The process short of memory, as every module sees it: the note is kept here, in the one shared
// platform library, so that the framework (core/base/out_of_memory.h forwards to it), the audio
// engine and the platform's own threads make and read the same one. A note is made from any
// thread without allocating; the first place noted is kept.
#pragma once

// `place` names where, for the log ("a worker thread"); it must outlive the program (a literal).
void Win32NoteOutOfMemory(const char* place) noexcept;
bool Win32IsOutOfMemory() noexcept;
// The first note's place; null before any.
const char* Win32OutOfMemoryPlace() noexcept;
// Back to no note (tests).
void Win32ForgetOutOfMemory() noexcept;

// A call into a library that uses an allocation that failed instead of reporting it (the Vorbis
// decoder) is made inside one of these, and only when it allows it: never once the process is
// short of memory. Inside it, an allocation that the heap refuses on this thread is cut from a
// pool kept aside from the start instead, and the shortage noted with `place` (a literal): the
// library gets what it asked for, and the program ends in order. Calls may nest. Where a
// sanitizer's allocator stands in for the C library's, failures are its own to report.
class Win32UncheckedCall {
 public:
  explicit Win32UncheckedCall(const char* place) noexcept;
  ~Win32UncheckedCall();
  Win32UncheckedCall(const Win32UncheckedCall&) = delete;
  Win32UncheckedCall& operator=(const Win32UncheckedCall&) = delete;
  // Whether the library may be entered: false once short of memory (or without a pool, which a
  // process that had no room for it at load lacks).
  explicit operator bool() const noexcept { return mAllowed; }

 private:
  const char* mOuter;  // the enclosing call's place, null outside one
  bool mAllowed;
};
