// The platform object: its start-up steps, its shut-down order and the facade over the
// implementation.
#include "core/base/platform.h"

#include <cstring>

#include "core/base/asset_file_list.h"
#include "core/base/asset_manager.h"
#include "core/base/computer_id.h"
#include "core/base/file.h"
#include "core/base/game_state.h"
#include "core/base/log.h"
#include "core/base/msn_zylom_handler.h"
#include "core/base/platform_services.h"
#include "core/base/platform_time.h"
#include "core/base/random.h"
#include "core/base/settings.h"
#include "core/base/string_table.h"
#include "core/base/task_list.h"
#include "core/base/win32/platform_impl.h"

namespace {

// Set by the constructor, cleared by Unregister; null before and after, and callers such as
// PlatformTime check for it.
TPlatform* gInstance = nullptr;           // main thread
// Never null, so the strstr calls on it always have a text.
const char* gCommandLine = "";            // main thread; the runner keeps the text alive

// Settings written while no platform or implementation exists are not forwarded.
void PlatformSettingListener(const TStr& key, const TStr& value) {
  if (gInstance && gInstance->GetImpl()) ApplyPlatformSetting(*gInstance->GetImpl(), key, value);
}

// Without a platform the time is raw timeGetTime, with no offset and no host waits taken off.
uint32_t PlatformTime() { return gInstance ? gInstance->GetTime() : timeGetTime(); }

// The text after a switch up to the first blank.
TStr SwitchWord(const char* commandLine, const char* name) {
  const char* at = strstr(commandLine, name);
  if (!at) return TStr();
  at += strlen(name);
  return TStr(at, (int)strcspn(at, " "));
}

}  // namespace

void SetPlatformCommandLine(const char* commandLine) { gCommandLine = commandLine ? commandLine : ""; }

TPlatform* TPlatform::GetInstance() { return gInstance; }
// Any "-pq=" anywhere on the command line counts.
bool TPlatform::IsPqMode() { return strstr(gCommandLine, "-pq=") != nullptr; }
const char* TPlatform::GetCommandLine() { return gCommandLine; }

TPlatform::TPlatform(TPlatformImpl* impl) {
  mOwnTasks = new TTaskList;
  // Registered before Start, whose steps and the time source reach the platform through
  // GetInstance.
  gInstance = this;
  // Stored before any setting is written: the listener reaches the implementation through it.
  mImpl = impl;
  SetSettingListener(PlatformSettingListener);
  SetPlatformTimeSource(PlatformTime);
  try {
    Start();
  } catch (...) {
    // Not made (memory ran out): nothing global points at it, and the implementation stays its
    // maker's to end.
    Unregister();
    ClearOwnState();
    throw;
  }
}

// Also destroys the game-state store, on a failed start as well as in the destructor.
void TPlatform::Unregister() {
  gInstance = nullptr;
  SetPlatformTimeSource(nullptr);
  TGameState::Destroy();
}

void TPlatform::ClearOwnState() {
  SetSettingListener(nullptr);
  ClearSettingsForTest();
  ClearFileMap();
  // The platform's own tasks are deleted with their list.
  delete mOwnTasks;
  mOwnTasks = nullptr;
}

void TPlatform::Start() {
  SetSetting(kSettingMemoryMax, "100000000");
  SetSetting(kSettingTextureMemoryMax, "100000000");
  if (strstr(gCommandLine, "-url=")) SetSetting(SettingKey(kSettingDownloadUrl), SwitchWord(gCommandLine, "-url="));
  if (strstr(gCommandLine, "--stringtest")) SetSetting(kSettingStringTest, "1");
  // The initial UTF-8 mode copies the current mode setting, empty when unset.
  SetSetting(kSettingUtf8ModeInit, GetSetting(SettingKey(kSettingUtf8Mode), TStr()));
  SeedFromCrtRand(mImpl->mRandom);

  TPlatformWindowManager* wm = mImpl->mWindowManager;
  wm->InitScript();
  // The store exists from here on (made now unless a portal switch made it already); the window
  // script binds its functions.
  TGameState::GetInstance();

  // The computer id is written before the settings file is loaded.
  SetSetting(SettingKey(kSettingComputerId), MakeComputerId());
  LoadSettingsFile("::assets/settings.xml");
  SetDataFolders(mImpl->mUserFolder, mImpl->mCommonFolder, mImpl->mDesktopFolder);
  BuildFileMap();
  // Labels are translated only when the start-up tables load.
  if (mImpl->mStringTable->LoadStartupTables()) wm->SetTranslateLabels(true);

  LogPrintf("%s, version %s.", mImpl->mAppName.c_str(), mImpl->mVersion.c_str());
  SetSetting(SettingKey(kSettingBuildTag), mImpl->mInternalName);
  SetSetting(SettingKey(kSettingGameName), mImpl->mAppName);
  SetSetting(SettingKey(kSettingVersion), mImpl->mVersion);
  RegisterPlatformAssetLoaders();
}

