// DirectSound output set-up, the player's refill and the renderer's timer.
#include "audio_engine/direct_sound_system.h"

#include "audio_engine/debug.h"
#include "platform/win32/error_words.h"

namespace Tarn {

// Each failing step logs, stores its result in mSetupResult and returns. Without a device, or when
// the window is refused, mDevice stays null so a later start retries. A missing primary buffer
// keeps the device. The host learns of this renderer only when the constructor runs to its end.
cTarnDirectSoundSystem::cTarnDirectSoundSystem(HWND window, cIRendererHost* host) : mHost(host) {
  Trace("cTarnDirectSoundSystem::Init\n");
  IDirectSound8* device = nullptr;
  HRESULT hr = DirectSoundCreate8(&DSDEVID_DefaultPlayback, &device, nullptr);
  if (FAILED(hr) || !device) {
    // A device that is there but could not be opened (memory ran out) is not said to be missing.
    Log(hr == DSERR_NODRIVER || SUCCEEDED(hr)
            ? "The music has no sound device: %s; the engine stays silent, and tries again at its next start"
            : "The music could not open the sound device: %s; the engine stays silent, and tries again at its next "
              "start",
        ResultWordsWithCode(hr).c_str());
    mSetupResult = hr;
    return;
  }
  mDevice = device;
  // SetCooperativeLevel needs a window, so the foreground window, or else the desktop, stands in
  // for a missing one.
  if (!window) window = ::GetForegroundWindow();
  if (!window) window = ::GetDesktopWindow();
  // Priority level is what lets the primary buffer's format be set below to the mixer's output
  // format.
  hr = mDevice->SetCooperativeLevel(window, DSSCL_PRIORITY);
  if (FAILED(hr)) {
    // A device that refused the window makes no buffers: the engine would start silent and
    // never try again. Without a device it stays unstarted and a later start retries.
    Log("The sound device refused the music's window: %s; the engine stays silent, and tries again at its next "
        "start",
        ResultWordsWithCode(hr).c_str());
    mDevice->Release();
    mDevice = nullptr;
    mSetupResult = hr;
    return;
  }

  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  if (FAILED(mDevice->CreateSoundBuffer(&desc, &primary, nullptr)) || !primary) {
    Log("The sound device gave the music no primary buffer: its output format is the device's own");
    mSetupResult = kNoPrimaryBuffer;
    return;
  }
  TarnMix::cWaveFormat f = TarnMix::OutputFormat();
  WAVEFORMATEX wfx{f.formatTag, f.channels, f.sampleRate, f.bytesPerSecond, f.blockAlign, f.bitsPerSample, 0};
  primary->SetFormat(&wfx);
  primary->Release();
  if (mHost) mHost->SetRenderer(this);
}

cTarnDirectSoundSystem::~cTarnDirectSoundSystem() {
  if (mHost) mHost->SetRenderer(nullptr);
  mTimer.Reset();
  if (mDevice) mDevice->Release();
  mDevice = nullptr;
  mUpdates.Clear();
}

// The timer's callback: each tick runs every registered player's Update under the engine lock, so
// refills wait for other locked engine work.
int cTarnDirectSoundSystem::Update() {
  cAutoCriticalSection lock(EngineLock());
  mUpdates.Run();
  return 0;
}

int cTarnDirectSoundSystem::Start() {
  // The timer is made once and kept. Ticks come every 20 ms; the second argument, 10, is stored by
  // the timer but not used.
  if (!mTimer) mTimer.Reset(new cCallbackTimer());
  int r = mTimer->SetCallback(this, 20, 10);
  // Start runs only when the callback was accepted, and GetLastError is read straight after its
  // failure.
  if (r == 0 && (r = mTimer->Start()) != 0)
    Log("The music's timer could not be started: its thread could not be made, %s; the music is silent",
        ErrorWords(GetLastError()).c_str());
  return r;
}

int cTarnDirectSoundSystem::Stop() {
  mTimer.Reset();
  return 0;
}

cTarnDirectSoundPlayer::~cTarnDirectSoundPlayer() {
  // Leaving the update list first keeps ticks from refilling a buffer that is being released.
  if (mOutput) mOutput->Updates().Remove(this);
  if (mBuffer) {
    mBuffer->Stop();
    mBuffer->Release();
  }
}

// Needs the output's device. Any earlier buffer is released and a new one made in the output
// format, whatever the source's format says. The write position restarts at 0 even when creation
// failed.
int cTarnDirectSoundPlayer::SetSource(cIReader* reader, TarnMix::cIWaveFormatHolder* format) {
  mSource = reader;
  if (format) {
    TarnMix::cWaveFormat ignored;
    format->GetWaveFormat(&ignored);  // queried, but the buffer always uses the output format
  }
  if (!mOutput || !mOutput->Device()) return kNoBuffer;
  if (mBuffer) {
    mBuffer->Release();
    mBuffer = nullptr;
  }
  TarnMix::cWaveFormat f = TarnMix::OutputFormat();
  WAVEFORMATEX wfx{f.formatTag, f.channels, f.sampleRate, f.bytesPerSecond, f.blockAlign, f.bitsPerSample, 0};
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_LOCSOFTWARE;
  desc.dwBufferBytes = kBufferBytes;
  desc.lpwfxFormat = &wfx;
  desc.guid3DAlgorithm = GUID_NULL;
  IDirectSoundBuffer* buffer = nullptr;
  HRESULT hr = mOutput->Device()->CreateSoundBuffer(&desc, &buffer, nullptr);
  if (SUCCEEDED(hr))
    mBuffer = buffer;
  else
    Log("The sound device gave the music no buffer to play: %s; the music is silent", ResultWordsWithCode(hr).c_str());
  mWritePosition = 0;
  return hr;
}

int cTarnDirectSoundPlayer::Play() {
  if (!mBuffer) return kNoBuffer;
  // The buffer loops, so Update keeps refilling behind the play cursor; the player joins the tick
  // list only once play started.
  HRESULT hr = mBuffer->Play(0, 0, DSBPLAY_LOOPING);
  if (SUCCEEDED(hr) && mOutput) mOutput->Updates().Add(this);
  return hr;
}

int cTarnDirectSoundPlayer::Stop() {
  if (mOutput) mOutput->Updates().Remove(this);
  if (!mBuffer) return kNoBuffer;
  return mBuffer->Stop();
}

// Fills the bytes the play cursor has passed since the last fill. With buffer size B, writing at
// B-100 and playing at 300 gives n = 400-B, below zero, so B is added: 400. Lock then returns 100
// bytes at the end and 300 at the start.
int cTarnDirectSoundPlayer::Update() {
  if (!mBuffer || !mSource) return 0;
  DWORD play = 0, write = 0;
  HRESULT hr = mBuffer->GetCurrentPosition(&play, &write);
  if (FAILED(hr)) return hr;
  int64_t n = (int64_t)play - (int64_t)mWritePosition;
  if (n < 0) n += kBufferBytes;
  // A play cursor standing at the write position is taken as nothing to fill.
  if (n == 0) return 0;
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  hr = mBuffer->Lock(mWritePosition, (DWORD)n, &p1, &n1, &p2, &n2, 0);
  if (FAILED(hr)) return hr;  // the tick is skipped
  uint32_t got1 = 0, got2 = 0;
  mSource->Read(p1, n1, &got1);
  if (p2 && n2) mSource->Read(p2, n2, &got2);
  // The write position moves past the whole locked span, whatever the source delivered, wrapping
  // at the buffer's size.
  mWritePosition = (mWritePosition + n1 + n2) % kBufferBytes;
  return mBuffer->Unlock(p1, got1, p2, got2);
}

}  // namespace Tarn
