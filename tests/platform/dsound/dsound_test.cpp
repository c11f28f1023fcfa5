// The DirectSound stand-in: buffer descriptions, Lock/Unlock with wrap, cursors, volume,
// status, notifications, the window of the cooperative level, and the SDL device with its
// silent fallback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_test_control.h"
#include "platform/win32/error_words.h"
#include "tests/support/short_memory.h"
#include "tests/support/tone_measure.h"

namespace {

// Builds a PCM format whose frame size is channels × bits / 8. For example, Format(2, 44100, 16)
// gives frames of 4 bytes and 176400 bytes a second.
WAVEFORMATEX Format(WORD channels, DWORD rate, WORD bits) {
  WORD block = (WORD)(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

class DSoundFixture : public ::testing::Test {
 protected:
  // The manual device and the tap are switched on before the device is made. Each test then gets a
  // device at the priority level with no window.
  void SetUp() override {
    DSoundTest::UseManualDevice(true);
    DSoundTest::EnableTap(true);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  // Only the tap is switched off here; the manual-device setting stays as SetUp left it.
  void TearDown() override {
    ds->Release();
    DSoundTest::EnableTap(false);
  }
  // The format is taken by value, and the description points at that copy. It lives only for this
  // call, which is long enough for CreateSoundBuffer.
  IDirectSoundBuffer* Make(DWORD bytes, DWORD flags, WAVEFORMATEX f) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = &f;
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    return b;
  }
  // A lock that wraps past the end comes back as two regions, so both are filled. Every 16-bit
  // sample gets the value, which means each channel of a stereo frame does too.
  void Fill(IDirectSoundBuffer* b, DWORD offset, DWORD bytes, int16_t value) {
    void *p1, *p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
    for (DWORD i = 0; i < n1 / 2; i++) ((int16_t*)p1)[i] = value;
    for (DWORD i = 0; i < n2 / 2; i++) ((int16_t*)p2)[i] = value;
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }
  IDirectSound8* ds = nullptr;
};

}  // namespace

TEST_F(DSoundFixture, DescriptionsAreChecked) {
  DSBUFFERDESC d{};
  IDirectSoundBuffer* b = nullptr;
  // The description's dwSize is still 0.
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);  // no size
  d.dwSize = sizeof d;
  d.dwFlags = DSBCAPS_PRIMARYBUFFER;
  // A primary buffer is made without a size or a format of its own.
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  WAVEFORMATEX f = Format(2, 44100, 16);
  EXPECT_EQ(b->SetFormat(&f), DS_OK);
  void *p1, *p2;
  DWORD n1, n2;
  // The primary buffer refuses Lock, even once it has a format.
  EXPECT_NE(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DS_OK);
  b->Release();
  WAVEFORMATEX bad = Format(2, 44100, 16);
  // For 2 channels of 16 bits the frame is 4 bytes, so an alignment of 3 disagrees with the rest
  // of the format.
  bad.nBlockAlign = 3;
  d.dwFlags = 0;
  d.dwBufferBytes = 1000;
  d.lpwfxFormat = &bad;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_BADFORMAT);
  d.lpwfxFormat = &f;
  // 2 bytes is half of one 4-byte frame of this format.
  d.dwBufferBytes = 2;
  EXPECT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DSoundFixture, LockWrapsIntoTwoRegionsAndPlaysLooping) {
  IDirectSoundBuffer* b = Make(4000, DSBCAPS_CTRLVOLUME, Format(2, 44100, 16));
  void *p1, *p2;
  DWORD n1, n2;
  // Starting at 3000 in a 4000-byte ring, the lock covers 3000..4000 (1000 bytes) and then wraps
  // to 0..1000 (1000 bytes).
  ASSERT_EQ(b->Lock(3000, 2000, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 1000u);
  EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);  // already locked
  std::memset(p1, 0, n1);
  b->Unlock(p1, n1, p2, 500);  // only the reported bytes are taken
  // Each unlocked region is recorded as its own write, with its offset and bytes.
  auto writes = DSoundTest::TakeWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].offset, 3000u);
  EXPECT_EQ(writes[1].bytes.size(), 500u);
  Fill(b, 0, 4000, 1000);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  DSoundTest::TakeOutput();
  // The source is also 44100 Hz stereo 16-bit, so 1500 frames are 6000 bytes. That puts the play
  // cursor at 6000 mod 4000 = 2000, and the output holds 1500 × 2 = 3000 samples.
  DSoundTest::AdvanceFrames(1500);  // 6000 bytes: around the 4000-byte ring and on
  DWORD play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 2000u);
  auto out = DSoundTest::TakeOutput();
  ASSERT_EQ(out.size(), 3000u);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[2999], 1000);
  // -6 dB (600 hundredths) halves the amplitude.
  b->SetVolume(-600);
  DSoundTest::AdvanceFrames(10);
  out = DSoundTest::TakeOutput();
  // The amplitude scales by 10^(−600/2000) ≈ 0.501, so 1000 becomes about 501.
  EXPECT_NEAR(out[0], 501, 2);
  // Volume is attenuation only, so anything above 0 is refused.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  b->Stop();
  DSoundTest::AdvanceFrames(10);
  b->GetCurrentPosition(&play, &write);
  // The 10 frames played at the lower volume moved the cursor by 10 × 4 bytes, from 2000 to 2040.
  // The 10 frames after Stop moved it nowhere.
  EXPECT_EQ(play, 2040u);
  EXPECT_EQ(DSoundTest::PlayingBufferCount(), 0);
  b->Release();
}

