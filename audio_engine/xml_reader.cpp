// Chunked reading and element dispatch.
#include "audio_engine/xml_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Tarn {

void cXmlReader::PushHandler(cIXmlHandler* handler) { mStack.push_back(Level{handler, 0}); }
void cXmlReader::PopHandler() {
  if (!mStack.empty()) mStack.pop_back();
}

int cXmlReader::Read(cIReader* reader) {
  mTooLarge = false;
  mStatedSize = 0;
  // A stream that says its size past the bound is not read at all, though a NUL might end its
  // document early. The rest is taken whole before a byte of it is parsed, so that one that grew
  // past the bound reaches no handler; a NUL ends it, and a byte-order mark counts only in the
  // stream's first chunk.
  uint32_t stated = 0;
  if (reader->GetSize(&stated) == kOk && stated > kMaxXmlDocumentBytes) {
    mTooLarge = true;
    mStatedSize = stated;
    mErrorText = "the document is larger than " + std::to_string(kMaxXmlDocumentBytes) + " bytes";
    return kFailed;
  }
  std::string text;
  size_t firstChunk = 0;
  char chunk[2000];
  for (bool first = true; text.size() <= kMaxXmlDocumentBytes; first = false) {
    uint32_t got = 0;
    uint32_t want = (uint32_t)std::min<size_t>(sizeof chunk, kMaxXmlDocumentBytes + 1 - text.size());
    if (reader->Read(chunk, want, &got) != kOk) break;
    const void* zero = std::memchr(chunk, 0, got);
    size_t length = zero ? (size_t)((const char*)zero - chunk) : got;
    if (first) firstChunk = length;
    text.append(chunk, length);
    if (length == 0 || zero) break;
  }
  if (text.size() > kMaxXmlDocumentBytes) {
    mTooLarge = true;
    uint32_t size = 0;
    if (reader->GetSize(&size) == kOk && size > kMaxXmlDocumentBytes) mStatedSize = size;
    mErrorText = "the document is larger than " + std::to_string(kMaxXmlDocumentBytes) + " bytes";
    return kFailed;
  }
  size_t start = firstChunk >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
                         (unsigned char)text[2] == 0xBF
                     ? 3
                     : 0;
  cXmlParser parser(this);
  if (text.size() > start) parser.Parse(text.data() + start, text.size() - start, false);
  if (!parser.Failed()) parser.Parse("", 0, true);
  if (!parser.Failed()) return kOk;
  mErrorLine = parser.ErrorLine();
  mErrorColumn = parser.ErrorColumn();
  mErrorText = parser.ErrorText();
  return kFailed;
}

std::string cXmlReader::SizeWords() const {
  // 0xFFFFFFFF is what a stream of 4 GB or more says.
  return mStatedSize && mStatedSize != 0xFFFFFFFFu ? "(" + std::to_string(mStatedSize) + " bytes) " : std::string();
}

void cXmlReader::OnStart(const char* name, const char** attributes) {
  if (mStack.empty()) return;
  mStack.back().handler->StartElement(name, attributes);
  // The element that pushed a handler counts for the new one.
  mStack.back().count++;
}

void cXmlReader::OnEnd(const char* name) {
  if (mStack.empty()) return;
  if (--mStack.back().count <= 0) mStack.pop_back();
  if (cIXmlHandler* h = CurrentHandler()) h->EndElement(name);
  mText.Clear();
}

void cXmlReader::OnText(const char* data, int length) {
  if (length <= 0) return;
  mText.Append(data, (size_t)length);
  if (cIXmlHandler* h = CurrentHandler()) h->CharacterData(data, length);
}

}  // namespace Tarn