// The window manager goes first, then every task is killed, then sound, rasteriser, hooks and
// renderer; Unregister comes before the string table and asset manager are deleted, and
// ClearOwnState runs last, after the implementation is gone.
TPlatform::~TPlatform() {
  // The mouse thread reads the window manager and the display: it ends before either goes.
  mImpl->StopMouseThread();
  mImpl->DeleteWindowManager();
  if (mImpl->mTaskList) mImpl->mTaskList->KillAllTasks();
  mImpl->DeleteSoundManager();
  mImpl->DeleteShapeRasteriser();
  RunPlatformShutdownHooks();
  mImpl->DestroyRenderer();
  Unregister();
  mImpl->DeleteStringTable();
  mImpl->DeleteAssetManager();
  mImpl->Shutdown();
  delete mImpl;
  mImpl = nullptr;
  ClearOwnState();
}

void TPlatform::GetEvent(TPlatformEvent* event) { mImpl->GetEvent(event); }

// All unsigned, so the sum wraps at 2^32: timeGetTime 100000, offset 0 and 30000 ms of host waits
// give 70000.
uint32_t TPlatform::GetTime() { return (uint32_t)timeGetTime() + (uint32_t)mClockOffset - GetHostWaitTime(); }

void TPlatform::Sleep(uint32_t ms) { ::Sleep(ms); }
void TPlatform::PostQuit(int code) { PostQuitMessage(code); }
void TPlatform::SetWindowTitle(TStr title) { mImpl->SetWindowTitle(title); }
bool TPlatform::IsWindowActive() { return mImpl->IsWindowActive(); }
bool TPlatform::SetFullScreen(bool fullScreen) { return mImpl->SetFullScreen(fullScreen); }
bool TPlatform::IsFullScreen() { return mImpl->IsFullScreen(); }
intptr_t TPlatform::OpenUrl(TStr url) { return mImpl->OpenUrl(url); }
bool TPlatform::SetClipboardText(TStr text) { return mImpl->SetClipboardText(text); }
TStr TPlatform::GetClipboardText() { return mImpl->GetClipboardText(); }
void TPlatform::ShowMouseCursor(bool shown) { mImpl->ShowMouseCursor(shown); }
void TPlatform::SetMouseCursor(std::shared_ptr<TTexture> image, int hotX, int hotY, bool keep) {
  mImpl->SetMouseCursor(image, hotX, hotY, keep);
}
void TPlatform::RestoreMouseCursor() { mImpl->RestoreMouseCursor(); }
int TPlatform::GetMouseMode() { return mImpl->mMouseMode; }

bool TPlatform::IsFrameDone() {
  TPlatformDisplay* display = mImpl->GetDisplay();
  // No display counts as a finished frame.
  return !display || display->IsFrameDone();
}

bool TPlatform::SetDisplayMode(int width, int height, bool fullScreen) {
  return mImpl->SetDisplayMode(width, height, fullScreen);
}

void TPlatform::OnOutOfVideoMemory() {
  if (TPlatformDisplay* display = mImpl->GetDisplay()) display->OnOutOfVideoMemory();
}

TPlatformWindowManager* TPlatform::GetWindowManager() { return mImpl->mWindowManager; }
TAssetManager* TPlatform::GetAssetManager() { return mImpl->mAssetManager; }
TStringTable* TPlatform::GetStringTable() { return mImpl->mStringTable; }
TPlatformSoundManager* TPlatform::GetSoundManager() { return mImpl->GetSoundManager(); }
TPlatformRenderer* TPlatform::GetRenderer() { return mImpl->GetRenderer(); }
TPlatformDisplay* TPlatform::GetDisplay() { return mImpl->GetDisplay(); }

void TPlatform::AddTask(TTask* task) { mImpl->mTaskList->AddTask(task); }
bool TPlatform::RemoveTask(TTask* task) { return mImpl->mTaskList->RemoveTask(task); }
TTaskList* TPlatform::GetTaskList() { return mImpl->mTaskList; }
// Goes to the platform's own list, which ClearOwnState deletes, not the implementation's task
// list.
void TPlatform::AddOwnTask(TTask* task) { mOwnTasks->AddTask(task); }
uint32_t TPlatform::Rand() { return mImpl->mRandom.genrand_int32(); }

HWND TPlatform::GetMainWindow() { return mImpl->mMainWindow; }
HWND TPlatform::GetHostWindow() { return mImpl->mHostWindow; }
