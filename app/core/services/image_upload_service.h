#pragma once

#include "platform/image_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// An upload the image host refused, or answered without an address.
class ImageUploadException : public std::runtime_error {
public:
    explicit ImageUploadException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Picks a photo and stores it on the image host, which answers the photo's
// secure address; callers save that address in their own record. It talks to
// the image host directly: no backend token, no renewal, no offline queue.
// Each caller makes its own service, with a fresh picker.
class ImageUploadService {
public:
    explicit ImageUploadService(std::unique_ptr<ImagePicker> picker = platform::newImagePicker());

    // The address of the uploaded photo, or none when the user cancels the
    // picker (nothing is sent). Failures are thrown: ImagePickerException,
    // NetworkException, ImageUploadException, FormatError, ConfigException.
    QCoro::Task<std::optional<QString>> pickAndUpload(ImageSource source = ImageSource::gallery);
    // Sends `bytes` under `fileName`; gives the answer's "secure_url".
    QCoro::Task<QString> uploadBytes(QByteArray bytes, QString fileName);

    // The part of a picked path after its last "\" or "/": the user's folders
    // never leave the device.
    static QString uploadName(const QString& pickedPath);
    // The upload address: the image host's API origin, "/v1_1/", the account, "/image/upload".
    // Throws ConfigException with kNotConfigured when the image host's address, account or
    // preset is missing or unusable.
    static QUrl endpoint();
    static inline const QString kNotConfigured =
        QStringLiteral("l'envoi de photos n'est pas configuré sur cet ordinateur. Contactez votre "
                       "administrateur ou le support Tavik pour l'activer.");

    // A stalled upload ends with a network failure after this long without progress.
    static constexpr std::chrono::milliseconds kTransferTimeout{60000};
    static constexpr int kJpegQuality = 70;
    static constexpr int kMaxWidth = 1200;

private:
    std::unique_ptr<ImagePicker> m_picker;
};