TEST_F(DSoundFixture, NotificationsFireAtTheirOffsetsAndOnStop) {
  // The buffer holds 8000 bytes, which is 2000 frames of 4 bytes, so offset 4000 is frame 1000.
  IDirectSoundBuffer* b = Make(8000, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2, Format(2, 44100, 16));
  IDirectSoundNotify* notify = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundNotify, (void**)&notify), DS_OK);
  // These are auto-reset events, so a zero-timeout wait that succeeds also clears the event.
  HANDLE half = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  DSBPOSITIONNOTIFY pos[2] = {{4000, half}, {DSBPN_OFFSETSTOP, stop}};
  ASSERT_EQ(notify->SetNotificationPositions(2, pos), DS_OK);
  b->Play(0, 0, 0);  // once
  // Positions cannot be changed while the buffer plays.
  EXPECT_EQ(notify->SetNotificationPositions(2, pos), DSERR_INVALIDCALL);
  // 999 frames bring the cursor to 3996, short of 4000. Two more frames pass it.
  DSoundTest::AdvanceFrames(999);
  EXPECT_EQ(WaitForSingleObject(half, 0), WAIT_TIMEOUT);
  DSoundTest::AdvanceFrames(2);
  EXPECT_EQ(WaitForSingleObject(half, 0), WAIT_OBJECT_0);
  // By then 2501 frames have passed against the buffer's 2000.
  DSoundTest::AdvanceFrames(1500);  // past the end: a buffer played once stops
  EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
  DWORD status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  notify->Release();
  b->Release();
  CloseHandle(half);
  CloseHandle(stop);
}

TEST_F(DSoundFixture, OtherRatesAndMonoAreConverted) {
  // The buffer is mono, 8-bit, at 22050 Hz, and 22050 bytes long: one second of sound.
  IDirectSoundBuffer* b = Make(22050, DSBCAPS_CTRLPAN, Format(1, 22050, 8));
  void *p1, *p2;
  DWORD n1, n2;
  // With DSBLOCK_ENTIREBUFFER the offset and size given are not used.
  b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
  std::memset(p1, 0x80 + 64, n1);  // 8-bit unsigned: +64 is 16384 in 16-bit scale
  b->Unlock(p1, n1, p2, n2);
  b->SetPan(DSBPAN_RIGHT);
  b->Play(0, 0, DSBPLAY_LOOPING);
  DSoundTest::TakeOutput();
  DSoundTest::AdvanceFrames(882);
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  // 882 output frames at 44100 Hz are 441 source frames at 22050 Hz, and at 1 byte a frame that is
  // byte 441.
  EXPECT_EQ(play, 441u);  // half the rate: half the frames
  auto out = DSoundTest::TakeOutput();
  // The output is interleaved as left, right, so out[1] is the right channel.
  EXPECT_EQ(out[1], 16384);
  EXPECT_EQ(out[0], 0);  // full right pan silences the left
  b->Release();
}

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The window is checked: a live one, the desktop or none is taken; a handle that names no
// window is refused and leaves the device without a level, so it makes no buffers.
TEST(DSoundDevice, TheCooperativeLevelChecksItsWindow) {
  DSoundTest::UseManualDevice(true);
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "dsound_test_window";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // Message-only windows, with HWND_MESSAGE as the parent, are enough to give real handles.
  auto make = [&] { return CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr); };
  HWND live = make(), gone = make();
  ASSERT_TRUE(live && gone);
  // Once destroyed, this handle names no window.
  DestroyWindow(gone);
  struct Case {
    const char* name;
    HWND window;
    HRESULT result;
  } cases[] = {{"none", nullptr, DS_OK},
               {"live", live, DS_OK},
               {"desktop", GetDesktopWindow(), DS_OK},
               {"destroyed", gone, DSERR_INVALIDPARAM},
               {"never made", (HWND)(uintptr_t)0x7FFF0011, DSERR_INVALIDPARAM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
    EXPECT_EQ(ds->SetCooperativeLevel(c.window, DSSCL_PRIORITY), c.result);
    // The call is recorded whatever its result, refused calls included.
    DSoundTest::CooperativeCall call = DSoundTest::LastCooperativeLevel();
    EXPECT_EQ(call.window, c.window);
    EXPECT_EQ(call.level, (DWORD)DSSCL_PRIORITY);
    EXPECT_EQ(call.result, c.result);
    DSBUFFERDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* primary = nullptr;
    // A refused level leaves the device uninitialised, and CreateSoundBuffer says so.
    EXPECT_EQ(ds->CreateSoundBuffer(&d, &primary, nullptr), c.result == DS_OK ? DS_OK : DSERR_UNINITIALIZED);
    if (primary) primary->Release();
    ds->Release();
  }
  DestroyWindow(live);
}

