// The web-portal host protocol. Events go to the host as a text in 8-byte WM_USER chunks; the
// host answers with WM_USER command codes that reach the game-state store as "windowmessage".
// The portal clock measures the session for score texts and commercial breaks; waits for the
// host are counted apart and left out of the game time.
#include "core/base/msn_zylom_handler.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/clock.h"
#include "core/base/game_state.h"
#include "core/base/platform.h"
#include "core/base/platform_services.h"
#include "core/base/str.h"
#include "platform/win32/win32.h"

namespace {

// Main thread only, like everything of the portal.
struct PortalState {
  // Set only by EnableMsnHost and EnableZylomHost; AnyPortal reads them, so with neither set
  // nearly every entry point below returns at once.
  bool msn = false;
  bool zylom = false;
  // Once true, SessionReady is not sent again and LoadBroadcast stops posting progress.
  bool sessionReadySent = false;
  bool menuRequest = false;
  bool restartRequest = false;
  // hostPause follows host codes 2 and 3, gameMute the "mute" event; silenced records that
  // ApplyHostMute has zeroed the master volume, and savedVolume holds the level to put back.
  bool hostPause = false;
  bool gameMute = false;
  bool silenced = false;
  float savedVolume = 0.0f;
  // waitStart is a GetTickCount reading; totalWait sums unsigned differences, so a wait that spans
  // the tick counter's wrap still adds its true length. TPlatform::GetTime subtracts this sum
  // through GetHostWaitTime.
  bool waiting = false;
  uint32_t waitStart = 0;
  uint32_t totalWait = 0;
  bool inGame = false;
  bool paused = false;
  // Set only by a Zylom score submit; RestartRequest needs it before it posts "Restart".
  bool scoreSubmitted = false;
  // Set to 0 at each game start (code 7) and incremented before sending, so the first break of a
  // game is breakpoint 1.
  uint32_t breakCounter = 0;
  // Whether a score went out since the session started, and when: no reading of the clock (0,
  // just after it wraps, neither) stands for "none yet".
  bool broadcast = false;
  uint32_t lastBroadcast = 0;
  int level = 0;
  int sublevel = 0;
  bool atMenu = true;
  // -1 or below means commercial breaks are never due; set from "-com_interval" on the command
  // line for Zylom.
  int breakInterval = -1;
  TClock clock;  // paused after construction
  // Holds Query's answer so the returned pointer stays valid until the next Query.
  std::string queryAnswer;
};

// Function-local static: the state is made on first use, and ResetPortalStateForTest swaps in a
// fresh one.
std::unique_ptr<PortalState>& Holder() {
  static std::unique_ptr<PortalState> state(new PortalState);
  return state;
}
PortalState& S() { return *Holder(); }

bool AnyPortal() { return S().msn || S().zylom; }

// 0 when the store does not exist.
int StateInt(const char* key) {
  TGameState* store = TGameState::GetInstance();
  return store ? store->GetState(key).ToInt() : 0;
}

TPlatformSoundManager* Sound() {
  TPlatform* platform = TPlatform::GetInstance();
  return platform ? platform->GetSoundManager() : nullptr;
}

// Acts only on a change: the first silencing saves the current volume and zeroes the master
// volume, and later silencing calls do nothing. Example: pause saves 0.8 and zeroes it; a mute
// meanwhile changes nothing; 0.8 comes back only when pause, mute, wait and host pause are all
// clear and, outside Zylom, a game is running.
void ApplyHostMute() {
  PortalState& s = S();
  bool silent = s.hostPause || s.paused || s.waiting || s.gameMute || (!s.zylom && !s.inGame);
  TPlatformSoundManager* sound = Sound();
  if (silent && !s.silenced) {
    s.savedVolume = sound ? sound->GetVolume(-1) : 0.0f;
    if (sound) sound->SetMasterVolume(0.0f);
    s.silenced = true;
  } else if (!silent && s.silenced) {
    if (sound) sound->SetMasterVolume(s.savedVolume);
    s.silenced = false;
    s.savedVolume = 0.0f;
  }
}

// A repeat call during a wait is ignored, so waitStart keeps the first moment; if the game is
// paused the clock is already stopped and the cursor is left as it is.
void StartHostWait() {
  PortalState& s = S();
  if (s.waiting) return;
  s.waiting = true;
  s.waitStart = GetTickCount();
  if (!s.paused) {
    s.clock.Pause();
    if (TPlatform* platform = TPlatform::GetInstance()) platform->ShowMouseCursor(false);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  }
}

void EndHostWait() {
  PortalState& s = S();
  if (!s.waiting) return;
  s.waiting = false;
  s.totalWait += GetTickCount() - s.waitStart;
  s.waitStart = 0;
  // While paused the clock stays stopped; SetPaused(false) restarts it.
  if (!s.paused) {
    s.clock.Start();
    if (TPlatform* platform = TPlatform::GetInstance()) {
      platform->RestoreMouseCursor();
      platform->ShowMouseCursor(true);
      if (TPlatformDisplay* display = platform->GetDisplay()) display->ApplySystemCursor();
    }
  }
}

// The clock's milliseconds read as a signed 32-bit value, then cut to whole seconds: 65400 ms
// gives 65.
long PortalSeconds() { return (long)((int32_t)S().clock.GetTime() / 1000); }

void ScoreSubmit(long score) {
  PortalState& s = S();
  if (!AnyPortal()) return;
  char text[256];
  // Only the Zylom text carries level and sublevel and marks scoreSubmitted; snprintf cuts either
  // text to 255 characters.
  if (s.zylom) {
    snprintf(text, sizeof text,
             "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level><sublevel>%d</sublevel></game>\")",
             score, PortalSeconds(), s.level, s.sublevel);
    PostHostEvent(text, false);
    s.scoreSubmitted = true;
  } else {
    snprintf(text, sizeof text, "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")", score,
             PortalSeconds());
    PostHostEvent(text, false);
  }
}

