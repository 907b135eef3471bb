#include "platform/file_name.h"
#include "platform/platform.h"
#include "platform/share_service.h"
#include "platform/system_clipboard.h"
#include "support/file_name_fingerprint.h"
#include "support/test_env.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What ends a cut name.
QString fingerprint(const QString& whole) {
    return testenv::cutFileNameFingerprint(whole);
}

// What ends a name shown whole but not as given.
QString adjusted(const QString& whole) {
    return testenv::fileNameFingerprint(whole);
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
        // Separators read as a blank, every other control dropped.
        QTest::newRow("control characters") << QString::fromUtf8("a\nb\0c.pdf", 9) << "a_bc.pdf";
        QTest::newRow("C1, separators, zero-width")
            << u"Pré\u0085vente\u2028Koné\u2029A\u200Bwa\uFEFF\u00AD.pdf"_s << "Pré_vente_Koné_Awa.pdf";
        QTest::newRow("decomposed accents") << u"contrat_Pre\u0301-vente.pdf"_s << "contrat_Pré-vente.pdf";
        QTest::newRow("a mark with no composed form") << u"q\u0303uai.pdf"_s << u"q\u0303uai.pdf"_s;
        // Cut to 120 bytes of UTF-8, its extension kept, after a fingerprint
        // of the whole name.
        const QString million = "contrat_" + QString(1'000'000, u'k') + ".pdf";
        QTest::newRow("a million characters")
            << million << "contrat_" + QString(91, u'k') + fingerprint(million) + ".pdf";
        QTest::newRow("hostile and long")
            << "devis_../../Fête:*?" + QString(300, u'é') + ".pdf"
            << "devis_._._Fête_" + QString(41, u'é') +
                   fingerprint("devis_../../Fête:*?" + QString(300, u'é') + ".pdf") + ".pdf";
        const QString separated = QString(150, u'a') + "/" + QString(150, u'b');
        QTest::newRow("cut before a separator") << separated << QString(103, u'a') + fingerprint(separated);
        const QString sign = QString(98, u'a') + "_." + QString(100, u'b') + ".pdf";
        QTest::newRow("cut after a sign") << sign << QString(98, u'a') + fingerprint(sign) + ".pdf";
        // Adlam, written in West Africa, lies past U+FFFF: its letters are letters.
        const QString adlam = QString::fromUcs4(U"\U0001E900\U0001E922\U0001E923");
        QTest::newRow("letters past U+FFFF") << "badge_" + adlam + ".pdf"
                                             << "badge_" + adlam + ".pdf";
        QTest::newRow("only letters past U+FFFF") << adlam << adlam;
        QTest::newRow("a mark with no letter") << u".\u0301"_s << "fichier";
        QTest::newRow("a mark after a sign") << u"a-\u0301b"_s << "a-b";
    }

    // Windows keeps these names for its devices, whatever the case and the
    // extension, and takes away a final point or blank: no helper gives one.
    void windowsNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::addColumn<QString>("readable");
        QTest::newRow("CON") << "CON"
                             << "CON_"
                             << "CON_";
        QTest::newRow("nul with extension") << "nul.pdf"
                                            << "nul_.pdf"
                                            << "nul_.pdf";
        QTest::newRow("two extensions") << "Aux.tar.gz"
                                        << "Aux_.tar.gz"
                                        << "Aux_.tar.gz";
        QTest::newRow("prn") << "pRn"
                             << "pRn_"
                             << "pRn_";
        QTest::newRow("COM1") << "COM1.txt"
                              << "COM1_.txt"
                              << "COM1_.txt";
        QTest::newRow("lpt9") << "lpt9"
                              << "lpt9_"
                              << "lpt9_";
        QTest::newRow("blank before the extension") << "con .pdf"
                                                    << "con_.pdf"
                                                    << "con_.pdf";
        QTest::newRow("COM10 is a name") << "COM10.pdf"
                                         << "COM10.pdf"
                                         << "COM10.pdf";
        QTest::newRow("com0") << "com0"
                              << "com0_"
                              << "com0_";
        QTest::newRow("LPT0") << "LPT0.pdf"
                              << "LPT0_.pdf"
                              << "LPT0_.pdf";
        QTest::newRow("a device inside a name") << "console.pdf"
                                                << "console.pdf"
                                                << "console.pdf";
        QTest::newRow("final point") << "Salle A."
                                     << "Salle_A"
                                     << "Salle A";
        QTest::newRow("final points and blanks") << "Salle A . . "
                                                 << "Salle_A"
                                                 << "Salle A";
        QTest::newRow("a device once its point is gone") << "NUL."
                                                         << "NUL_"
                                                         << "NUL_";
    }
    void windowsNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QFETCH(QString, readable);
        QCOMPARE(safeFileName(name), safe);
        QCOMPARE(readableFileName(name), readable);
        QCOMPARE(withinLongestFileName(name), readable);
    }

    void safeName() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safeFileName(name), safe);
        QVERIFY(safeFileName(name).toUtf8().size() <= kLongestFileName);
    }

    // A name shown as it is keeps its spaces and accents, composed, and
    // nothing invisible: no control (C0, C1), no line or paragraph separator,
    // no zero-width character, no direction control.
    void readableName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("readable");
        QTest::newRow("as it is") << "Salle Akwaba"
                                  << "Salle Akwaba";
        QTest::newRow("decomposed, as composed") << u"Pre\u0301-vente"_s << "Pré-vente";
        QTest::newRow("C1 next line") << u"Salle\u0085Akwaba"_s << "Salle Akwaba";
        QTest::newRow("line and paragraph separators")
            << u"Salle\u2028\u2029Akwaba\u2029"_s << "Salle Akwaba";
        QTest::newRow("zero-width and byte order mark") << u"\uFEFFAk\u200Bwa\u200Dba\u2060"_s << "Akwaba";
        QTest::newRow("C0 and delete") << u"a\tb\u0001c\u007F"_s << "a bc";
        QTest::newRow("direction controls") << u"menu_\u202Efdp.exe\u2066\u200F"_s << "menu_fdp.exe";
        QTest::newRow("lone surrogate") << u"a"_s + QChar(0xD800) + u"b"_s << "ab";
        QTest::newRow("separators and refused signs") << u"../a/b:c"_s << "._a_b_c";
        QTest::newRow("Arabic") << u"قاعة النور"_s << u"قاعة النور"_s;
        QTest::newRow("a mark with no letter") << u"\u0301Salle \u0301A"_s << "Salle A";
        // Default-ignorable: shown as nothing, a letter (the Hangul fillers) or not.
        for (const char16_t hidden : {0x034F, 0x180B, 0x3164, 0x115F, 0xFFA0, 0x00AD, 0xFE0F})
            QTest::addRow("invisible U+%04X", unsigned(hidden))
                << u"Salle"_s + QChar(hidden) + u" Akwaba"_s + QChar(hidden) << "Salle Akwaba";
        // Past U+FFFF: a tag letter and its end, a variation selector, a shorthand format control.
        for (const char32_t hidden : {U'\U000E0041', U'\U000E007F', U'\U000E0100', U'\U0001BCA0'})
            QTest::addRow("invisible U+%05X", unsigned(hidden))
                << u"Salle"_s + QString::fromUcs4(&hidden, 1) + u" Akwaba"_s + QString::fromUcs4(&hidden, 1)
                << "Salle Akwaba";
        // "." is the folder itself, "" no name at all.
        const QStringList none{u"."_s, u".."_s, u"...."_s, u" . "_s, u"\u0001\u0002"_s, u"\u200B\u202E"_s};
        for (qsizetype i = 0; i < none.size(); ++i)
            QTest::newRow(qPrintable(u"nothing of its own %1"_s.arg(i))) << none.at(i) << "fichier";
    }
    void readableName() {
        QFETCH(QString, name);
        QFETCH(QString, readable);
        QCOMPARE(readableFileName(name), readable);
    }

    // Two references that differ only past the cut give two names.
    void longNamesStayApart() {
        const QString start = u"contrat_RES-"_s + QString(200, u'9');
        const QString a = withinLongestFileName(readableFileName(start + u"1.pdf"_s));
        const QString b = withinLongestFileName(readableFileName(start + u"2.pdf"_s));
        QVERIFY(a != b);
        // Nor do two that differ only in signs a safe name replaces.
        const QString stem = u"decharge_"_s + QString(150, u'A');
        QVERIFY(safeFileName(stem + u"/1.pdf"_s) != safeFileName(stem + u":1.pdf"_s));
        QCOMPARE(safeFileName(u"contrat_RES\u3164-1\u034F.pdf"_s), u"contrat_RES-1.pdf"_s);
        for (const QString& name : {a, b}) {
            QCOMPARE(name.toUtf8().size(), kLongestFileName);
            QVERIFY(name.startsWith(u"contrat_RES-999"_s));
            QVERIFY(name.endsWith(u".pdf"_s));
        }
        // A name that fits is left as it is.
        QCOMPARE(withinLongestFileName(u"contrat_RES-1.pdf"_s), u"contrat_RES-1.pdf"_s);
        // Composed first: accents typed as combining marks give the same name.
        const QString composed = u"contrat_"_s + QString(150, QChar(0x00E9)) + u".pdf"_s;
        QCOMPARE(withinLongestFileName(composed.normalized(QString::NormalizationForm_D)),
                 withinLongestFileName(composed));
    }

    // A document's file name, shown as its name reads: two names never give
    // the same file, so saving one never offers to replace the other's. Each
    // stays inside its folder, holds nothing invisible and fits every system.
    void distinctNamesDistinctFiles_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        const QString longName = QString(150, u'A');
        QTest::newRow("long, slash and colon") << longName + "/1" << longName + ":1";
        QTest::newRow("long, backslash and star") << longName + "\\1" << longName + "*1";
        QTest::newRow("long Arabic, question mark and quote")
            << u"قاعة"_s.repeated(40) + "?" << u"قاعة"_s.repeated(40) + "\"";
        QTest::newRow("long, past the cut") << longName + "1" << longName + "2";
        QTest::newRow("slash and colon") << "Salle/Bar"
                                         << "Salle:Bar";
        QTest::newRow("a sign replaced and its replacement") << "Salle/Bar"
                                                             << "Salle_Bar";
        QTest::newRow("a direction control dropped") << u"Salle\u202EBar"_s << "SalleBar";
        QTest::newRow("a final point taken away") << "Bar."
                                                  << "Bar";
        QTest::newRow("a device name") << "CON"
                                       << "CON_";
        QTest::newRow("dots") << ".."
                              << ".";
    }
    void distinctNamesDistinctFiles() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        const QString fileA = readableFileName(u"reservation_"_s, a, u".pdf"_s);
        const QString fileB = readableFileName(u"reservation_"_s, b, u".pdf"_s);
        QVERIFY2(fileA != fileB, qPrintable(fileA));
        for (const QString& file : {fileA, fileB}) {
            QVERIFY2(file.toUtf8().size() <= kLongestFileName, qPrintable(file));
            QVERIFY2(file.startsWith(u"reservation_"_s) && file.endsWith(u".pdf"_s), qPrintable(file));
            for (const QChar c : file)
                QVERIFY2(!u"/\\:*?\"<>|"_s.contains(c) && c.category() != QChar::Other_Control &&
                             c.category() != QChar::Other_Format,
                         qPrintable(file));
            QVERIFY2(!file.contains(u".."_s), qPrintable(file));
            // Offered as it is: the save leaves it whole.
            QCOMPARE(withinLongestFileName(file), file);
        }
    }

    // A name kept as it is gives the file of that name; one that is not (a
    // sign replaced, accents composed) is followed by the fingerprint of the
    // name as given.
    void documentNameReadable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("as it is") << "Salle Émeraude 2"
                                  << "reservation_Salle Émeraude 2.pdf";
        QTest::newRow("decomposed, as it is")
            << u"Salle E\u0301meraude"_s
            << "reservation_Salle Émeraude" + adjusted(u"reservation_Salle E\u0301meraude.pdf"_s) + ".pdf";
        QTest::newRow("in capitals") << "SALLE ÉMERAUDE 2"
                                     << "reservation_SALLE ÉMERAUDE 2.pdf";
        QTest::newRow("decomposed, in capitals")
            << u"SALLE E\u0301MERAUDE"_s
            << "reservation_SALLE ÉMERAUDE" + adjusted(u"reservation_SALLE E\u0301MERAUDE.pdf"_s) + ".pdf";
        QTest::newRow("without case") << u"قاعة 2"_s << u"reservation_قاعة 2.pdf"_s;
        QTest::newRow("slash") << "Salle/Bar"
                               << "reservation_Salle_Bar" + adjusted("reservation_Salle/Bar.pdf") + ".pdf";
    }
    void documentNameReadable() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(readableFileName(u"reservation_"_s, name, u".pdf"_s), file);
    }

    // A long name is cut to its bytes of UTF-8, whole characters kept, and
    // ends neither in a point nor in a blank.
    void longNameCutWhole_data() {
        QTest::addColumn<QString>("name");
        // The grapheme finder sets a boundary inside the emoji after a Tamil sign.
        const QString tamilEmoji = QString::fromUcs4(U"\u0B95\u0BCD\U0001F600").repeated(40);
        QTest::newRow("Tamil and emoji") << tamilEmoji + ".pdf";
        QTest::newRow("Tamil and emoji, readable") << "reservation_" + readableFileName(tamilEmoji) + ".pdf";
        QTest::newRow("final point") << QString(200, u'a') + ".";
        QTest::newRow("extension and blank") << QString(200, u'a') + ".pdf ";
        QTest::newRow("points and blanks") << QString(200, u'a') + ". . .";
    }
    void longNameCutWhole() {
        QFETCH(QString, name);
        const QString cut = withinLongestFileName(name);
        QVERIFY2(cut.toUtf8().size() <= kLongestFileName, qPrintable(QString::number(cut.toUtf8().size())));
        QVERIFY2(!cut.endsWith(u'.') && !cut.endsWith(u' '), qPrintable(cut));
        QCOMPARE(QString::fromUtf8(cut.toUtf8()), cut); // no half of a surrogate pair
    }

    // A name shown as it is, built from a very long space name, is offered cut
    // to a length every file system takes, its extension kept.
    void longReadableNameOfferedCut() {
        const QString name = QStringLiteral("menu_") + QStringLiteral("Salle Akwaba ").repeated(100'000) +
                             QStringLiteral(".pdf");
        const auto saved = platform::share().shareDataAs("%PDF", name);
        const QString expected =
            (QStringLiteral("menu_") + QStringLiteral("Salle Akwaba ").repeated(9)).left(99).trimmed() +
            fingerprint(name) + QStringLiteral(".pdf");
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
