// The asset file list: builds the file map at start-up from the exclusion manifest, the
// packed asset files (".ksp") and the loose files of the assets and data folders.
#pragma once

#include "core/base/file.h"
#include "core/base/str.h"

// Once, after SetDataFolders and before anything is loaded.
void BuildFileMap();
// Words separated by blanks, tabs and line ends; "-*" empties the set. True when "-*" was met.
bool ParseExclusionList(char* text, bool add);
// Lists the tree of realFolder into the file map: each folder once however links reach it, within
// the scan bounds of file_bounds.h, where one stopped it said once. A request to end that comes
// meanwhile ends the program there (one that came before does not).
void ScanFolder(TStr realFolder, TStr virtualPrefix);
void MountPacks(TStr realFolder, TFileMap& map);
// Mounts one pack ("::" path). A pack whose directory does not fit its file is skipped whole
// with a log line. False when nothing was mounted.
bool MountPack(TStr packPath, TFileMap& map);
bool IsPathAllowed(TStr path);
