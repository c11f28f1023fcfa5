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
