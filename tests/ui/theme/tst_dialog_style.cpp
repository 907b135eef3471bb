#include "support/screen_grab.h"
#include "support/test_env.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Why a shown input or button of `dialog` cannot show its whole text: it is
// smaller than what it needs, or its text is wider or taller than the room it
// leaves for it. Empty when every one fits.
QStringList clipped(QWidget* dialog) {
    QStringList faults;
    const auto name = [](QWidget* w) {
        return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    };
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                         qobject_cast<QAbstractSpinBox*>(w)))
            continue;
        const QSize needed = w->minimumSizeHint();
        if (w->height() < needed.height())
            faults << QStringLiteral("%1: %2 px high, needs %3")
                          .arg(name(w))
                          .arg(w->height())
                          .arg(needed.height());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The line's room: inside its frame and padding, as the style lays it out.
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->contentsRect();
            option.lineWidth = edit->hasFrame()
                                   ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                                   : 0;
            const QRect room = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
            const QFontMetrics metrics = edit->fontMetrics();
            if (room.height() < metrics.height())
                faults << QStringLiteral("%1 \"%2\": %3 px of room for %4 px of text")
                              .arg(name(w), edit->text())
                              .arg(room.height())
                              .arg(metrics.height());
            if (!edit->text().isEmpty() && room.width() < metrics.horizontalAdvance(edit->text()))
                faults << QStringLiteral("%1 \"%2\": %3 px of room for %4 px of text")
                              .arg(name(w), edit->text())
                              .arg(room.width())
                              .arg(metrics.horizontalAdvance(edit->text()));
        }
    }
    return faults;
}

} // namespace

// Qt's own dialogs under the application's style sheet, in both themes: their
// fields show their whole text.
class TstDialogStyle : public QObject {
    Q_OBJECT

    // Keeps a picture of `dialog` to look at, and checks that its fields show their text.
    static void checkFits(QWidget* dialog, const QString& name, bool dark) {
        testenv::saveGrab(dialog, QStringLiteral("%1_%2_%3x%4.png")
                                      .arg(name, dark ? QStringLiteral("sombre") : QStringLiteral("clair"))
                                      .arg(dialog->width())
                                      .arg(dialog->height()));
        const QStringList faults = clipped(dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
    static void applyTheme(bool dark) {
        AppColors::setGlobalDark(dark);
        AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    }

private slots:
    void initTestCase() { testenv::installMemoryPlatform(); }
    void cleanup() { applyTheme(true); }

    void themes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        QTest::newRow("dark 1366x768") << true << QSize(1366, 768);
        QTest::newRow("light 1024x600") << false << QSize(1024, 600);
        QTest::newRow("dark 860x600") << true << QSize(860, 600);
    }

    // The zoom field of the print preview's tool bar reads "100%" whole.
    void printPreviewZoomIsReadable_data() { themes_data(); }
    void printPreviewZoomIsReadable() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        applyTheme(dark);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintPreviewDialog dialog(&printer);
        dialog.resize(size);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, testenv::waitTimeout()));
        QComboBox* zoom = nullptr;
        for (QComboBox* box : dialog.findChildren<QComboBox*>())
            if (box->isEditable())
                zoom = box;
        QVERIFY(zoom && zoom->lineEdit());
        QTRY_VERIFY(!zoom->lineEdit()->text().isEmpty());
        checkFits(&dialog, QStringLiteral("apercu"), dark);
        // Narrower than its tool bar: the rest is behind the bar's extension
        // button, whose arrow shows.
        QToolBar* bar = dialog.findChild<QToolBar*>();
        QVERIFY(bar);
        QWidget* extension = nullptr;
        for (QWidget* w : bar->findChildren<QWidget*>())
            if (w->inherits("QToolBarExtension") && w->isVisible())
                extension = w;
        QCOMPARE(extension != nullptr, bar->width() < bar->sizeHint().width());
        if (extension) {
            const QImage arrow = extension->grab().toImage();
            int ink = 0;
            for (int y = 0; y < arrow.height(); ++y)
                for (int x = 0; x < arrow.width(); ++x)
                    ink += qGray(arrow.pixel(x, y)) != qGray(arrow.pixel(0, 0));
            QVERIFY2(ink > 4, qPrintable(QString::number(ink)));
        }
    }

    // The save dialog, Qt's own as the application shows it.
    void saveDialogFieldsAreReadable_data() { themes_data(); }
    void saveDialogFieldsAreReadable() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        applyTheme(dark);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Factures")));
        QFileDialog dialog(nullptr, QStringLiteral("Enregistrer sous"), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("facture_Maquis_Chez_Awa_2026.pdf"));
        dialog.resize(size);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, testenv::waitTimeout()));
        checkFits(&dialog, QStringLiteral("enregistrer"), dark);
    }
};

QTEST_MAIN(TstDialogStyle)
#include "tst_dialog_style.moc"