void GameEnd() {
  if (!AnyPortal()) return;
  S().inGame = false;
  PostHostEvent("GameEnd(\"<gamedata></gamedata>\")", true);
}

// Throttled to one broadcast per 5000 ticks: sent at 10000, a score at 14999 is dropped (4999 <
// 5000), one at 15000 goes out. Code 7 clears broadcast so the first score of a game goes at once.
void ScoreBroadcast(long score) {
  PortalState& s = S();
  if (!AnyPortal() || !s.inGame) return;
  uint32_t now = GetTickCount();
  if (s.broadcast && now - s.lastBroadcast < 5000) return;
  s.broadcast = true;
  s.lastBroadcast = now;
  char text[256];
  snprintf(text, sizeof text, "ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")", score,
           PortalSeconds());
  PostHostEvent(text, false);
}

void GameBreak() {
  if (!AnyPortal()) return;
  S().breakCounter++;
  PostHostEvent(TStr::Format("GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", (int)S().breakCounter).c_str(),
                true);
}

void GameReady(const char* mode) {
  if (!AnyPortal()) return;
  // Built without a fixed bound: a long mode text is sent whole rather than cut.
  TStr text = TStr("GameReady(\"<data><mode>") + TStr(mode) + TStr("</mode></data>\")");
  PostHostEvent(text.c_str(), true);
}

// MSN only, and only until the session is ready; percent is clamped, so 130 becomes 100 and -5
// becomes 0.
void LoadBroadcast(int percent) {
  PortalState& s = S();
  if (!s.msn || s.sessionReadySent) return;
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  PostHostEvent(TStr::Format("LoadBroadcast(\"<data><percentcomplete>%d</percentcomplete></data>\")", percent).c_str(),
                true);
}

void SessionReady() {
  PortalState& s = S();
  if (!AnyPortal() || s.sessionReadySent) return;
  s.sessionReadySent = true;
  PostHostEvent("SessionReady(\"<data></data>\")", true);
}

// The clock and the Zylom GamePause event follow the pause only while no host wait runs; during a
// wait the clock is already stopped and EndHostWait keeps it stopped if paused. Mute is
// re-evaluated on every call.
void SetPaused(bool paused) {
  PortalState& s = S();
  if (!AnyPortal()) return;
  if (paused != s.paused) {
    s.paused = paused;
    if (!s.waiting) {
      if (paused)
        s.clock.Pause();
      else
        s.clock.Start();
      if (s.zylom) PostHostEvent(paused ? "GamePause(\"<data>true</data>\")" : "GamePause(\"<data>false</data>\")", true);
    }
  }
  ApplyHostMute();
}

