// The "DX Error" line of every display unit.
#include "core/graphics/directx/dx_error.h"

#include "core/base/log.h"
#include "core/graphics/directx/platform_data.h"
#include "platform/win32/error_words.h"

void DxLog(HRESULT result, const char* unit, int line) {
  // The low-memory switch comes before the line, so the next set-up already knows.
  if (result == DDERR_OUTOFVIDEOMEMORY) {
    if (TPlatformData* display = TPlatformData::Get()) display->OnOutOfVideoMemory();
  }
  // The name's place holds the cause in words, so that the line says why beside the code.
  const char* words = ResultWords(result);
  LogError("DX Error: %s (0x%x), File %s, Line %d", words ? words : "", (unsigned)result, unit, line);
}

HRESULT DxCheck(HRESULT result, const char* unit, int line) {
  if (FAILED(result)) DxLog(result, unit, line);
  return result;
}
