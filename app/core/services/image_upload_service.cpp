/*
 * Lets the user pick an image, posts it to the image host as a multipart form and returns the
 * address the host gives it. The picked bytes and a name cut from the path go to uploadBytes(),
 * which asks endpoint() for the address before it builds the form, so missing settings throw a
 * ConfigException with nothing sent. After that the kind of exception tells the cause:
 * NetworkException for no usable answer, ImageUploadException for a refusal or an answer without
 * an address, FormatError for a body of the wrong shape. A cancelled pick is no error: it gives an
 * empty optional.
 */
#include "core/services/image_upload_service.h"

#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/api/network_access.h"
#include "core/errors.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// Outlives every reply it makes (a reply finishes inside its manager's care).
QNetworkAccessManager& imageHostNetwork() {
    static QNetworkAccessManager* manager = new NetworkAccess;
    return *manager;
}

// The coroutine resumes while the reply is still signalling that it finished, so a plain delete
// could destroy the object in the middle of its own signal.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// A quoted header parameter: quotes, backslashes and line breaks would end it early.
QByteArray quotedParameter(const QString& value) {
    QByteArray bytes = value.toUtf8();
    for (char& c : bytes) {
        // Replacing byte by byte cannot split a character: in UTF-8 the bytes of a multi-byte one
        // are all above 0x7F. The name a"b.jpg is sent as "a_b.jpg".
        if (c == '"' || c == '\\' || c == '\r' || c == '\n')
            c = '_';
    }
    return QByteArray('"' + bytes + '"');
}

// `name` goes into the header unescaped, so it must not hold a quote or a line break.
QHttpPart textPart(const QByteArray& name, const QString& value) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"" + name + '"'));
    part.setBody(value.toUtf8());
    return part;
}

} // namespace

ImageUploadService::ImageUploadService(std::unique_ptr<ImagePicker> picker) : m_picker(std::move(picker)) {}

QCoro::Task<std::optional<QString>> ImageUploadService::pickAndUpload(ImageSource source) {
    ImagePickOptions options;
    options.source = source;
    options.jpegQuality = kJpegQuality;
    options.maxWidth = kMaxWidth;
    const std::optional<PickedImage> picked = co_await m_picker->pick(options);
    if (!picked)
        co_return std::nullopt;
    co_return co_await uploadBytes(picked->bytes, uploadName(picked->path));
}

QString ImageUploadService::uploadName(const QString& pickedPath) {
    // lastIndexOf() gives -1 when there is no separator, so the cut at 0 keeps the whole string. A
    // path that ends in a separator leaves nothing and gets the default name.
    const qsizetype cut =
        std::max(pickedPath.lastIndexOf(QLatin1Char('\\')), pickedPath.lastIndexOf(QLatin1Char('/')));
    const QString name = pickedPath.mid(cut + 1);
    return name.isEmpty() ? QStringLiteral("image.jpg") : name;
}

QUrl ImageUploadService::endpoint() {
    // The user cannot change the installation's settings: the text says whom to ask, not which one is
    // missing.
    const ConfigException unset(kNotConfigured.toStdString());
    const QString account = ApiConfig::imageHostAccount().trimmed();
    if (account.isEmpty() || ApiConfig::imageHostPreset().trimmed().isEmpty())
        throw unset;
    QUrl url;
    try {
        url = ApiConfig::imageHostApi();
    } catch (const ConfigException&) {
        throw unset;
    }
    // The account is already percent-encoded (a/b becomes a%2Fb, still one segment); the default
    // decoded mode would encode its percent signs again.
    url.setPath(url.path() + QStringLiteral("/v1_1/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(account)) + QStringLiteral("/image/upload"),
                QUrl::TolerantMode);
    return url;
}

QCoro::Task<QString> ImageUploadService::uploadBytes(QByteArray bytes, QString fileName) {
    const QUrl url = endpoint();
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multipart->append(textPart("upload_preset", ApiConfig::imageHostPreset()));
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=" + quotedParameter(fileName)));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    file.setBody(bytes);
    multipart->append(file);

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(kTransferTimeout.count()));
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(imageHostNetwork().post(request, multipart));
    // The form must live until the reply has finished reading it; as its child, it is deleted with
    // it.
    multipart->setParent(reply.get());
    co_await reply.get();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are transport and proxy failures: whatever arrived is not an answer.
    if ((error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
        !status.isValid()) {
        // A transfer timeout aborts the request, which Qt can report as a cancelled operation.
        const bool timedOut =
            error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        throw NetworkException(
            timedOut ? QStringLiteral("l'hébergeur d'images n'a pas répondu à temps")
                     : QStringLiteral("hébergeur d'images injoignable (%1)").arg(reply->errorString()),
            timedOut);
    }
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw ImageUploadException(QStringLiteral("Échec de l'envoi de l'image (%1).").arg(code));

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw FormatError(QStringLiteral("Réponse de l'hébergeur d'images illisible"));
    const QJsonValue secureUrl = doc.object().value(QLatin1String("secure_url"));
    // A missing or null address passes here and is reported below as an answer without one; a
    // number, say, is a format error.
    if (!secureUrl.isUndefined() && !secureUrl.isNull() && !secureUrl.isString())
        throw FormatError(QStringLiteral("Réponse de l'hébergeur d'images illisible"));
    if (secureUrl.toString().isEmpty())
        throw ImageUploadException(QStringLiteral("Réponse Cloudinary sans URL d'image."));
    co_return secureUrl.toString();
}
