/*
 * Gets photos from the platform's picker and packs a picked one, type and bytes, into a single
 * text.
 */
#include "features/espaces/espace_photos.h"

#include <QFileInfo>

namespace espace_photos {

QString dataUrl(const PickedImage& photo) {
    // Goes by the name alone and never looks at the bytes; a name without a dot has an empty
    // suffix and counts as JPEG.
    const bool png = QFileInfo(photo.path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    return QStringLiteral("data:") + (png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg")) +
           QStringLiteral(";base64,") + QString::fromLatin1(photo.bytes.toBase64());
}

QCoro::Task<QList<PickedImage>> pick(ImagePicker* picker, ImageSource source, int room, int maxWidth) {
    ImagePickOptions options;
    options.source = source;
    options.jpegQuality = kJpegQuality;
    options.maxWidth = maxWidth;
    // The camera ignores `room` and asks for one photo even when it is 0, so the caller must check
    // for space first.
    options.maxCount = source == ImageSource::camera ? 1 : room;
    QList<PickedImage> picked;
    // The co_await has to stay inside the try: a failure of the picker is rethrown there, before
    // `picked` is assigned, so the list returned is empty.
    try {
        if (source == ImageSource::camera) {
            std::optional<PickedImage> one = co_await picker->pick(options);
            if (one)
                picked << *one;
        } else {
            picked = co_await picker->pickMany(options);
        }
    } catch (...) {
        // A picker that fails adds nothing, without a word.
    }
    co_return picked;
}

} // namespace espace_photos
