// Whole-file reads, safe replacing writes and renames through the file layer: every saver of the
// framework (preferences, saved high scores, settings written back) goes through these.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/file_data.h"
#include "core/base/str.h"

// How a bounded read ended: read whole, not opened (not there, or no plain file that can be
// read), or larger than its bound and not read.
enum class TBoundedRead { kRead, kNotOpened, kTooLarge };
// The whole file at a virtual path, when it holds at most `bound' bytes (its kind's, file_bounds.h).
// A larger one is not read: found by its size before a byte of it is read, or, one that grows
// meanwhile, by a read of one byte past the bound, never more. Then out is left empty and the log
// says it (errors go to standard error too, before the log is open as well), naming the file as it
// stands on the disk and its size: `what "PATH" (N bytes) is larger than BOUND bytes; it is not
// read'. mode is kFileReadBinary or kFileReadText.
TBoundedRead ReadBoundedFile(TStr path, size_t bound, const char* what, std::vector<char>* out,
                             int mode = kFileReadBinary);
class TFile;
// For a reader that takes a file in pieces but whose decoder may hold it whole: false, said as
// ReadBoundedFile says it, when the file open at path is larger than bound.
bool FileWithinBound(TStr path, TFile& file, size_t bound, const char* what);
// Says that the file open at path is larger than bound, as ReadBoundedFile says it: for a reader
// that takes it in pieces and finds it grew past its bound as it read it.
void SayFileTooLarge(TStr path, TFile& file, size_t bound, const char* what);
// The same line for a file read by other means, its size taken from the disk, with what becomes of
// it in place of `it is not read' (a reader that takes what lies within the bound).
void SayFileTooLarge(TStr path, size_t bound, const char* what, const char* then);

// How a checked read ended. A file that is there but cannot be read (no permission, a folder of
// that name, too many files open, a read error) is not an absent one: whoever would save in its
// place must not. Nor is a link to a file that is not there, or one that loops: saving in its place
// replaces the link.
enum class TFileRead { kRead, kMissing, kUnreadable, kLinkToNothing, kLinkLoop };
// The same read, up to maxBytes (a caller that asks for one byte more than it accepts learns that
// the file is larger), telling those three apart; out holds what was read.
TFileRead ReadWholeFileChecked(TStr path, std::vector<char>* out, size_t maxBytes);

// Writes the bytes to a temporary file beside the target (removing a stale one first), flushes
// it to the disk, renames it over the target and flushes the folder. Any failure before the
// rename (a full disk or quota found at write, flush or close time, a failed rename) leaves the
// previous file as it was, removes the temporary file and logs why. A failed folder flush after
// the rename is logged as such: the new file is in place. False when nothing was replaced;
// GetLastError then tells why (ERROR_DISK_FULL for a full disk).
bool WriteFileReplacing(TStr path, const void* data, size_t size);
// The disk path WriteFileReplacing first writes the file to; empty where DiskPathOf is.
TStr TemporaryPathOf(TStr path);

// Renames the disk file at one virtual path to another, replacing a file there, and flushes the
// folder; the file map follows (the old path names no file any more). False, with a log line,
// when nothing was renamed: no such file, not a disk file, or the rename failed.
bool RenameFileReplacing(TStr from, TStr to);

// Copies kept aside are never written over: a copy named `copy' (a virtual path such as
// "user:prefs.dat.damaged") takes the first of copy, copy.2, copy.3, ... that nothing stands at.
// Both return the copy's file name as it is on the disk (no folder), empty when nothing was kept
// (with a log line, GetLastError telling why).
// Moves whatever stands at `from' aside: a file that cannot be read, a link to nothing, a pipe.
TStr MoveAside(TStr from, TStr copy);
// Writes the bytes as a new copy, flushed to the disk before it takes its name.
TStr WriteAside(TStr copy, const void* data, size_t size);

// Why what stands at a virtual path cannot be read as a file, found without reading it (never
// waiting on a pipe): kNone when it can be opened.
enum class TFileTrouble {
  kNone,
  kMissing,
  kDenied,
  kFolder,
  kNotAFile,
  kLinkToNothing,
  kLinkLoop,  // a link that leads round to itself, or through links that do
  kTooManyFiles,
  kError
};
TFileTrouble FindFileTrouble(TStr path);
// The same for a path on the disk, whatever the file map holds (a folder that could not be listed
// leaves its files out of it).
TFileTrouble FindDiskFileTrouble(TStr disk);
// The words for a log line: "the game may not read it", "a folder stands in its place", ...
const char* FileTroubleWords(TFileTrouble trouble);
// Looks at what stands at a virtual path before it is read (never waiting on a pipe): true when it
// is a file that can be read or nothing at all; else logs that the `what' there is passed over,
// with why and its place on the disk, and answers false.
bool ReadableOrAbsent(const char* what, TStr path);
// The same line for what is known to stand there.
void LogPassedOver(const char* what, TStr path, TFileTrouble trouble);
