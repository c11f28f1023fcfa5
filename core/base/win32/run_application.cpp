// The runner: the start-up steps in their fixed order, the game's callback, the shut-down.
#include "core/base/win32/run_application.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/base/dll_game_state.h"
#include "core/base/file.h"
#include "core/base/game_state.h"
#include "core/base/log.h"
#include "core/base/msn_zylom_handler.h"
#include "core/base/out_of_memory.h"
#include "core/base/platform_services.h"
#include "core/base/random.h"
#include "core/base/settings.h"
#include "core/base/win32/platform_impl.h"
#include "platform/test_control.h"
#include "platform/win32/debug_output.h"

namespace {

typedef HWND (*TTestHookFn)(char** commandLine);

bool IsInside(const TStr& path, const TStr& folder) {
  if (folder.IsEmpty()) return false;
  std::string base = folder.c_str();
  if (base.back() != '/') base += '/';
  return strncmp(path.c_str(), base.c_str(), base.size()) == 0;
}

// Modules run native code with the player's rights, so only files installed with the program
// qualify: never the data folders (any program of the user can write there), nor members of
// packs or memory files, which are not loose files of the program's folders.
bool IsInstalledModule(const TStr& key, const TStr& resolved, const TStr& programFolder) {
  if (key.Find(TStr(":")) >= 0) return false;  // "user:", "common:", "desktop:"
  if (resolved.IsEmpty() || resolved[0] == '@' || resolved[0] == '&') return false;
  TStr full = GetFullPath(resolved.c_str());
  TStr assets = GetFullPath("assets");
  return IsInside(full, GetFullPath(programFolder.c_str())) || IsInside(full, assets);
}

}  // namespace

void LoadPluginModules(const TStr& programFolder) {
  std::vector<TStr> paths;
  for (auto& [path, resolved] : GetFileMap()) {
    if (path.Find(TStr(".ksmod")) < 0) continue;
    if (IsInstalledModule(path, resolved, programFolder))
      paths.push_back(path);
    else
      LogError("Plug-in module %s refused: not installed with the program", path.c_str());
  }
  for (const TStr& path : paths) {
    auto* module = new TDllGameState;
    if (module->Load(path))
      TGameState::Create()->AddHandler(module);
    else
      delete module;
  }
}

HWND LoadTestHarness(char** commandLine) {
  HMODULE harness = LoadLibraryA("ksHarness.dll");
  if (!harness) return nullptr;
  auto hook = (TTestHookFn)GetProcAddress(harness, "TestHook");
  return hook ? hook(commandLine) : nullptr;
}

void ApplyOptionPairs(const char* text) {
  const char* rest = text;
  while (*rest && *rest != ' ') {
    const char* equals = strchr(rest, '=');
    if (!equals) break;
    TStr name(rest, (int)(equals - rest));
    const char* value = equals + 1;
    size_t length = strcspn(value, "& ");
    SetSetting(name, TStr(value, (int)length));
    rest = value + length;
    if (*rest) rest++;  // past the separator
  }
}

TStr CheatCode(const char* commandLine) {
  const char* at = strstr(commandLine, "--cheat");
  if (!at) return TStr();
  at += 7;
  if (!*at) return TStr();  // no separator: no code
  at++;
  return TStr(at, (int)strcspn(at, " "));
}

namespace {

// Room kept aside from the start and let go when memory runs out, so that the end can save,
// log and tell.
constexpr size_t kMemoryReserveBytes = 8u << 20;

// Short of memory before the game's callback (nothing played yet) or out of it: logged and told
// in a box of fixed words (the string table may be what could not be made). Neither asks for
// memory.
int EndShortOfMemory(TPlatformImpl* impl, const char* words) {
  ReleaseMemoryReserve();
  LogError("Out of memory (in %s): the program ends", OutOfMemoryPlace());
  MessageBoxA(impl ? impl->mMainWindow : nullptr, words, "Out of memory", MB_OK | MB_ICONERROR);
  return 1;
}

// What the program's modules say for diagnosis (the music engine's failures: it has no call of
// its own for the log) is logged as an error, on standard error too.
void LogDebugOutput(const char* text) {
  size_t length = strlen(text);
  while (length && (text[length - 1] == '\n' || text[length - 1] == '\r')) length--;
  LogError("%.*s", (int)length, text);
}

// The start from the open log on: the platform, its window, the settings of the command line
// and the modules. `platform` is set as soon as it is made: it ends the implementation from then
// on, also when memory runs out later in the start.
void StartPlatform(TPlatformImpl* impl, TPlatform*& platform, char* commandLine, bool hasCheat, bool axTest) {
  Win32SetDebugListener(&LogDebugOutput);
  impl->ApplyWorkingFolder();

  platform = new TPlatform(impl);
  TestControl::PassStartPoint("window");
  impl->CreateMainWindow();
  if (axTest) {
    impl->mHostWindow = impl->mMainWindow;
    SetSetting(kSettingActiveX, "1");
  }
  platform->GetSoundManager()->Start();
  platform->GetRenderer();

  SetSetting(SettingKey(kSettingInstallKey), ShortPathName(impl->mProgramPath));
  SetSetting(kSettingStartupDir, impl->mStartFolder);
  if (hasCheat) SetSetting(SettingKey(kSettingCheatCode), CheatCode(commandLine));
  if (const char* options = strstr(commandLine, "options=")) ApplyOptionPairs(options + 8);
  // The program-wide generator from the start's seed too, unless "randseed" fixes the run's
  // draws: left with its fixed seeding until a factory game seeds it, every start would draw
  // alike before one (the slot machine's spins among it). The seed is logged only now that the
  // settings are read: under "randseed" the replayed draws do not take the clock's.
  uint32_t replay;
  const bool replayed = GetReplaySeed(&replay);
  if (!replayed) SeedRandom(impl->mStartSeed);
  TStr fixed = replayed ? TStr::Format("; randseed fixes what a run replays: the crates', fireworks' and particles' "
                                       "draws are seeded with %u, the spins' and scenes' keep their fixed seeding",
                                       replay)
                        : TStr();
  LogPrintf("Random numbers: seeded with %u from the clock%s", impl->mStartSeed, fixed.c_str());
  if (TPlatform::IsPqMode()) EnableMsnHost();
  LoadPluginModules(impl->mProgramFolder);

  TGameState* store = TGameState::GetInstance();
  store->SetState("cmdline", commandLine);
  store->SetState("commondatadir", impl->mCommonFolder);
  store->SetState("userdatadir", impl->mUserFolder);
}

}  // namespace

