#pragma once

// Pictures of the category emoji drawn at build time by tools/emoji_pictures,
// exactly as RowCanvas::pictureOf draws them in the same font.
namespace emoji_pictures {

struct Picture {
    const char16_t* text; // nullptr ends the list
    int ratio;            // the screen density it was drawn for
    int width, height;    // in device pixels
    const char* pixels;   // premultiplied ARGB, row after row, packed by qCompress
    int size;
};

// The families (comma-separated) and pixel size the pictures were drawn in, at normal weight.
extern const char* const kFamilies;
extern const int kPixelSize;
extern const Picture kPictures[];

} // namespace emoji_pictures
