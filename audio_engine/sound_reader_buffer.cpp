// Reading with end and loop points; a loop that can deliver nothing ends the request instead
// of spinning.
#include "audio_engine/sound_reader_buffer.h"

#include <algorithm>
#include <cstring>

namespace Tarn {

// Opening twice is harmless. mBlock, the bytes per frame from the reader's format, turns the frame
// positions used below into bytes.
int cSoundReaderBuffer::Open() {
  if (mOpened) return kOk;
  int r = mReader->Open();
  if (r != kOk) return r;
  mOpened = true;
  mBlock = mReader->GetWaveFormat().blockAlign;
  mReaderPosition = 0;
  return kOk;
}

int cSoundReaderBuffer::Close() {
  if (!mOpened) return kOk;
  mReader->Close();
  mOpened = false;
  mReaderPosition = 0;
  return kOk;
}

int cSoundReaderBuffer::GetSize(uint32_t* size) {
  if (mLocked) {
    *size = (uint32_t)mMemory.size();
    return kOk;
  }
  return mReader->GetSize(size);
}

// Copies from memory only; when not locked, or at an offset at or past the end, it gives 0 bytes.
int cSoundReaderBuffer::ReadAt(uint32_t offset, void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  if (!mLocked || offset >= mMemory.size()) return kOk;
  *read = (uint32_t)std::min<size_t>(count, mMemory.size() - offset);
  std::memcpy(buffer, mMemory.data() + offset, *read);
  return kOk;
}

// Loads the whole stream from its start into memory when it fits in most bytes. It asks for up to
// most+1 bytes so an over-long stream shows itself: with most 100, a 101st byte frees the memory
// and returns kOk unlocked, and reads keep streaming.
int cSoundReaderBuffer::Lock(size_t most) {
  if (mLocked) return kOk;
  int r = Open();
  if (r != kOk) return r;
  if (mReaderPosition != 0) {
    uint32_t at = 0;
    mReader->Seek(0, &at);
    mReaderPosition = 0;
  }
  mMemory.clear();
  uint8_t chunk[16384];
  while (mMemory.size() <= most) {
    uint32_t got = 0;
    mReader->Read(chunk, (uint32_t)std::min<size_t>(sizeof chunk, most + 1 - mMemory.size()), &got);
    if (got == 0) break;
    mMemory.insert(mMemory.end(), chunk, chunk + got);
  }
  // The decoder now stands after the bytes read, so streaming reads after an Unlock rewind from
  // there.
  mReaderPosition = mMemory.size();
  if (mMemory.size() > most) {
    std::vector<uint8_t>().swap(mMemory);
    return kOk;
  }
  mLocked = true;
  return kOk;
}

int cSoundReaderBuffer::Unlock() {
  mLocked = false;
  std::vector<uint8_t>().swap(mMemory);
  return kOk;
}

// Puts the decoder at a byte position: seeks when it can, else reopens and skips.
int cSoundReaderBuffer::Rewind(uint64_t bytePosition) {
  // Does nothing when locked, unopened or without a frame size. A seekable reader takes a frame
  // number, so 1000 bytes at 4 per frame seeks to frame 250. Otherwise the reader restarts at 0
  // when it is past the target, then reads and discards up to it, stopping early at the stream's
  // end.
  if (mLocked || !mOpened || !mBlock) return kOk;
  if (bytePosition == mReaderPosition) return kOk;
  uint32_t landed = 0;
  if (mReader->IsSeekable()) {
    mReader->Seek((uint32_t)(bytePosition / mBlock), &landed);
    mReaderPosition = (uint64_t)landed * mBlock;
    return kOk;
  }
  if (bytePosition < mReaderPosition) {
    mReader->Seek(0, &landed);
    mReaderPosition = 0;
  }
  uint8_t skip[4096];
  while (mReaderPosition < bytePosition) {
    uint32_t got = 0;
    mReader->Read(skip, (uint32_t)std::min<uint64_t>(sizeof skip, bytePosition - mReaderPosition), &got);
    if (got == 0) break;
    mReaderPosition += got;
  }
  return kOk;
}

// SetPosition and loops move mPosition without touching the reader; Rewind brings the reader there
// before each streamed read.
int cSoundReaderBuffer::ReadRaw(uint8_t* out, uint32_t count, uint32_t* read) {
  *read = 0;
  if (count == 0) return kOk;
  if (mLocked) {
    ReadAt((uint32_t)std::min<uint64_t>(mPosition, 0xFFFFFFFFu), out, count, read);
  } else {
    Rewind(mPosition);
    mReader->Read(out, count, read);
    mReaderPosition += *read;
  }
  mPosition += *read;
  return kOk;
}

int cSoundReaderBuffer::Read(void* buffer, uint32_t n, uint32_t* out) {
  *out = 0;
  // A zero end or loop end means none: -1 fails the > 0 checks below.
  if (mLoopEnd == 0) mLoopEnd = -1;
  if (mEnd == 0) mEnd = -1;
  if (!mOpened && !mLocked) {
    int r = Open();
    if (r != kOk) return r;
  }
  if (!mBlock) mBlock = mReader->GetWaveFormat().blockAlign;
  uint8_t* dst = (uint8_t*)buffer;
  if (!mLoop) {
    uint32_t want = n;
    // mEnd is in frames. With mEnd 10 and 4 bytes per frame the end is byte 40, so a read starting
    // at byte 32 gets at most 8 bytes.
    if (mEnd > 0) {
      uint64_t endBytes = (uint64_t)mEnd * mBlock;
      want = mPosition >= endBytes ? 0 : (uint32_t)std::min<uint64_t>(n, endBytes - mPosition);
    }
    uint32_t got = 0;
    ReadRaw(dst, want, &got);
    *out = got;
    mFinished = got < n;
    return kOk;
  }
  const uint64_t loopStart = (uint64_t)std::max<int64_t>(mLoopStart, 0) * mBlock;
  const bool hasLoopEnd = mLoopEnd > 0;
  const uint64_t loopEnd = hasLoopEnd ? (uint64_t)mLoopEnd * mBlock : 0;
  int emptyPasses = 0;
  while (*out < n) {
    uint32_t take = n - *out;
    if (hasLoopEnd) {
      if (mPosition >= loopEnd) {
        // At (or somehow past) the loop end: back to its start.
        if (loopStart >= loopEnd) break;
        mPosition = loopStart;
      }
      // Each read stops at the loop end so that it never crosses it.
      take = (uint32_t)std::min<uint64_t>(take, loopEnd - mPosition);
    }
    uint32_t got = 0;
    ReadRaw(dst + *out, take, &got);
    *out += got;
    if (hasLoopEnd && mPosition == loopEnd) {
      mPosition = loopStart;
      // emptyPasses counts consecutive wraps that gave 0 bytes; the second such wrap ends the
      // request.
      emptyPasses = got == 0 ? emptyPasses + 1 : 0;
      if (emptyPasses > 1) break;
      continue;
    }
    // Without a loop end, a short read is the file's end. For example, 30 of 100 bytes wraps with
    // emptyPasses 0; if the loop start then gives 0 twice, the request ends.
    if (got < take) {
      if (hasLoopEnd) break;  // the loop end lies beyond the file: end the request short
      // Loop to the end of the file; a file that gives nothing from its loop start ends it.
      if (got == 0 && ++emptyPasses > 1) break;
      if (got > 0) emptyPasses = 0;
      mPosition = loopStart;
    }
  }
  mFinished = *out < n;
  return kOk;
}

// Only the logical byte position moves, and negative frames clamp to 0; the next streamed read
// repositions the reader.
int cSoundReaderBuffer::SetPosition(int64_t frame) {
  if (!mOpened && !mLocked) {
    int r = Open();
    if (r != kOk) return r;
  }
  if (!mBlock) return kNotFound;
  mPosition = (uint64_t)std::max<int64_t>(frame, 0) * mBlock;
  mFinished = false;
  return kOk;
}

int cSoundReaderBuffer::GetPosition(int64_t* frame) const {
  if (!mBlock) {
    *frame = 0;
    return kNotFound;
  }
  *frame = (int64_t)(mPosition / mBlock);
  return kOk;
}

}  // namespace Tarn
