// The scripts' ways to keep data between runs and to ask how the program was configured: the
// current user's save string in the preferences, plain text files in the per-user folder (the
// save files end ".quill3"; a file may be renamed there), the local score list and yes/no
// configuration queries. Bound by RegisterGameLibrary.
#pragma once

#include <string>

#include "core/base/file_bounds.h"
#include "core/base/str.h"
#include "core/base/whole_file.h"

// The current user's "savegame" preference; empty with no current user.
TStr LoadGameString();
// User n's "savegame" preference (another profile's save, so that no two share one); empty for
// a user that does not exist.
TStr LoadUserGameString(int user);
// Stored for the current user and saved at once; nothing with no current user. False when the
// preferences could not be written (noted for the player, NoteSaveWrite).
bool SaveGameString(TStr text);
// Whether the players' file (the preferences) is not there in the game's folder, as when the folder
// was removed and is made again by the next write; false without a folder.
bool PlayersFileMissing();
// The next save file's bare name (without "user:" and ".quill3"), one per call in the file
// map's order; empty after the last, and the call after that starts again.
TStr NextSaveFileName();
// Replaces "user:" + name with the whole text (bytes after a NUL too) through a temporary
// file renamed over it, so a crash or a full disk leaves the previous file whole. False (and the
// file layer's log line, WriteFileReplacing) when nothing was written; either way noted for the
// player (NoteSaveWrite).
bool WriteToFile(TStr name, const std::string& text);
// The whole file "user:" + name; empty when it cannot be read or is larger than a save can be.
std::string ReadFromFile(TStr name);
// Why "user:" + name cannot be read as a save, found without reading it (a pipe there never
// blocks the game): "" when it can be; "missing", "empty", "large" (more than a save can be),
// "denied" (the game may not read it), "folder", "notfile" (a pipe, a device or a socket), "link"
// (a link to a file that is not there), "loop" (a link that loops), "toomany" (the
// game had too many files open) or "error".
TStr FileTrouble(TStr name);
// The scripts' word for why a file cannot be read (those FileTrouble gives, but "empty" and
// "large"); "" for kNone.
TStr TroubleWord(TFileTrouble trouble);
// Moves whatever stands at "user:" + from aside as "user:" + copy, or the first free of copy.2,
// copy.3, ... (a copy kept before is never replaced), so the listing no longer gives the old name.
// The copy's name on the disk, empty (and a log line) when nothing was moved.
TStr KeepAside(TStr from, TStr copy);
// Keeps the text as a new copy named as KeepAside names one; the copy's name on the disk, empty
// (and a log line) when nothing was written.
TStr KeepCopy(TStr copy, const std::string& text);
// "user:" + name as log lines name it: its path on the disk as it stands there or would be made
// ("/.../ada.quill3" for "Ada.quill3"), never the name the script asked for.
TStr SaveFilePath(TStr name);
// A note of the game's own in the log: what happened, not an error (a save kept aside, a missing
// save that a new game replaces).
void LogNote(TStr text);
// "local", "anonymous", "earlyview", "dev" (settings) and "xsell" (a file); false otherwise.
bool CheckConfig(TStr key);
// The standing of a game in the local score list of the current game mode: with the game's key
// (NewGameKey), its one line shows it as it stands, better or worse, under the current player's
// name; without one (three arguments), the player's best line is kept.
void LogScore(int score, TStr gameData, TStr serverData, TStr game);
// Whether the game of that key has its line in the local score list of the current game mode.
bool HasScoreLine(TStr game);
// A key no other game has: a new game's, kept in its save, by which its line on the high scores
// is known.
TStr NewGameKey();
// The line on the high scores of the current player's game saved before games had keys: the
// player's one line on the current mode's list that is none of otherGames' (the keys, separated
// by blanks, of the games the other saves hold). Empty when the player has no such line, or more
// than one (which one was the game's cannot be told: none is taken, as the log says), or when its
// id could be no game's key.
TStr LineBeforeKeys(TStr otherGames);

