/*
 * Runs ImageUploadService against a FakeBackend that plays the image host, and DesktopImagePicker
 * against real files in a temporary directory. A test prepares the picker's outcome in the shared
 * picks record, awaits the service, then reads back what the picker was asked and what the backend
 * received. Backend and picks are rebuilt before each test, so queued images, planned answers and
 * recorded requests do not pass from one to the next. Failures are told apart by exception type:
 * picker, upload, format, network and configuration each have their own.
 */
#include "core/api/api_config.h"
#include "core/api/api_exception.h"
#include "core/errors.h"
#include "core/services/image_upload_service.h"
#include "platform/credential_store.h"
#include "support/fake_backend.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;

// Lets QVariant hold a FakeResponse, which is how addColumn and QFETCH carry the answers of
// failures_data to the test.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// The value of a multipart part's header line, e.g. its Content-Disposition.
QByteArray partHeader(const QByteArray& body, const QByteArray& name, const QByteArray& header) {
    // The part is located by its name="..." text, and its head runs from the start of that line to
    // the next blank line. A header standing above the Content-Disposition line would not be seen.
    const qsizetype at = body.indexOf("name=\"" + name + "\"");
    if (at < 0)
        return {};
    // A multipart body opens with a boundary line, so a line break stands before even the first
    // part's headers; the +2 steps over it.
    const qsizetype lineStart = body.lastIndexOf("\r\n", at) + 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
    const QByteArray head = body.mid(lineStart, headEnd - lineStart);
    // Splitting on the line feed leaves a carriage return on each line, which trimmed() removes.
    // Header names compare without regard to case, and size() + 1 skips the colon.
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith(header.toLower() + ':'))
            return trimmed.mid(header.size() + 1).trimmed();
    }
    // A missing part and a missing header both give an empty array, so a comparison with the
    // expected text fails instead of reading another part's header.
    return {};
}

} // namespace

class TstImageUploadService : public QObject {
    Q_OBJECT

    testenv::Platform env;
    std::unique_ptr<FakeBackend> backend;
    // Held by both the test and the fake picker, so the record of requests outlives the temporary
    // service that made them.
    std::shared_ptr<FakeImagePicker::Shared> picks;

    // Each call builds a new service around the same picks. The temporary lives to the end of the
    // full expression, so in await(service().pickAndUpload()) it is still there while the
    // coroutine runs.
    ImageUploadService service() { return ImageUploadService(std::make_unique<FakeImagePicker>(picks)); }
    QString uploadPath() const { return QStringLiteral("/v1_1/tavik-test/image/upload"); }

private slots:
    // ApiConfig is reached through static calls and belongs to no test object, hence a reload on
    // both sides of each test. configureApp comes after the reload and needs the backend to exist.
    void init() {
        env = testenv::installMemoryPlatform();
        ApiConfig::reload();
        backend = std::make_unique<FakeBackend>();
        backend->configureApp();
        picks = std::make_shared<FakeImagePicker::Shared>();
    }
    void cleanup() {
        backend.reset();
        ApiConfig::reload();
    }

    // With no image queued and no failure set, the fake picker counts as cancelled: the result is
    // nullopt, not an exception. The call has no arguments, so this also fixes the defaults:
    // gallery, quality 70, width 1200.
    void cancelledPickerSendsNothing() {
        QCOMPARE(await(service().pickAndUpload()), std::optional<QString>());
        QCOMPARE(backend->issued().size(), 0);
        QCOMPARE(picks->asked.size(), 1);
        QCOMPARE(picks->asked[0].source, ImageSource::gallery);
        QCOMPARE(picks->asked[0].jpegQuality, 70);
        QCOMPARE(picks->asked[0].maxWidth, 1200);
    }

    void pickerFailureIsRaised() {
        picks->failure = QStringLiteral("Accès aux images refusé");
        QVERIFY_THROWS_EXCEPTION(ImagePickerException, await(service().pickAndUpload(ImageSource::camera)));
        QCOMPARE(picks->asked[0].source, ImageSource::camera);
        QCOMPARE(backend->issued().size(), 0);
    }

