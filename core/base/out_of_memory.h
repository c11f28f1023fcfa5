// The program short of memory. Where an allocation fails and nothing there can go on without it
// (the main loop, a script, a callback that must not throw, a worker thread), the place is noted
// here, from any thread and without allocating; the game's loop reads the note at each event (one
// atomic load) and ends the game in order: its closing save, the player told, a failure status.
// A picture or a sound that could not be made is not noted: the game plays on without it. The
// note is the platform layer's (platform/win32/heap.h), so that the audio engine and the
// platform's own threads make the same one. A reserve of address space, kept from the start and
// let go as the ending begins, leaves room for that end.
#pragma once

#include <cstddef>

// `place` names where, for the log ("a script", "the main loop"); it must outlive the program
// (a string literal). The first note's place is kept.
void NoteOutOfMemory(const char* place) noexcept;
bool IsOutOfMemory() noexcept;
// The first note's place; null before any.
const char* OutOfMemoryPlace() noexcept;

// Takes `bytes` of address space aside (nothing when that much cannot be had); a second call
// replaces the first reserve.
void KeepMemoryReserve(size_t bytes) noexcept;
// Lets the reserve go (nothing when there is none).
void ReleaseMemoryReserve() noexcept;
bool HasMemoryReserve() noexcept;

// Back to no note and no reserve (tests).
void ResetOutOfMemory() noexcept;