TEST(DSoundDevice, RealDeviceFallsBackToSilentPlayback) {
  DSoundTest::UseManualDevice(false);
  // Forcing device creation to fail gives DSERR_NODRIVER, not a silent device.
  DSoundTest::FailDeviceCreation(true);
  IDirectSound* ds = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  DSoundTest::FailDeviceCreation(false);
  // A GUID that names neither the default device nor null also finds no driver.
  GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(DirectSoundCreate(&other, &ds, nullptr), DSERR_NODRIVER);
  // The tests run with SDL's dummy audio driver, or on a machine without a sound card.
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  IDirectSound* second = nullptr;
  // A second device can be opened while the first is still held.
  ASSERT_EQ(DirectSoundCreate(&DSDEVID_DefaultPlayback, &second, nullptr), DS_OK);
  second->Release();
  ds->Release();
  // An output that cannot be opened (no sound card, as under a virtual display) falls back to
  // SDL's dummy driver and plays silently instead of failing.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  EXPECT_TRUE(DSoundTest::IsSilentFallback());
  ds->Release();
  // The environment is set to the dummy driver named above for the tests that follow.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A device that cannot be opened for want of memory (under an address-space limit SDL cannot make
// its mixing thread) is short of memory, not missing: the "DX Error" line and the music's say so.
TEST(DSoundDevice, AnOutputMemoryKeptFromOpeningIsShortOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own address space is beyond any limit";
#endif
  // The device goes through SDL here, not the manual device, so opening it needs SDL's mixing
  // thread.
  DSoundTest::UseManualDevice(false);
  ChildEnd end = InChildWithNoRoomForAThread([] {
    IDirectSound* ds = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &ds, nullptr);
    if (hr == DS_OK) ds->Release();
    std::fprintf(stderr, "result 0x%08X\n", (unsigned)hr);
    // The child succeeds only if the exact out-of-memory result came back and no device was handed
    // out.
    return hr == DSERR_OUTOFMEMORY && ds == nullptr;
  });
  EXPECT_TRUE(end.exited && end.status == 0) << end.Describe();
  // The result's words are checked here, where memory is not limited.
  EXPECT_STREQ(ResultWords(DSERR_OUTOFMEMORY), "short of memory");
}

namespace {

// One second of a sine in the buffer's format, written whole.
void WriteSine(IDirectSoundBuffer* b, const WAVEFORMATEX& f, double frequency, double amplitude) {
  void *p1, *p2;
  DWORD n1, n2;
  // The buffer is locked whole, from offset 0.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  uint8_t* bytes = (uint8_t*)p1;
  // There is one sine step per frame, and the same value is written to every channel of that
  // frame.
  for (DWORD i = 0; i < n1 / f.nBlockAlign; i++) {
    double v = amplitude * std::sin(2 * M_PI * frequency * i / f.nSamplesPerSec);
    for (int c = 0; c < f.nChannels; c++) {
      uint8_t* at = bytes + i * f.nBlockAlign + c * (f.wBitsPerSample / 8);
      if (f.wBitsPerSample == 8) {
        *at = (uint8_t)std::lrint(128 + v * 127);
      } else {
        // A 16-bit sample is stored low byte first.
        int16_t s = (int16_t)std::lrint(v * 32767);
        at[0] = (uint8_t)s;
        at[1] = (uint8_t)(s >> 8);
      }
    }
  }
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
}

}  // namespace

