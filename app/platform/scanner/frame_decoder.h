#pragma once

#include <QImage>
#include <QStringList>

// The QR codes in a picture, as their texts, decoded with ZXing.
namespace frame_decoder {

QStringList decode(const QImage& picture);

} // namespace frame_decoder
