/*
 * Turns chosen files into JPEG bytes within the size asked for, and hands out pickers through a
 * replaceable factory. The desktop picker gets paths from the chooser functions given at
 * construction and sends each through encode(), whose exception ends the whole pick. The fake one
 * works on a shared state: it records the options, then throws the failure set or takes photos
 * from the queue.
 */
#include "platform/image_picker.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <algorithm>

DesktopImagePicker::DesktopImagePicker(Chooser chooser, ManyChooser many)
    : m_chooser(std::move(chooser)), m_many(std::move(many)) {}

QCoro::Task<std::optional<PickedImage>> DesktopImagePicker::pick(ImagePickOptions options) {
    const QString path = m_chooser();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return PickedImage{path, encode(path, options)};
}

QCoro::Task<QList<PickedImage>> DesktopImagePicker::pickMany(ImagePickOptions options) {
    const QStringList paths = m_many();
    QList<PickedImage> picked;
    for (const QString& path : paths) {
        // A maxCount of zero or less still lets one photo through. Paths past the limit are
        // dropped without being decoded.
        if (picked.size() >= std::max(1, options.maxCount))
            break;
        picked.append(PickedImage{path, encode(path, options)});
    }
    co_return picked;
}

QByteArray DesktopImagePicker::encode(const QString& path, const ImagePickOptions& options) {
    QImageReader reader(path);
    reader.setAutoTransform(true); // a photo turned by its camera stays upright
    QImage image = reader.read();
    if (image.isNull())
        throw ImagePickerException(
            QStringLiteral("Image illisible : %1").arg(reader.errorString()).toStdString());
    // The second bound can only lower the scale. A 4000x3000 image with bounds 1200 and 600 gets
    // 0.3 from its width; 900 is still too high, so 600 / 3000 = 0.2 gives 800x600. A smaller
    // image keeps 1 and is never enlarged.
    double scale = 1;
    if (options.maxWidth > 0 && image.width() > options.maxWidth)
        scale = double(options.maxWidth) / image.width();
    if (options.maxHeight > 0 && image.height() * scale > options.maxHeight)
        scale = double(options.maxHeight) / image.height();
    // Each side is kept at one pixel or more: 5000x1 scaled by 0.24 would round to a height of 0,
    // which gives a null image.
    if (scale < 1)
        image = image.scaled(std::max(1, qRound(image.width() * scale)),
                             std::max(1, qRound(image.height() * scale)), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: transparent areas become white, not black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so nothing paints on the image any more
        // when it is assigned and written.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(options.jpegQuality);
    if (!writer.write(image))
        throw ImagePickerException(
            QStringLiteral("Image illisible : %1").arg(writer.errorString()).toStdString());
    return bytes;
}

DesktopImagePicker::Chooser DesktopImagePicker::fileDialog() {
    return [] {
        const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
        // value(0) gives an empty start folder when the system names no pictures location, where
        // an index would be out of range.
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Choisir une photo"),
                                            pictures.value(0),
                                            QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.gif)"));
    };
}

DesktopImagePicker::ManyChooser DesktopImagePicker::filesDialog() {
    return [] {
        const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
        return QFileDialog::getOpenFileNames(
            QApplication::activeWindow(), QStringLiteral("Choisir des photos"), pictures.value(0),
            QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.gif)"));
    };
}

QCoro::Task<QList<PickedImage>> FakeImagePicker::pickMany(ImagePickOptions options) {
    // Recorded before the failure is thrown, so a test also sees the options of a failed pick.
    m_shared->asked.append(options);
    if (m_shared->failure)
        throw ImagePickerException(m_shared->failure->toStdString());
    QList<PickedImage> picked;
    // With A, B, none, C queued, this call returns A and B and takes the none; C stays for the
    // next call. maxCount is not applied.
    while (!m_shared->queued.isEmpty()) {
        const std::optional<PickedImage> next = m_shared->queued.takeFirst();
        if (!next)
            break;
        picked.append(*next);
    }
    co_return picked;
}

QCoro::Task<std::optional<PickedImage>> FakeImagePicker::pick(ImagePickOptions options) {
    m_shared->asked.append(options);
    if (m_shared->failure)
        throw ImagePickerException(m_shared->failure->toStdString());
    if (m_shared->queued.isEmpty())
        co_return std::nullopt;
    // A queued none comes back as a cancel, just as an empty queue does.
    co_return m_shared->queued.takeFirst();
}

namespace platform {

namespace {
std::function<std::unique_ptr<ImagePicker>()>& pickerFactory() {
    // Built at the first call, so a factory can be set whatever the order in which other static
    // objects are initialised.
    static std::function<std::unique_ptr<ImagePicker>()> factory;
    return factory;
}
} // namespace

std::unique_ptr<ImagePicker> newImagePicker() {
    if (const auto& factory = pickerFactory())
        return factory();
    return std::make_unique<DesktopImagePicker>();
}

// Setting an empty function brings the desktop picker back, as newImagePicker() tests for one.
void setImagePickerFactory(std::function<std::unique_ptr<ImagePicker>()> factory) {
    pickerFactory() = std::move(factory);
}

} // namespace platform