int RunApplication(HINSTANCE instance, HINSTANCE previous, char* commandLine, int show, TGameMainFn main,
                   bool allowMultiple) {
  static char empty[] = "";
  if (!commandLine) commandLine = empty;
  KeepMemoryReserve(kMemoryReserveBytes);
  HWND harnessWindow = nullptr;
  TPlatformImpl* impl = nullptr;
  TPlatform* platform = nullptr;
  int status = 0;
  bool endRequestsTaken = false;
  try {
    // Before anything slow: a request to end that comes at any moment of the start ends the game
    // as at any other, instead of ending the process unsaid.
    endRequestsTaken = TPlatformImpl::TakeEndRequests();
    harnessWindow = LoadTestHarness(&commandLine);
    SetPlatformCommandLine(commandLine);

    bool hasWnd = strstr(commandLine, "-wnd=") != nullptr;
    bool hasCheat = strstr(commandLine, "--cheat") != nullptr;
    if (hasWnd || strstr(commandLine, "--multiple")) allowMultiple = true;

    impl = TPlatformImpl::Create(instance, previous, commandLine, show, allowMultiple);

    if (hasWnd) {
      unsigned handle = 0;
      sscanf(strstr(commandLine, "-wnd=") + 5, "%x", &handle);
      impl->mEmbedded = true;
      SetSetting(kSettingActiveX, "1");
      HWND host = (HWND)(uintptr_t)handle;
      if (!handle || !IsWindow(host)) ExitProcess((UINT)-1);
      impl->mHostWindow = host;
    }
    if (strstr(commandLine, "-msn")) EnableMsnHost();
    if (strstr(commandLine, "-zylom")) EnableZylomHost();
    bool axTest = strstr(commandLine, "--axtest") != nullptr;
    if (axTest) impl->mEmbedded = impl->mActiveXTest = true;

    impl->SetUpDataFolders();
    TestControl::PassStartPoint("log");
    // The log opens before the working folder changes, so that the change reaches it. Without a
    // folder of the player's there is none, and only what goes to standard error is said. The
    // folder is held first: a copy that may not share it ends before it touches anything there,
    // the other copy's log included.
    const bool ownFolder = (!impl->mEmbedded || TPlatform::IsPqMode()) && !impl->mUserFolder.IsEmpty();
    const bool shared = ownFolder && !impl->HoldDataFolder(allowMultiple);
    if (shared && !allowMultiple) {
      status = impl->RefuseSharedFolder();
    } else {
      TPlatformImpl::OpenLog(ownFolder ? impl->mUserFolder.c_str() : nullptr);
      TestControl::PassStartPoint("logopen");
      if (shared) impl->SayFolderShared();
      StartPlatform(impl, platform, commandLine, hasCheat, axTest);
    }
  } catch (const std::bad_alloc&) {
    NoteOutOfMemory("the program's start");
    status = EndShortOfMemory(impl, "The program ran out of memory as it started and has to close. Nothing was lost.");
  }

  // The callback ends in order by itself, short of memory too; what it lets through ends here,
  // so that the platform's end still runs.
  // Only on a platform made: a copy refused its data folder has none (and may end with 0, asked to).
  if (main && platform && status == 0) {
    try {
      TestControl::PassStartPoint("game");
      main(platform, commandLine);
    } catch (const std::bad_alloc&) {
      NoteOutOfMemory("the game");
      status = EndShortOfMemory(impl, "The program ran out of memory and has to close.");
    }
  }

  try {
    PostMessageA(harnessWindow, WM_QUIT, 0, 0);
  } catch (const std::bad_alloc&) {
    // The harness ends with the program all the same.
  }
  if (platform)
    delete platform;
  else
    delete impl;  // memory ran out before the platform took it: it ends with what it made
  Win32SetDebugListener(nullptr);
  // A request from here on ends the process as nothing caught it, unless one came before (a
  // second ends it at once then, a SIGHUP changes nothing).
  if (endRequestsTaken) TPlatformImpl::LeaveEndRequests();
  return status;
}
