// The largest file of each kind the game reads. A larger one is not read (ReadBoundedFile,
// whole_file.h, says it once with its name and size) and the game goes on as without it, so that
// no file, however large or however fast it grows, costs more memory or time than its kind's
// bound. Each bound is the largest such file the game ships times a wide margin; the tools check
// their inputs against the same numbers. Pictures and sounds are bound by their own limits
// (core/graphics/images/image_limits.h, the sound readers), the music engine's files by its own.
#pragma once

#include <cstddef>
#include <cstdint>

// String tables (strings.xml, 40 KB with every text of the game; string*.xml of the data folders):
// a translation of every text in a script of wider letters stays far below.
constexpr size_t kMaxStringFileBytes = 16u << 20;
// Game data (ingredients.xml, products.xml, ports.xml, quests.xml, game string files; 1.5 KB the
// largest).
constexpr size_t kMaxDataFileBytes = 4u << 20;
// Settings (settings.xml, display.xml, hiscore.xml, xsell.xml; a few hundred bytes each).
constexpr size_t kMaxSettingsFileBytes = 1u << 20;
// Short texts (credits.txt, 425 bytes; install.txt and hiscoreserver.txt, a line each).
constexpr size_t kMaxTextFileBytes = 1u << 20;
// The exclusion manifest beside the program (final.txt, earlyview.txt): one of this many bytes or
// more is ignored.
constexpr int kMaxManifestBytes = 100000;
// Scripts, as source or precompiled (mainloop.lua, 27 KB, the largest).
constexpr size_t kMaxScriptFileBytes = 16u << 20;
// Vector fonts (.mvec, 125 KB the largest).
constexpr size_t kMaxFontFileBytes = 16u << 20;
// Animations (.xml and .anm, under 1 KB each).
constexpr size_t kMaxAnimationFileBytes = 16u << 20;
// Meshes: the largest file the format's counts can ask for (an 8-byte header, 65,535 vertices of
// 16 bytes and as many triangles of 6); anything after it is never read.
constexpr size_t kMaxMeshFileBytes = 8 + (16 + 6) * 0xFFFFu;
// Members of one pack (.ksp): each is a file of the map, its name and place held in memory; the
// game's assets are a few hundred files.
constexpr int32_t kMaxPackMembers = 1 << 20;
// Entries (files and folders) a scan of a folder tree at start-up lists: each becomes a name of the
// file map, held for the whole run, and each costs the start a look. The assets folder ships 375
// (349 files in 26 folders), its largest folder 126 with all below it; the per-user folder holds a
// few files. A scan lists at most this many below its folder, and as many in the folder itself,
constexpr int kMaxScanEntries = 16384;
// and at most this many through any one folder of it, so that one large tree linked in beside the
// game's own folders never crowds them out.
constexpr int kMaxScanFolderEntries = 4096;
// The players' saves (a few KB each; a game played for years stays far below).
constexpr size_t kMaxSaveFileBytes = 64u << 20;
// "prefs.dat": bytes read from it and written to it. Real files stay far below.
constexpr uint32_t kPrefsMaxFileSize = 8u << 20;
// The largest "hiscore.dat" read or written: 500 entries a mode stay far below it. A larger file
// is not read, and kept aside as damaged.
constexpr size_t kHiscoreMaxFileSize = 8u << 20;