void RestartRequest() {
  PortalState& s = S();
  // Zylom only, and only once a commercial break is due and a score has been submitted.
  if (s.zylom && IsCommercialBreakDue() && s.scoreSubmitted) PostHostEvent("Restart", false);
}

// Create makes the store if it is absent; each Enable call registers a new handler.
void Register(TMsnZylomHandler* handler) {
  TGameState::Create()->AddHandler(handler);
}

}  // namespace

void EnableMsnHost() {
  S().msn = true;
  Register(new TMsnZylomHandler);
}

void EnableZylomHost() {
  S().zylom = true;
  Register(new TMsnZylomHandler);
}

bool IsMsnHost() { return S().msn; }
bool IsZylomHost() { return S().zylom; }
uint32_t GetHostWaitTime() { return AnyPortal() ? S().totalWait : 0; }

void PostHostEvent(const char* text, bool wait) {
  PortalState& s = S();
  // In "-pq=" mode nothing is posted and no wait starts; the event only marks a game as running.
  if (TPlatform::IsPqMode()) {
    s.inGame = true;
    return;
  }
  // Zylom events never make the game wait for the host.
  if (s.zylom) wait = false;
  TPlatform* platform = TPlatform::GetInstance();
  HWND host = platform ? platform->GetHostWindow() : nullptr;
  // In the embedded test mode the host window is our own main window: chunks posted there would
  // come back as host commands, so there is nobody to send them to.
  bool ownWindow = platform && host && host == platform->GetMainWindow();
  if (host && !ownWindow) {
    // Each 8-byte chunk is zero-padded: "Restart" plus its zero is one message; a 9-character text
    // is 10 bytes, giving two messages, the second with 2 bytes and 6 zeros.
    size_t length = strlen(text) + 1;  // the terminating zero travels too
    for (size_t at = 0; at < length; at += 8) {
      uint8_t chunk[8] = {0};
      memcpy(chunk, text + at, length - at < 8 ? length - at : 8);
      // Little-endian packing: bytes 0-3 go in wParam, 4-7 in lParam; the cast on the top byte
      // keeps the shift out of the int sign bit.
      uint32_t low = chunk[0] | chunk[1] << 8 | chunk[2] << 16 | (uint32_t)chunk[3] << 24;
      uint32_t high = chunk[4] | chunk[5] << 8 | chunk[6] << 16 | (uint32_t)chunk[7] << 24;
      PostMessageA(host, WM_USER, (WPARAM)low, (LPARAM)high);
    }
  }
  if (wait) StartHostWait();
  ApplyHostMute();
}

// Codes: 1 asks for the menu, 2 and 3 set and clear the host pause, 4 starts a wait, 5, 6, 9 and
// 10 end it, 7 starts a game, 8 asks for a restart; any other code only re-evaluates mute.
void HandleHostCommand(int code) {
  PortalState& s = S();
  if (!AnyPortal()) return;
  switch (code) {
    case 1: s.menuRequest = true; break;
    case 2: s.hostPause = true; break;
    case 3: s.hostPause = false; break;
    case 4:
      // In "-pq=" mode a held mouse capture is let go before the wait starts.
      if (TPlatform::IsPqMode() && GetCapture()) ReleaseCapture();
      StartHostWait();
      break;
    case 5:
    case 6:
    case 9:
    case 10: EndHostWait(); break;
    // A game start clears the broadcast throttle, the pause and any wait, then restarts the portal
    // clock from zero and the break count.
    case 7:
      s.inGame = true;
      s.broadcast = false;
      s.paused = false;
      EndHostWait();
      s.clock.Reset();
      s.clock.Start();
      s.breakCounter = 0;
      // The first start after the menu only leaves the menu; any later start is a restart that
      // TakeRestartRequest reports.
      if (s.atMenu)
        s.atMenu = false;
      else
        s.restartRequest = true;
      break;
    case 8: s.restartRequest = true; break;
    default: break;
  }
  ApplyHostMute();
}

