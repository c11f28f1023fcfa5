// Loose-file reads over a C stream.
#include "audio_engine/file_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "audio_engine/debug.h"
#include "platform/win32/win32.h"

namespace Tarn {

namespace {
std::atomic<int> gOpenReaders{0};

// A file that is there but cannot be opened (a pipe, a folder, no room for a descriptor) is said
// once per path: a sound streamed from it would try again at each play.
void SayUnopened(const cString& path, uint32_t error) {
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!said.insert(path.str()).second) return;
  }
  Log("The file %s cannot be opened: %s; the engine goes on without it", path.c_str(), ErrorWords(error).c_str());
}
}  // namespace

int cFileReader::OpenCount() { return gOpenReaders; }

int cFileReader::Open() {
  Close();
  auto* file = new cAutoFile(mPath, mMode.c_str());
  if (!file->Get()) {
    const uint32_t error = file->Error();
    delete file;
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      SayUnopened(mPath, error);
      return kFailed;
    }
    Trace("cFileReader::Open: File %s not found", mPath.c_str());
    return kNotFound;
  }
  mFile.Reset(file);
  mBytesRead = 0;
  ++gOpenReaders;
  return kOk;
}

int cFileReader::Close() {
  if (mFile) {
    mFile.Reset();
    --gOpenReaders;
  }
  return kOk;
}

int cFileReader::Read(void* buffer, uint32_t count, uint32_t* read) {
  *read = 0;
  if (!mFile) return kNotFound;
  size_t got = std::fread(buffer, 1, count, mFile->Get());
  mBytesRead += (uint32_t)got;
  *read = (uint32_t)got;
  return kOk;
}

int cFileReader::GetSize(uint32_t* size) {
  *size = 0;
  std::error_code ec;
  uintmax_t bytes = std::filesystem::file_size(mPath.c_str(), ec);
  if (ec) return kNotFound;
  *size = (uint32_t)std::min<uintmax_t>(bytes, 0xFFFFFFFFu);
  return kOk;
}

int cFileReader::Seek(uint32_t position, uint32_t* newPosition) {
  if (!mFile) return kNotFound;
  FILE* f = mFile->Get();
  int r = position == 0xFFFFFFFFu ? std::fseek(f, 0, SEEK_END) : std::fseek(f, (long)position, SEEK_SET);
  long at = std::ftell(f);
  if (newPosition) *newPosition = at < 0 ? 0 : (uint32_t)at;
  return r == 0 ? kOk : kFailed;
}

}  // namespace Tarn
