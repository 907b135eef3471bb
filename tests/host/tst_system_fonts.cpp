/*
 * Compares the configuration that loadSystemFontConfiguration makes current with the one
 * fontconfig builds by itself, by font files and by the font chosen for a request. Further tests
 * point FONTCONFIG_FILE at a configuration of their own, usable or not. That variable belongs to
 * the whole process, so it is cleared before each test. Without KORVANE_FONTCONFIG the class has
 * no tests and the program simply succeeds.
 */
#include "system_fonts.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#ifdef KORVANE_FONTCONFIG
#include <fontconfig/fontconfig.h>

namespace {

// A set, because a file holding several faces is listed once for each of them and the order of the
// list does not matter.
QSet<QString> fontFiles(FcConfig* config) {
    QSet<QString> files;
    if (FcFontSet* set = FcConfigGetFonts(config, FcSetSystem))
        for (int i = 0; i < set->nfont; ++i) {
            // Points into the pattern, which keeps ownership, so it is copied into a QString and
            // not freed.
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
    return files;
}

// The configuration files read only for their descriptions, not applied.
int unappliedFiles(FcConfig* config) {
    int count = 0;
    FcConfigFileInfoIter it;
    FcConfigFileInfoIterInit(config, &it);
    do {
        FcChar8 *name = nullptr, *description = nullptr;
        FcBool enabled = FcTrue;
        // Gives false when the iterator stands on no file, so an empty list counts as 0 although
        // the loop body runs once. The two strings belong to the caller, hence the frees.
        if (FcConfigFileInfoIterGet(config, &it, &name, &description, &enabled)) {
            count += enabled ? 0 : 1;
            FcStrFree(name);
            FcStrFree(description);
        }
    } while (FcConfigFileInfoIterNext(config, &it));
    return count;
}

// The file fontconfig picks for `name`, rules applied as for any request.
QString matchedFile(FcConfig* config, const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    // The order matters: the configuration's rules come first, then the defaults fill what is
    // still unset, and only then can the pattern be matched.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    QString file;
    FcChar8* path = nullptr;
    // The path belongs to the match, so it has to be copied before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    if (match)
        FcPatternDestroy(match);
    return file;
}

// Returns void because the test macros leave with a bare return. A failed check marks the running
// test as failed but leaves only this function.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

} // namespace
#endif

class TstSystemFonts : public QObject {
    Q_OBJECT

private slots:
#ifdef KORVANE_FONTCONFIG
    // Qt Test calls this before every test and every data row, so a path set by one of them does
    // not reach the next.
    void init() {
        qunsetenv("FONTCONFIG_FILE");
    }

    void givesTheFontsAndChoicesOfTheLibraryStartUp() {
        QVERIFY(loadSystemFontConfiguration());
        // Builds a second configuration without making it current, so the two can be compared side
        // by side. It belongs to the caller.
        FcConfig* own = FcInitLoadConfigAndFonts();
        QVERIFY(own);
        const QSet<QString> files = fontFiles(FcConfigGetCurrent());
        QVERIFY(!files.isEmpty());
        QCOMPARE(files, fontFiles(own));
        for (const char* name :
             {"sans-serif", "serif", "monospace", "Sans Serif:bold", "Helvetica", "sans-serif:lang=ar"})
            QCOMPARE(matchedFile(FcConfigGetCurrent(), name), matchedFile(own, name));
        // What it leaves out: the templates, read by the library only to describe them.
        QCOMPARE(unappliedFiles(FcConfigGetCurrent()), 0);
        // Guards the check above: if the library's own configuration had no such files either, a
        // count of 0 would prove nothing.
        QVERIFY(unappliedFiles(own) > 0);
        FcConfigDestroy(own);
    }

    void followsTheConfigurationNamedByTheEnvironment() {
        QTemporaryDir dir;
        const QString fonts = dir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        const QString font = fonts + QStringLiteral("/NotoSans-Regular.ttf");
        QVERIFY(QFile::copy(qEnvironmentVariable("TAVIK_DATA_DIR") +
                                QStringLiteral("/quorvel_assets/fonts/NotoSans-Regular.ttf"),
                            font));
        const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
        // Names one font folder and a cache folder inside the temporary directory, so no system
        // font is listed and no cache is written outside it.
        writeFile(conf, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts.toUtf8() + "</dir><cachedir>" +
                            dir.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir></fontconfig>\n");
        qputenv("FONTCONFIG_FILE", conf.toUtf8());

        QVERIFY(loadSystemFontConfiguration());
        // Exactly one file: the named configuration replaces the system's instead of adding to it.
        QCOMPARE(fontFiles(FcConfigGetCurrent()), QSet<QString>{font});
    }

    // Those cases are the library's own start-up's to handle, with its warnings and defaults.
    void makesNothingCurrentForAnUnusableConfiguration_data() {
        QTest::addColumn<QByteArray>("text");
        // Empty text means that no file is written, so the variable names a path that does not
        // exist.
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not a configuration") << QByteArray("<fontconfig><dir>");
        QTest::newRow("no cache folder") << QByteArray("<?xml version=\"1.0\"?>\n<fontconfig/>\n");
    }

    void makesNothingCurrentForAnUnusableConfiguration() {
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("fonts.conf"));
        if (!text.isEmpty())
            writeFile(conf, text);
        qputenv("FONTCONFIG_FILE", conf.toUtf8());
        QVERIFY(!loadSystemFontConfiguration());
    }
#endif
};

QTEST_GUILESS_MAIN(TstSystemFonts)
#include "tst_system_fonts.moc"
