// cAutoFile: owns one C stream, opened at construction and closed at destruction.
#pragma once

#include <cstdint>
#include <cstdio>

#include "audio_engine/tarn_string.h"

namespace Tarn {

class cAutoFile {
 public:
  // Opened as a Win32 file, a plain file or nothing: stdio's own open would wait for good on a
  // pipe put at the path, and the engine's start with it.
  cAutoFile(const cString& path, const char* mode);
  cAutoFile(const cAutoFile&) = delete;
  cAutoFile& operator=(const cAutoFile&) = delete;
  ~cAutoFile() {
    if (mFile) std::fclose(mFile);
  }
  FILE* Get() const { return mFile; }
  // Why the open failed, as a Win32 error code (ERROR_BAD_FILE_TYPE: no plain file); 0 once open.
  uint32_t Error() const { return mError; }

 private:
  FILE* mFile = nullptr;  // null when opening failed
  uint32_t mError = 0;
};

}  // namespace Tarn
