// KERNEL32 files, folders, directory search and file mapping over POSIX.
// Paths may use "\" or "/"; paths handed back use "/". Included by win32.h.
#pragma once

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_APPEND_DATA 0x00000004u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_DEVICE 0x00000040u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400u
#define IO_REPARSE_TAG_SYMLINK 0xA000000Cu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_WRITE_THROUGH 0x8u

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_COMMIT 0x08000000u
#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
typedef BY_HANDLE_FILE_INFORMATION* LPBY_HANDLE_FILE_INFORMATION;

// Opens plain files only, and never waits to: a pipe, a device or a socket is refused with
// ERROR_BAD_FILE_TYPE, a folder with ERROR_ACCESS_DENIED unless FILE_FLAG_BACKUP_SEMANTICS asks
// for it (links followed; only to be looked at: write access, or a disposition that would make or
// empty it, is refused as on the original, CREATE_NEW with ERROR_FILE_EXISTS). Reading a folder's
// handle fails with ERROR_INVALID_FUNCTION.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// What an open file or folder is: its attributes, times, size and links, and its identity, the
// same for every path that reaches it (the volume's serial number and the index on that volume).
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, void* overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// Fails (ERROR_DISK_FULL and the like) when the data cannot reach the disk.
BOOL FlushFileBuffers(HANDLE file);
// Follows links. What is neither a folder nor a plain file (a pipe, a device, a socket) is
// FILE_ATTRIBUTE_DEVICE.
DWORD GetFileAttributesA(LPCSTR name);
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryA(LPCSTR name);
BOOL DeleteFileA(LPCSTR name);
// MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk (the folder is flushed).
// Without MOVEFILE_REPLACE_EXISTING nothing at the new name is ever replaced (a link to nothing
// neither): ERROR_ALREADY_EXISTS.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);

// Directory search over real folders: "*" and "?" wildcards, matched without regard to case.
// "." and ".." are listed as the original does; entries come in name order. A link is listed with
// FILE_ATTRIBUTE_REPARSE_POINT and dwReserved0 IO_REPARSE_TAG_SYMLINK, with the attributes of what
// it leads to (none more when that is not there). The search holds the names alone: each entry is
// looked at as it is handed out, so a search left early costs no look at the rest.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// File mapping over mmap. A null-file mapping (INVALID_HANDLE_VALUE) is anonymous memory.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                          DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes);
BOOL UnmapViewOfFile(LPCVOID address);

// Holds a folder for this process: an advisory lock on the folder itself (no file is made for
// it), which the system lets go when the handle is closed or the process ends, however it ends,
// so that a copy that crashed leaves no hold behind. Never waits: INVALID_HANDLE_VALUE with
// ERROR_LOCK_VIOLATION when another holds it or shares it (another process, or another hold or
// share of this one; a share outlives the hold it came beside), or with the error met (no such
// folder, a file system that keeps no such locks).
// The hold follows the folder at its place: this process writes there only while the folder
// there is the one held or one it made again itself (CreateDirectoryA, SHCreateDirectoryExA),
// which is held as it is made. Any other folder found there as this process writes (made by
// another process, held or not, running or ended; a link to another folder) is another's: that
// write (a file opened for writing or made, a folder made or removed, a file deleted, moved or
// renamed) and every later one there fail with ERROR_SHARING_VIOLATION. Nothing there yet is no
// one's: the write meets why. Reads are not looked at.
HANDLE Win32HoldFolder(LPCSTR folder);
// Follows a folder as a hold does without locking it, for a process let share a folder another
// holds: its writes go there while the folder there is the one shared or one it made again itself
// (held then); any other is another's. Nobody holds the folder while it is shared: a hold then
// fails as on a held one.
HANDLE Win32ShareFolder(LPCSTR folder);
// Whether some process holds or shares the folder now (this process's own holds and shares count
// too). A look that takes nothing, so that another starting meanwhile is not refused for it.
BOOL Win32FolderInUse(LPCSTR folder);
// The same look for a write that goes past these calls (the C library's): false, with
// ERROR_SHARING_VIOLATION, when the path lies in a folder followed that is another's now.
BOOL Win32MayWriteIn(LPCSTR path);
// Called once for each folder followed that is found another's, with its path and whether another
// process holds it now, on the thread whose write found it (the log's lock may be held there: it
// must not log).
void Win32SetFolderTakenListener(void (*listener)(const char* folder, BOOL heldByAnother));

// Folders. No 260-character limit: the length needed is reported as on the original.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);  // the path itself
DWORD GetTempPathA(DWORD size, LPSTR buffer);