    // Only the picked file's own name leaves the device, never its folders.
    void uploadsUnderTheBaseName_data() {
        // Both kinds of separator must be cut, whatever system the test runs on, while a space in
        // the name is kept. A double quote would end the quoted filename early, so a"b.jpg is sent
        // as a_b.jpg.
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("sent");
        QTest::newRow("windows path") << "C:\\Users\\awa\\Images\\salle.jpg"
                                      << "salle.jpg";
        QTest::newRow("unix path") << "/home/awa/Images/logo bar.png"
                                   << "logo bar.png";
        QTest::newRow("bare name") << "photo.jpg"
                                   << "photo.jpg";
        QTest::newRow("quote in name") << "C:\\x\\a\"b.jpg"
                                       << "a_b.jpg";
    }
    void uploadsUnderTheBaseName() {
        QFETCH(QString, picked);
        QFETCH(QString, sent);
        // The content holds line breaks and a line that looks like a boundary, so any text
        // handling or careless splitting would damage it. The length is 4 marker bytes + 12 of
        // text + 2 + 16 + 2 = 36.
        const QByteArray bytes("\xFF\xD8\xFF\xE0 jpeg bytes \r\n--not-a-boundary\r\n", 36);
        picks->queued.append(PickedImage{picked, bytes});
        // Without a stored token the missing Authorization header below would prove nothing: the
        // session's token must not go to the image host.
        await(env.credentials->write("access_token", "secret-token"));

        const std::optional<QString> url = await(service().pickAndUpload());
        QVERIFY(url);
        QVERIFY(url->startsWith(backend->origin().toString() + "/images/"));

        const FakeRequest& request = backend->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, uploadPath());
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        QCOMPARE(partHeader(request.body, "file", "Content-Disposition"),
                 QByteArray("form-data; name=\"file\"; filename=\"") + sent.toUtf8() + '"');
        // The type is the same for the .jpg and .png rows: it is not derived from the extension.
        QCOMPARE(partHeader(request.body, "file", "Content-Type"), QByteArray("application/octet-stream"));
        QVERIFY(request.body.contains("name=\"upload_preset\"\r\n\r\ntavik_unsigned\r\n"));
        // The last segment of the returned address is the key under which the backend kept the
        // image, so this compares the stored bytes with the picked ones.
        QCOMPARE(backend->uploadedImage(url->section('/', -1)), bytes);
        // Recorded as issued too, on the image host, its body whole.
        const QList<IssuedRequest> issued = backend->issued().to(uploadPath());
        QCOMPARE(issued.size(), 1);
        QCOMPARE(issued[0].url.host(), backend->origin().host());
        QCOMPARE(issued[0].body, request.body);
    }

    void secureUrlIsReturnedUnchanged() {
        // The escaped space and the query would show any decoding or rebuilding of the address.
        // The plain "url" in the same answer must be ignored.
        const QString address = QStringLiteral("https://res.example.net/x/image/upload/v1/a%20b.jpg?x=1");
        backend->answerNext(
            FakeResponse::json(QJsonObject{{"secure_url", address}, {"url", "http://other"}, {"width", 800}}),
            "image/upload");
        QCOMPARE(await(service().uploadBytes("abc", "a.jpg")), address);
    }

    // An absent, empty or null secure_url is an upload failure with a message for the user, but a
    // value of the wrong kind, such as 3, is a FormatError. The message is left empty in the
    // format rows because the test does not compare it there.
    void failures_data() {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("Réponse Cloudinary sans URL d'image.");
        // The message carries the status code, not the text the host sent with it.
        QTest::newRow("400") << FakeResponse::error(400, "Upload preset not found") << "upload"
                             << "Échec de l'envoi de l'image (400).";
        QTest::newRow("500 html") << FakeResponse::html(500) << "upload"
                                  << "Échec de l'envoi de l'image (500).";
        QTest::newRow("no secure_url")
            << FakeResponse::json(QJsonObject{{"public_id", "x"}}) << "upload" << missing;
        QTest::newRow("empty secure_url")
            << FakeResponse::json(QJsonObject{{"secure_url", ""}}) << "upload" << missing;
        QTest::newRow("null secure_url")
            << FakeResponse::json(QJsonObject{{"secure_url", QJsonValue()}}) << "upload" << missing;
        QTest::newRow("number secure_url") << FakeResponse::json(QJsonObject{{"secure_url", 3}}) << "format"
                                           << "";
        QTest::newRow("array answer") << FakeResponse::json(QJsonArray{}) << "format"
                                      << "";
        QTest::newRow("not json") << FakeResponse::raw(200, "ok", "text/plain") << "format"
                                  << "";
    }
    void failures() {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        backend->answerNext(answer, "image/upload");
        try {
            await(service().uploadBytes("abc", "a.jpg"));
            QFAIL("no failure");
        } catch (const ImageUploadException& e) {
            // Checks that the row expected this type: a "format" row that raised
            // ImageUploadException would stop here. Other exception types are not caught and fail
            // the test as well.
            QCOMPARE(kind, QStringLiteral("upload"));
            QCOMPARE(QString::fromUtf8(e.what()), message);
        } catch (const FormatError&) {
            QCOMPARE(kind, QStringLiteral("format"));
        }
    }

    void brokenConnectionIsANetworkFailure() {
        // Qt may send it again on a new connection by itself, as the old one's
        // state at the drop goes: each of its tries is dropped too.
        backend->dropNext("image/upload", 3);
        QVERIFY_THROWS_EXCEPTION(NetworkException, await(service().uploadBytes("abc", "a.jpg")));
        // Fewer than three tries may have been made, so the drops left over are removed.
        backend->clearFaults();
    }

    // A missing account or preset sends nothing, and the user reads what to do, not a setting's name.
    void unsetImageHostIsAConfigurationFailure_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("preset");
        QTest::newRow("no account") << QString() << QStringLiteral("p");
        // Two spaces count as no account, just like an empty text.
        QTest::newRow("blank account") << QStringLiteral("  ") << QStringLiteral("p");
        QTest::newRow("no preset") << QStringLiteral("compte") << QString();
    }
    void unsetImageHostIsAConfigurationFailure() {
        QFETCH(QString, account);
        QFETCH(QString, preset);
        // Replaces what configureApp set in init, so it has to come after it and before the upload
        // starts.
        ApiConfig::setImageHost(account, preset);
        try {
            await(service().uploadBytes("abc", "a.jpg"));
            QFAIL("no failure");
        } catch (const ConfigException& e) {
            const QString text = QString::fromUtf8(e.what());
            QCOMPARE(text, ImageUploadService::kNotConfigured);
            QVERIFY(!text.contains(QStringLiteral("TAVIK_")));
        }
        QCOMPARE(backend->issued().size(), 0);
    }

    // The desktop picker scales a wide photo down to 1200 pixels and writes JPEG.
    void desktopPickerScalesDownAndWritesJpeg() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.png"));
        // Twice the allowed width, so both sides are halved: 2400 x 1000 becomes 1200 x 500. The
        // image is fully transparent because JPEG has no alpha channel and the picker must choose
        // a background.
        QImage wide(2400, 1000, QImage::Format_ARGB32);
        wide.fill(Qt::transparent);
        QVERIFY(wide.save(path));
        // The function stands where a file dialog would be: it returns the chosen path, or an
        // empty text when the user cancels.
        DesktopImagePicker picker([path] { return path; });
        const auto picked = await(picker.pick({ImageSource::gallery, 70, 1200}));
        QVERIFY(picked);
        // The path keeps its .png name although the bytes are now JPEG, so the extension does not
        // tell the format of the result.
        QCOMPARE(picked->path, path);
        // QBuffer wants a non-const array and does not copy it, so picked must outlive the buffer.
        // The reader opens it for reading only and, having no file name, finds the format from the
        // content.
        QBuffer buffer(const_cast<QByteArray*>(&picked->bytes));
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage read = reader.read();
        QCOMPARE(read.size(), QSize(1200, 500));
        QCOMPARE(read.pixelColor(10, 10), QColor(Qt::white)); // transparency becomes white

        DesktopImagePicker cancelled([] { return QString(); });
        QVERIFY(!await(cancelled.pick({})));

        // The extension promises an image but the content is text: decoding has to fail and be
        // raised, not be taken for a cancelled choice.
        const QString notImage = dir.filePath(QStringLiteral("notes.jpg"));
        QFile file(notImage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        DesktopImagePicker broken([notImage] { return notImage; });
        QVERIFY_THROWS_EXCEPTION(ImagePickerException, await(broken.pick({})));
    }
};

QTEST_MAIN(TstImageUploadService)
#include "tst_image_upload_service.moc"
