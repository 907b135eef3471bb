#pragma once

#include "platform/image_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

// How the spaces' screens send and read photos.
namespace espace_photos {

// "data:<type>;base64,<bytes>": the type is "image/png" when the picked
// file's extension (from its name, whatever the folder separator) is "png" in
// any case, else "image/jpeg".
QString dataUrl(const PickedImage& photo);

// Photos from `picker`: one from the camera, or up to `room` from the gallery
// (the picker may hand back more; callers keep what they have room for), as
// JPEG of kJpegQuality at most `maxWidth` wide (0: as picked). A cancel or a
// failing picker gives none, without a word.
QCoro::Task<QList<PickedImage>> pick(ImagePicker* picker, ImageSource source, int room, int maxWidth);

// Room for photos: 12 on a marketplace listing, 5 on a management space.
inline constexpr int kMaxGestion = 5;
inline constexpr int kMaxAnnonce = 12;
// What every picked photo is asked to be.
inline constexpr int kJpegQuality = 75;
inline constexpr int kMaxWidth = 1600;

} // namespace espace_photos
