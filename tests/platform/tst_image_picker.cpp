/*
 * Runs the desktop picker on a generated PNG and checks the size of the JPEG it returns. Each row
 * gives the picked size, the two bounds and the size expected; a lambda returning the file's path
 * takes the place of the user's choice, so no dialog is needed.
 */
#include "platform/image_picker.h"
#include "support/test_env.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using testenv::await;

// The desktop picker scales a picked photo down within the bounds asked for,
// proportions kept, and never up.
class TstImagePicker : public QObject {
    Q_OBJECT

private slots:
    void staysWithinTheBounds_data() {
        QTest::addColumn<QSize>("picked");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<QSize>("written");
        QTest::newRow("wide, width bound") << QSize(3200, 1000) << 1600 << 1600 << QSize(1600, 500);
        QTest::newRow("tall, height bound") << QSize(1000, 3200) << 1600 << 1600 << QSize(500, 1600);
        // The tighter ratio wins: 1600/2000 is 0.8 and 1600/4000 is 0.4, so both sides are scaled
        // by 0.4.
        QTest::newRow("both over, height decides") << QSize(2000, 4000) << 1600 << 1600 << QSize(800, 1600);
        QTest::newRow("small, untouched") << QSize(800, 600) << 1600 << 1600 << QSize(800, 600);
        // A bound of 0 means none: the height of 3200 stays because the width of 1000 is already
        // under 1600.
        QTest::newRow("width only") << QSize(1000, 3200) << 1600 << 0 << QSize(1000, 3200);
        QTest::newRow("no bound") << QSize(2400, 1000) << 0 << 0 << QSize(2400, 1000);
    }
    void staysWithinTheBounds() {
        QFETCH(QSize, picked);
        QFETCH(int, maxWidth);
        QFETCH(int, maxHeight);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.png"));
        QImage image(picked, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(path));
        DesktopImagePicker picker([path] { return path; });
        ImagePickOptions options;
        options.maxWidth = maxWidth;
        options.maxHeight = maxHeight;
        const std::optional<PickedImage> result = await(picker.pick(options));
        QVERIFY(result);
        // Bytes that are not a readable JPEG decode to a null image of size 0x0, which fails here
        // too.
        QTEST(QImage::fromData(result->bytes, "JPEG").size(), "written");
    }
};

QTEST_GUILESS_MAIN(TstImagePicker)
#include "tst_image_picker.moc"
