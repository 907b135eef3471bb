#include "platform/file_name.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/system_clipboard.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstShareService : public QObject {
    Q_OBJECT

    testenv::Platform m_platform;
    QTemporaryDir m_dir;

    QString source(const QByteArray& content) {
        const QString path = m_dir.filePath(QStringLiteral("source.pdf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

private slots:
    void init() { m_platform = testenv::installMemoryPlatform(); }

    void safeName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("already safe") << "Devis_DV-2025-001.pdf"
                                      << "Devis_DV-2025-001.pdf";
        QTest::newRow("accents and spaces") << "Reçu Awa  Koné.pdf"
                                            << "Reçu_Awa_Koné.pdf";
        QTest::newRow("parent folder") << "../../etc/passwd"
                                       << "etc_passwd";
        QTest::newRow("separators") << "a/b\\c:d.pdf"
                                    << "a_b_c_d.pdf";
        QTest::newRow("dots inside") << "rapport..pdf"
                                     << "rapport.pdf";
        QTest::newRow("hidden") << ".bashrc"
                                << "bashrc";
        QTest::newRow("only dots") << ".."
                                   << "fichier";
        QTest::newRow("empty") << ""
                               << "fichier";
        QTest::newRow("markup and emoji") << "<b>Fête 🎉</b>.pdf"
                                          << "b_Fête_b_.pdf";
        QTest::newRow("control characters") << QString::fromUtf8("a\nb\0c.pdf", 9) << "a_b_c.pdf";
        // Cut to 120 bytes of UTF-8, its extension kept.
        QTest::newRow("a million characters") << "contrat_" + QString(1'000'000, u'k') + ".pdf"
                                              << "contrat_" + QString(108, u'k') + ".pdf";
        QTest::newRow("hostile and long") << "devis_../../Fête:*?" + QString(300, u'é') + ".pdf"
                                          << "devis_._._Fête_" + QString(50, u'é') + ".pdf";
        QTest::newRow("cut before a separator")
            << QString(150, u'a') + "/" + QString(150, u'b') << QString(120, u'a');
        QTest::newRow("cut after a sign")
            << QString(115, u'a') + "_." + QString(100, u'b') + ".pdf" << QString(115, u'a') + ".pdf";
    }

    void safeName() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
    }

    // A name shown as it is, built from a very long space name, is offered cut
    // to a length every file system takes, its extension kept.
    void longReadableNameOfferedCut() {
        const QString name = QStringLiteral("menu_") + QStringLiteral("Salle Akwaba ").repeated(100'000) +
                             QStringLiteral(".pdf");
        const auto saved = platform::share().shareDataAs("%PDF", name);
        const QString expected =
            (QStringLiteral("menu_") + QStringLiteral("Salle Akwaba ").repeated(9)).left(116) +
            QStringLiteral(".pdf");
        QCOMPARE(m_platform.saveDialog->offered, QStringList{expected});
        QCOMPARE(saved, std::optional(QDir(m_platform.saveDialog->folder.path()).filePath(expected)));
    }

    // The dialog offers the safe name; the copy lands where the user chose,
    // replacing a file already there.
    void fileSavedWhereChosen() {
        const QString target =
            QDir(m_platform.saveDialog->folder.path()).filePath(QStringLiteral("Reçu_Awa.pdf"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ancien contenu plus long");
        old.close();

        const auto saved =
            platform::share().shareFile(source("%PDF-1.4 reçu"), QStringLiteral("Reçu Awa.pdf"));
        QCOMPARE(m_platform.saveDialog->offered, QStringList{QStringLiteral("Reçu_Awa.pdf")});
        QCOMPARE(saved, std::optional(target));
        QCOMPARE(readAll(target), QByteArray("%PDF-1.4 reçu"));
    }

    // The dialog opens in the user's Documents folder, made when missing
    // (a dialog on a missing folder shows the program's folder instead).
    void offeredInTheDocumentsFolder() {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        QString offered;
        ShareService share([&offered](const QString& suggested) {
            offered = suggested;
            return QString();
        });
        QCOMPARE(share.shareData("x", QStringLiteral("Devis Awa.pdf")), std::nullopt);
        const QString documents = home.filePath(QStringLiteral("Documents"));
        QCOMPARE(offered, documents + QStringLiteral("/Devis_Awa.pdf"));
        QVERIFY(QFileInfo(documents).isDir());
    }

    void cancelledSaveWritesNothing() {
        m_platform.saveDialog->cancel = true;
        QCOMPARE(platform::share().shareData("x", QStringLiteral("a.pdf")), std::nullopt);
        QVERIFY(QDir(m_platform.saveDialog->folder.path()).isEmpty());
    }

    void failuresThrow() {
        QVERIFY_THROWS_EXCEPTION(
            ShareException,
            platform::share().shareFile(m_dir.filePath(QStringLiteral("absent")), QStringLiteral("a.pdf")));
        ShareService unwritable([](const QString&) { return QStringLiteral("/nonexistent/dossier/a.pdf"); });
        QVERIFY_THROWS_EXCEPTION(ShareException, unwritable.shareData("x", QStringLiteral("a.pdf")));
    }

    void textGoesToClipboard() {
        platform::setClipboard(std::make_unique<SystemClipboard>());
        platform::share().shareText(QStringLiteral("Lien : https://tavik.example/billet/é"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("Lien : https://tavik.example/billet/é"));
        QCOMPARE(platform::clipboard().text(), QStringLiteral("Lien : https://tavik.example/billet/é"));
    }
};

QTEST_MAIN(TstShareService)
#include "tst_share_service.moc"
