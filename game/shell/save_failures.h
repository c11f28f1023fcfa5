// What the player is told of the files the game could not write (the game's save, the
// preferences). Every write of such a file is noted; each file's failures are told once for a run
// of them, which the next write of that file that succeeds ends (so a full disk is told once, not
// at every week, and again when it fills up after a save that worked), and a run of one file told
// never silences the other's. The scripts take what is new to tell (TakeSaveFailure,
// FailedSaveFiles) and show it in the game's own words. Main thread only.
#pragma once

#include "core/base/str.h"

// A write of one of the player's files ended: path is the virtual path written ("user:prefs.dat"
// is the preferences, any other the game's save). When it failed, its reason is read from
// GetLastError at once.
void NoteSaveWrite(bool ok, TStr path);
// "" when no failure waits to be told; else why a run of failures failed, the worst of it (call
// again for the other file's, which may wait too): "taken" (another copy of the game took the
// game's folder, made again while this one ran: told once, for both files);
// the game's folder cannot be had: "blocked" (a file stands where it or its maker's folder goes,
// BlockedFolderPlace), "blocked_above" (a file stands where a folder on the way to it goes),
// "dangling" and "dangling_above" (a link to nothing stands there), "loop" and "loop_above" (a
// link that loops), "unmade" (it could not be made), "long" (its path is longer than the system
// allows), "filelong" (it is there, but its files' paths are longer than the system allows),
// "nofolder" (the system gives none); or "full" (no room on the disk), "folder" (a folder stands
// where the file goes), "tmpfolder" (a folder stands where the file is first written, before it
// takes its name), "denied" (the folder or the file may not be written), "limit" (the system
// allows no file that large), "toomany" (the game had too many files open) or "other".
// The run counts as told from then on. Both files' runs are taken at once when they failed alike.
// With evenTold, runs already told are answered too, the worst of both (the answer to a change the
// player asked for).
TStr TakeSaveFailure(bool evenTold);
// The file (or link) that stands where the game's folder goes, or a folder on the way to it; ""
// when none does.
TStr BlockedFolderPlace();
// The place a notice of a failure of that reason names: what is in the way for "blocked",
// "dangling", "loop" and their "_above", the game's folder for "taken", "unmade", "long" and "filelong",
// where it would have been for "nofolder" (when the system names a place), the folder in the way
// of the failure TakeSaveFailure last gave for "tmpfolder"; "" for the others.
TStr SaveFailurePlace(TStr reason);
// What the failure TakeSaveFailure last gave could not write: "game", "prefs" or "both"; "" when
// it gave none.
TStr FailedSaveFiles();
// Forgets the run of the game's failed saves, told or not: the game held went with its player,
// deleted, and the next player's game starts a run of its own. The preferences' run stays.
void ForgetGameSaveFailure();
// Forgets the runs of failures, told or not (for tests).
void ForgetSaveFailures();