bool IsCommercialBreakDue() {
  PortalState& s = S();
  // With 300, a break is due from 301 seconds of portal time; 0 (switch given without a number) is
  // due after the first second.
  if (s.breakInterval <= -1) return false;
  return PortalSeconds() > s.breakInterval;
}

void ResetPortalStateForTest() { Holder().reset(new PortalState); }

// Returns true only for windowmessage, loadbroadcast, sessionready, and mute while a portal is
// active; every other key is acted on but returns false.
bool TMsnZylomHandler::HandleEvent(const char* key, const char* value) {
  PortalState& s = S();
  TStr k(key);
  if (k == TStr("windowmessage")) {
    HandleHostCommand(atoi(value));
    return true;
  }
  if (k == TStr("loadbroadcast")) {
    LoadBroadcast(100);
    return true;
  }
  if (k == TStr("sessionready")) {
    SessionReady();
    return true;
  }
  if (k == TStr("cmdline")) {
    if (s.zylom) {
      const char* at = strstr(value, "-com_interval");
      // "-com_interval" is 13 characters, so at + 14 skips it and one separator: "-com_interval
      // 600" gives 600; the switch with nothing after it gives 0.
      s.breakInterval = !at ? -1 : strlen(at) >= 14 ? atoi(at + 14) : 0;  // never read past the text
    } else if (strstr(value, "-aol")) {
      mAol = true;
    }
  } else if (k == TStr("level")) {
    // Each of level and sublevel reads the other from the store, so the Zylom score text carries a
    // matching pair.
    s.level = atoi(value);
    s.sublevel = StateInt("sublevel");
  } else if (k == TStr("sublevel")) {
    s.level = StateInt("level");
    s.sublevel = atoi(value);
  } else if (k == TStr("pause")) {
    SetPaused(atoi(value) != 0);
  } else if (k == TStr("mute")) {
    if (AnyPortal()) {
      s.gameMute = atoi(value) != 0;
      ApplyHostMute();
      return true;
    }
  } else if (k == TStr("breaknow")) {
    GameBreak();
  } else if (k == TStr("score")) {
    ScoreBroadcast(atol(value));
  } else if (k == TStr("gamemode")) {
    GameReady(value);
  } else if (k == TStr("gameover")) {
    // The score is read from the store and submitted before GameEnd clears inGame, after which
    // score broadcasts are dropped.
    ScoreSubmit(StateInt("score"));
    GameEnd();
  } else if (k == TStr("restartbutton")) {
    RestartRequest();
  }
  return false;
}

const char* TMsnZylomHandler::Query(const char* key, const char* current) {
  PortalState& s = S();
  // Default answer is the caller's current value, empty when null; for systemmode the later checks
  // win, so aol beats msn, which beats zylom.
  s.queryAnswer = current ? current : "";
  TStr k(key);
  if (k == TStr("systemmode")) {
    if (s.zylom) s.queryAnswer = "zylom";
    if (s.msn) s.queryAnswer = "msn";
    if (mAol) s.queryAnswer = "aol";
  } else if (k == TStr("restartbutton")) {
    s.queryAnswer = IsCommercialBreakDue() ? "1" : "0";
  }
  return s.queryAnswer.c_str();
}

bool TMsnZylomHandler::TakeRestartRequest() {
  PortalState& s = S();
  if (!AnyPortal()) return false;
  // Read and cleared together, so each request is reported once; a taken restart marks the game as
  // running again.
  bool was = s.restartRequest;
  s.restartRequest = false;
  if (was) {
    s.inGame = true;
    ApplyHostMute();
  }
  return was;
}

bool TMsnZylomHandler::TakeMenuRequest() {
  PortalState& s = S();
  if (!AnyPortal()) return false;
  bool was = s.menuRequest;
  s.menuRequest = false;
  if (was) {
    s.atMenu = true;
    s.inGame = false;
    ApplyHostMute();
  }
  return was;
}

bool TMsnZylomHandler::IsHostMuted() { return S().gameMute; }

// True only during a host wait while a portal is active.
bool TMsnZylomHandler::IsBusy() { return AnyPortal() && S().waiting; }
