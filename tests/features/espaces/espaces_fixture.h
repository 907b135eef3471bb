#pragma once

#include "platform/image_picker.h"
#include "support/app_fixture.h"
#include "support/fake_espaces.h"
#include "support/screen_grab.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_theme.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <optional>

#define SETTLE(screen) QTRY_VERIFY((screen)->bodyState() != "loading")

// A signed-in session with the window on screen, narrower than a wide window.
struct EspacesFixture : testenv::AppFixture {
    std::shared_ptr<FakeImagePicker::Shared> picks;
    std::unique_ptr<FakeEspaces> espaces; // the spaces' routes beyond the generic collection

    void start() {
        AppFixture::start({.manualRetries = true, .window = {860, 760}});
        espaces = std::make_unique<FakeEspaces>(backend());
        picks = std::make_shared<FakeImagePicker::Shared>();
        platform::setImagePickerFactory(
            [shared = picks] { return std::make_unique<FakeImagePicker>(shared); });
        nav()->push(new QWidget); // the page beneath: a page can only close above another
        nav()->show();
    }
    void stop() {
        AppFixture::stop();
        espaces.reset();
        platform::setImagePickerFactory({});
    }

    // A small picture in `colour`, encoded as `format` ("PNG" or "JPEG").
    static QByteArray picture(const QColor& colour, const char* format = "JPEG") {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        QPainter(&image).fillRect(8, 8, 20, 20, Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    static PickedImage photo(const QString& path, const QColor& colour = Qt::darkCyan) {
        return PickedImage{path, picture(colour)};
    }

    static QJsonObject espace(const QString& id, const QString& nom, const QJsonValue& canal,
                              const QJsonObject& more = {}) {
        QJsonObject o{{"id", id}, {"nom", nom}};
        if (!canal.isUndefined())
            o.insert("canal", canal);
        for (auto it = more.begin(); it != more.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    }

    // A page pushed for its result, and that result once it has closed.
    QPointer<QWidget> resultPage;
    std::optional<QCoro::Task<QVariant>> resultTask;
    template <class Page> Page* pushForResult(Page* page) {
        resultPage = page;
        resultTask.emplace(nav()->pushForResult(page));
        return page;
    }
    // The page has left the navigator.
    bool closed() const { return !resultPage || !nav()->contains(resultPage); }
    QVariant result() { return QCoro::waitFor(std::move(*resultTask)); }

    // A page that stands for a form opened by route; `result` closes it.
    static QWidget* standIn(const QString& objectName) {
        auto* page = new QLabel(objectName);
        page->setObjectName(objectName);
        return page;
    }

    // Saves `widget` as drawn in both themes under testenv::grabDir().
    static void shoot(QWidget* widget, const QString& name) {
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        for (bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            QApplication::sendPostedEvents();
            QApplication::sendPostedEvents();
            widget->window()->grab().save(
                QDir(dir).filePath(QStringLiteral("espaces-%1-%2.png")
                                       .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        AppTheme::apply(AppTheme::dark());
    }
};