TEST_F(DSoundFixture, EveryFormatPlaysAtItsPitchAndLevel) {
  // This covers 3 rates × 2 channel counts × 2 sample sizes, 12 formats in all. Every result is
  // read back as 44100 Hz stereo.
  for (DWORD rate : {22050u, 44100u, 48000u}) {
    for (WORD channels : {1, 2}) {
      for (WORD bits : {8, 16}) {
        WAVEFORMATEX f = Format(channels, rate, bits);
        // The buffer is one second long, so a 1000 Hz tone fills it with exactly 1000 periods and
        // the loop joins without a break.
        IDirectSoundBuffer* b = Make(f.nAvgBytesPerSec, DSBCAPS_CTRLVOLUME, f);
        WriteSine(b, f, 1000.0, 0.5);
        b->Play(0, 0, DSBPLAY_LOOPING);
        DSoundTest::TakeOutput();
        DSoundTest::AdvanceFrames(44100);
        std::vector<int16_t> out = DSoundTest::TakeOutput();
        // Both output channels are measured, mono formats included, so mono must reach left and
        // right alike.
        for (int c = 0; c < 2; c++) {
          EXPECT_NEAR(ToneMeasure::Frequency(out, 2, c, 44100), 1000.0, 1.0) << rate << " " << channels << " " << bits;
          // 0.5 of full scale: an RMS of 0.5 / sqrt(2); 8-bit samples are coarser.
          EXPECT_NEAR(ToneMeasure::Rms(out, 2, c), 0.5 * 32767 / std::sqrt(2.0), bits == 8 ? 250 : 60)
              << rate << " " << channels << " " << bits;
        }
        b->Release();
      }
    }
  }
}

TEST_F(DSoundFixture, FrequencyPanAndVolumeAsDocumented) {
  WAVEFORMATEX f = Format(2, 22050, 16);
  IDirectSoundBuffer* b = Make(f.nAvgBytesPerSec, DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, f);
  WriteSine(b, f, 500.0, 0.5);
  b->Play(0, 0, DSBPLAY_LOOPING);
  struct Case {
    // A pan or volume of N hundredths of a dB scales by 10^(−N/2000). For example, 600 gives
    // 0.501, 2000 gives 0.1, and pan 600 with volume −600 gives 0.501² ≈ 0.251 on the left.
    DWORD frequency;  // 0: the format's own
    LONG pan, volume;
    double pitch, left, right;  // levels relative to full
  } cases[] = {{0, 0, 0, 500, 1, 1},           {44100, 0, 0, 1000, 1, 1},     {11025, 0, 0, 250, 1, 1},
               {0, 600, 0, 500, 0.501, 1},     {0, -2000, 0, 500, 1, 0.1},    {0, DSBPAN_LEFT, 0, 500, 1, 0},
               {0, 0, -600, 500, 0.501, 0.501}, {0, 600, -600, 500, 0.251, 0.501}, {0, 0, DSBVOLUME_MIN, 0, 0, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    DWORD frequency = 0;
    b->GetFrequency(&frequency);
    // Setting the frequency to 0 puts back the format's own 22050 Hz.
    EXPECT_EQ(frequency, c.frequency ? c.frequency : 22050u);
    DSoundTest::TakeOutput();
    // 22050 output frames are half a second at 44100 Hz.
    DSoundTest::AdvanceFrames(22050);
    std::vector<int16_t> out = DSoundTest::TakeOutput();
    double full = 0.5 * 32767 / std::sqrt(2.0);
    if (c.pitch > 0) {
      // The channel measured is the one the pan leaves whole: left for a negative pan, else right.
      // That way DSBPAN_LEFT is measured on the channel that still sounds.
      EXPECT_NEAR(ToneMeasure::Frequency(out, 2, c.pan < 0 ? 0 : 1, 44100), c.pitch, 1.0);
    }
    EXPECT_NEAR(ToneMeasure::Rms(out, 2, 0) / full, c.left, 0.01) << c.pan << " " << c.volume;
    EXPECT_NEAR(ToneMeasure::Rms(out, 2, 1) / full, c.right, 0.01) << c.pan << " " << c.volume;
  }
  // 99 Hz and 200001 Hz are both refused, as are a pan and a volume one step past their limits.
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
  b->Release();
  // Controls a buffer was not made with are unavailable.
  IDirectSoundBuffer* plain = Make(4000, 0, f);
  EXPECT_EQ(plain->SetFrequency(44100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetVolume(0), DSERR_CONTROLUNAVAIL);
  plain->Release();
}

TEST_F(DSoundFixture, LostBuffersRefuseUntilRestoredThenComeBackSilent) {
  IDirectSoundBuffer* b = Make(8000, 0, Format(2, 44100, 16));
  Fill(b, 0, 8000, 1000);
  b->Play(0, 0, DSBPLAY_LOOPING);
  // Losing stops the buffer and leaves the lost flag as the only status bit.
  DSoundTest::LoseBuffers();
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, (DWORD)DSBSTATUS_BUFFERLOST);
  EXPECT_EQ(DSoundTest::PlayingBufferCount(), 0);
  void *p1, *p2;
  DWORD n1, n2;
  // Lock and Play both refuse until Restore.
  EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Restore(), DS_OK);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DSoundTest::TakeOutput();
  DSoundTest::AdvanceFrames(100);
  // Restore brings the buffer back with its content cleared: the 1000s filled in earlier come out
  // as silence.
  for (int16_t s : DSoundTest::TakeOutput()) ASSERT_EQ(s, 0);
  b->Release();
}
