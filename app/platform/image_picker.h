#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Where a picked photo comes from. A desktop has no camera source of its own:
// both open the file chooser.
enum class ImageSource { camera, gallery };

// What the caller asks of the picked photo.
struct ImagePickOptions {
    ImageSource source = ImageSource::gallery;
    int jpegQuality = 70; // 0..100
    int maxWidth = 1200;  // pixels; 0 for no limit
    int maxHeight = 0;    // pixels; 0 for no limit (the proportions are kept within both)
    int maxCount = 1;     // pickMany: how many photos the user may choose
};

// A picked photo: where it was picked (the user's own path) and its bytes,
// re-encoded as asked.
struct PickedImage {
    QString path;
    QByteArray bytes;
};

// The picker cannot read the chosen file or reach the pictures.
class ImagePickerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    // None when the user cancels. Throws ImagePickerException when the chosen
    // file cannot be read as an image.
    virtual QCoro::Task<std::optional<PickedImage>> pick(ImagePickOptions options) = 0;
    // Several photos at once, in the order chosen; empty when the user cancels.
    // A picker may hand back more than `maxCount`: callers keep what they have room for.
    virtual QCoro::Task<QList<PickedImage>> pickMany(ImagePickOptions options) = 0;
};

// The desktop's picker: the file chooser on the user's pictures, then the
// image scaled down to the size asked for and written as JPEG.
class DesktopImagePicker : public ImagePicker {
public:
    using Chooser = std::function<QString()>;         // the chosen path, empty when cancelled
    using ManyChooser = std::function<QStringList()>; // the chosen paths, empty when cancelled

    explicit DesktopImagePicker(Chooser chooser = fileDialog(), ManyChooser many = filesDialog());
    QCoro::Task<std::optional<PickedImage>> pick(ImagePickOptions options) override;
    QCoro::Task<QList<PickedImage>> pickMany(ImagePickOptions options) override;

    // Reads the image at `path`, scales it down within the options' bounds and
    // encodes it as JPEG at their quality. Throws ImagePickerException when it is no image.
    static QByteArray encode(const QString& path, const ImagePickOptions& options);
    static Chooser fileDialog();
    static ManyChooser filesDialog();

private:
    Chooser m_chooser;
    ManyChooser m_many;
};

// Hands out the photos it was given; for tests.
class FakeImagePicker : public ImagePicker {
public:
    struct Shared {
        QList<std::optional<PickedImage>> queued; // taken in order; none: cancelled
        std::optional<QString> failure;           // thrown as ImagePickerException when set
        QList<ImagePickOptions> asked;
    };
    explicit FakeImagePicker(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    QCoro::Task<std::optional<PickedImage>> pick(ImagePickOptions options) override;
    // Takes every photo queued before the next none (which it takes too: a cancel
    // when it comes first).
    QCoro::Task<QList<PickedImage>> pickMany(ImagePickOptions options) override;

private:
    std::shared_ptr<Shared> m_shared;
};

namespace platform {

// A fresh picker for each caller (the desktop's one unless a factory is set).
std::unique_ptr<ImagePicker> newImagePicker();
void setImagePickerFactory(std::function<std::unique_ptr<ImagePicker>()> factory);

} // namespace platform
