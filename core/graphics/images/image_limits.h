// Limits and buffer helpers shared by the image readers.
#pragma once

#include <cstddef>

// Larger images are refused before anything is allocated: a texture side above this is far
// beyond any display, and the square buffer would pass a gigabyte.
constexpr int kMaxImageSide = 8192;
// A coded picture is never larger than the pixels of the largest one: a JPEG-2000 file past this
// is not read (its decoder holds a tile's coded bytes whole; the other readers take rows).
constexpr size_t kMaxCodedImageBytes = (size_t)kMaxImageSide * kMaxImageSide * 4;

// The smallest power of two (from 1) at least n.
int ImageSideFor(int width, int height);
// A zeroed side x side x 4 buffer, or null.
unsigned char* AllocImagePixels(int side);
// Frees a buffer any image reader returned.
void FreeImagePixels(unsigned char* pixels);
