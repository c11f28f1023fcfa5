// Mapping a pack and reading its directory, bounded by the file so a bad pack cannot make the
// engine read outside the mapping.
#include "audio_engine/vex_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "audio_engine/debug.h"
#include "audio_engine/file_reader.h"
#include "audio_engine/vex_reader.h"
#include "audio_engine/xml_property_handler.h"
#include "audio_engine/xml_reader.h"

namespace Tarn {

namespace {
// Reads four bytes as a little-endian value: bytes 01 02 00 00 give 0x0201, that is 513.
uint32_t Le32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
}  // namespace

// On an open or map failure the pack is left with no entries and mSize 0, so every Read returns
// nothing and every OpenReader returns kNotFound.
cVexFile::cVexFile(const cString& path) : mPath(path) {
  Trace("cVexFile::ctor\n");
  uint32_t error = 0;
  switch (mMapping.Open(path.c_str(), &error)) {
    case cFileMapping::kOpenFailed:
      MessageBoxLogged("The music pack " + path.str() + " cannot be opened: " + ErrorWords(error) +
                           "; the engine goes on without it",
                       "VEXA: Failed to open VEX file. Error %s\n", ErrorNumberWords(error).c_str());
      return;
    case cFileMapping::kMapFailed:
      MessageBoxLogged("The music pack " + path.str() + " cannot be mapped: " + ErrorWords(error) +
                           "; the engine goes on without it",
                       "VEXA: Failed to create file mapping for VEX file. Error %s\n",
                       ErrorNumberWords(error).c_str());
      return;
    case cFileMapping::kOpened:
      break;
  }
  // Views of 4 GiB or more cannot be addressed by the 32-bit directory.
  uint64_t fileSize = std::min<uint64_t>(mMapping.Size(), 0xFFFFFFFFull);
  mSize = (uint32_t)fileSize;

  // The symbol table beside the pack is read before the header is checked, so a corrupt pack still
  // has its symbols; a missing table leaves mSymbols empty.
  const cString symbolsPath = path + ".symboltable.xml";
  cFileReader symbols(symbolsPath, "rt");
  if (symbols.Open() == kOk) {
    cXmlReader xml;
    cXmlPropertyHandler handler(&xml, &mSymbols);
    xml.PushHandler(&handler);
    xml.Read(&symbols);
    symbols.Close();
    if (xml.TooLarge()) {
      std::error_code ec;
      uintmax_t size = std::filesystem::file_size(symbolsPath.c_str(), ec);
      // The size goes into the line only when the file system reports one past the bound.
      std::string sizeWords = ec || size <= kMaxXmlDocumentBytes ? "" : "(" + std::to_string(size) + " bytes) ";
      Log("Symbol table %s %sis larger than %u bytes; it is not read", symbolsPath.c_str(), sizeWords.c_str(),
          kMaxXmlDocumentBytes);
    }
  }

  // A file too short for its header is corrupt, and mSize 0 makes every Read return nothing.
  if (fileSize < kHeaderSize) {
    mCorrupt = true;
    mSize = 0;
    return;
  }
  std::memcpy(mHeader, mMapping.Data(), kHeaderSize);
  // The entry count sits at byte 12 of the header.
  uint32_t count = Le32(mHeader + 12);
  // The directory must lie inside the file.
  if ((uint64_t)count * kEntrySize > fileSize - kHeaderSize) {
    mCorrupt = true;
    mSize = 0;
    return;
  }
  // Each 16-byte entry holds, in order, the identifier, an unused word, the length and the offset.
  mEntries.resize(count);
  const uint8_t* dir = mMapping.Data() + kHeaderSize;
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* e = dir + (size_t)i * kEntrySize;
    mEntries[i] = Entry{Le32(e), Le32(e + 4), Le32(e + 8), Le32(e + 12)};
    mIndex[mEntries[i].id] = i;  // a later entry with the same identifier wins
  }
  // The readable size ends where the last entry ends, but never past the file: offset 100 and
  // length 50 in a 120-byte file give 120.
  if (count > 0) {
    const Entry& last = mEntries.back();
    mSize = (uint32_t)std::min<uint64_t>((uint64_t)last.offset + last.length, fileSize);
  } else {
    mSize = 0;
  }
}

cVexFile::~cVexFile() { Trace("cVexFile::~\n"); }

int cVexFile::OpenReader(uint32_t id, cIReader** reader) {
  Trace("cVexFile::OpenReader\n");
  *reader = nullptr;
  auto it = mIndex.find(id);
  if (it == mIndex.end()) return kNotFound;
  const Entry& e = mEntries[it->second];
  *reader = new cVexReader(this, e.offset, e.length);
  return kOk;
}

int cVexFile::Read(void* buffer, uint32_t count, uint32_t* read) {
  // The inner min keeps the subtraction from wrapping when mPosition is past mSize. With mSize
  // 100, mPosition 90 and count 20, ten bytes are copied; at the end nothing is copied and kOk is
  // still returned.
  uint32_t n = std::min(count, mSize - std::min(mPosition, mSize));
  if (n > 0) std::memcpy(buffer, mMapping.Data() + mPosition, n);
  mPosition += n;
  *read = n;
  return kOk;
}

// A position past the readable size lands at its end: Seek(500) with mSize 100 lands at 100.
int cVexFile::Seek(uint32_t position, uint32_t* newPosition) {
  mPosition = std::min(position, mSize);
  if (newPosition) *newPosition = mPosition;
  return kOk;
}

int cVexFile::GetSize(uint32_t* size) {
  *size = mSize;
  return kOk;
}

}  // namespace Tarn
