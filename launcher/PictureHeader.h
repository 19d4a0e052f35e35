// PictureHeader: a picture's size from its header, and the one check that every launcher picture passes before it is decoded.
#pragma once
#include <cstddef>

// The size of a BMP, PNG or baseline JPEG picture from its header; false for anything else.
bool PictureSize(const unsigned char* data, size_t length, long& width, long& height);

// Whether the bytes may go to a decoder: a BMP, PNG or baseline JPEG of at most maxBytes whose
// header gives 1 to maxSide pixels a side. A BMP must also have a depth that BMP knows and, when
// its pixels are not compressed, hold every row of them; so no decoder is handed a header that
// claims far more pixels than the file carries.
bool PictureFits(const unsigned char* data, size_t length, size_t maxBytes, int maxSide);
