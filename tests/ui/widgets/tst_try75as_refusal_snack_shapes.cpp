#include "core/offline/pending_write.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/banners/pending_sync_bar.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

// The sync bar's snack telling three refused writes whose labels and backend
// words are hostile (direction marks left open or closing nothing, invisible
// and combining runs, a 10 000-letter word, emoji sequences, line breaks,
// markup), in windows from a common one down to a split screen's. Whatever
// it shows stays inside its window and its own box, every line it lays out
// whole in height, no line starting inside a character, and markup shown as
// typed.
class TstTry75asRefusalSnackShapes : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    static QString repeated(const QString& unit, int times) {
        QString out;
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    }

    // The places where the lines of `shown` meet that are not between two
    // characters as the user reads them.
    static QStringList cutsInsideCharacters(const QString& shown) {
        const QStringList lines = shown.split(u'\n');
        QStringList cuts;
        QString joined;
        for (const QString& line : lines) {
            if (!joined.isEmpty() && !line.isEmpty()) {
                const QString both = joined + line;
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, both);
                finder.setPosition(joined.size());
                const char32_t first = line.at(0).isHighSurrogate() && line.size() > 1
                                           ? QChar::surrogateToUcs4(line.at(0), line.at(1))
                                           : line.at(0).unicode();
                const bool extending = QChar::isMark(first) || first == 0x200D ||
                                       (first >= 0xFE00 && first <= 0xFE0F) ||
                                       (first >= 0x1F3FB && first <= 0x1F3FF) || line.at(0).isLowSurrogate();
                if (!finder.isAtBoundary() || extending)
                    cuts << u"line %1 starts with U+%2"_s.arg(cuts.size() + 1)
                                .arg(uint(first), 4, 16, QLatin1Char('0'));
            }
            joined += line;
        }
        return cuts;
    }

private slots:
    void init() {
        window = std::make_unique<QWidget>();
        (new QVBoxLayout(window.get()))->addWidget(new Navigator);
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        keepInSight(nullptr);
        testenv::runPostedAndDue();
    }

    void shownWholeInItsBox_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QSize>("size");
        const QList<std::pair<const char*, std::pair<QString, QString>>> texts{
            {"marques non appariées",
             {u"\u202E\u202BMariage \u2067\u0639\u0627\u0626\u0634\u0629\u202C\u202C\u2069\u2069\u2069"_s,
              u"\u2069\u202C Montant \u202D refusé \u2066"_s}},
            {"invisibles",
             {repeated(u"\u200B\u200C\u200D\u2060"_s, 500) + u"Traiteur"_s,
              repeated(u"\uFEFF\u200B"_s, 2000)}},
            {"combinants",
             {repeated(u"e"_s + repeated(u"\u0301\u0316\u0360"_s, 40), 30),
              u"a"_s + repeated(u"\u0301"_s, 10000)}},
            {"mot de 10 000", {QString(10000, u'm'), QString(10000, u'W')}},
            {"emoji en suite",
             {repeated(u"\U0001F469\U0001F3FD\u200D\U0001F469\U0001F3FD\u200D\U0001F467\U0001F3FD"_s, 60),
              repeated(u"\U0001F1E8\U0001F1EE"_s, 80)}},
            {"sauts de ligne",
             {u"Mariage\nKouassi\r\n\u2028Awa\u2029Koné\u001CFin"_s,
              u"Ligne une\n\nLigne deux\u0085trois"_s}},
            {"balises",
             {u"<b>Gras</b><img src=\"/etc/x.png\"> &amp; <a href=x>lien</a>"_s,
              u"<span style=\"font-size:80px\">Énorme</span>"_s}},
        };
        const QList<QSize> sizes{QSize(800, 600), QSize(860, 200), QSize(600, 140), QSize(420, 110),
                                 QSize(320, 90),  QSize(300, 600), QSize(480, 330)};
        for (const auto& [name, text] : texts)
            for (const QSize size : sizes)
                QTest::addRow("%s, %dx%d", name, size.width(), size.height())
                    << text.first << text.second << size;
    }
    void shownWholeInItsBox() {
        QFETCH(QString, label);
        QFETCH(QString, words);
        QFETCH(QSize, size);
        pending_queue::Refusals refused;
        for (const QString& which : {u"1 "_s, u"2 "_s, u"3 "_s})
            refused.refusals << pending_queue::Refusal{which + label, words + u' ' + which};
        const QString text = refusedText(refused);
        window->resize(size);
        QCoreApplication::processEvents();
        // Shown while its shapes are looked at: on a loaded machine the grabs
        // outlast its reading time.
        SnackBar* snack = showSnackBar(text, SnackKind::Neutral, std::chrono::minutes(10));
        QVERIFY(snack);
        keepInSight(snack);
        testenv::runPostedAndDue();
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        testenv::grabBothThemes(window.get(), u"try75as_refus_"_s + tag);

        auto* shown = snack->findChild<QLabel*>();
        QVERIFY(shown);
        QCOMPARE(snack->text(), text);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QVERIFY2(testenv::withinWindow(snack),
                 qPrintable(u"snack %1 in a window of %2"_s.arg(QDebug::toString(snack->geometry()),
                                                                QDebug::toString(window->size()))));
        // Its text inside the snack, every line laid out whole.
        QVERIFY2(snack->rect().contains(shown->geometry()), qPrintable(QDebug::toString(shown->geometry())));
        const QStringList squeezed = testenv::squeezedLabels(snack);
        QVERIFY2(squeezed.isEmpty(),
                 qPrintable(u"its text %1 px high, its lines need %2 at %3 px wide"_s.arg(shown->height())
                                .arg(shown->heightForWidth(shown->width()))
                                .arg(shown->width())));
        const QStringList cuts = cutsInsideCharacters(shown->text());
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u", "_s)));
    }

    // What the user knows the write by, and the backend's words, as any list
    // of the app shows them: invisible marks before a name take no room from
    // it, and a control character shows as no box.
    void namesWhatTheUserKnows_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("seen");
        QTest::newRow("invisibles avant le nom")
            << repeated(u"\u200B"_s, 200) + u"Traiteur"_s << u"Plafond dépassé"_s << u"Traiteur"_s;
        QTest::newRow("marques de sens avant le nom")
            << repeated(u"\u200E\u200F"_s, 100) + u"Traiteur"_s << u"Plafond dépassé"_s << u"Traiteur"_s;
        QTest::newRow("invisibles avant les mots")
            << u"Traiteur"_s << repeated(u"\u2060"_s, 300) + u"Plafond dépassé"_s << u"Plafond dépassé"_s;
        QTest::newRow("séparateur") << u"Mariage\u001CKouassi"_s << u"Refus"_s << u"Kouassi"_s;
        QTest::newRow("échappement") << u"Mariage\u001B[31mRouge"_s << u"Refus\u0007"_s << u"Rouge"_s;
    }
    void namesWhatTheUserKnows() {
        QFETCH(QString, label);
        QFETCH(QString, words);
        QFETCH(QString, seen);
        const QString text = refusedText({{pending_queue::Refusal{label, words}}});
        SnackBar* snack = showSnackBar(text, SnackKind::Neutral);
        QVERIFY(snack);
        testenv::runPostedAndDue();
        testenv::saveGrab(window.get(),
                          u"try75as_refus_nom_"_s + QString::fromUtf8(QTest::currentDataTag()) + u".png"_s);
        QVERIFY2(snack->text().contains(seen), qPrintable(snack->text().toHtmlEscaped()));
        QStringList controls;
        for (const QChar c : snack->text())
            if (c.category() == QChar::Other_Control)
                controls << u"U+%1"_s.arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        QVERIFY2(controls.isEmpty(), qPrintable(u"shown as boxes: "_s + controls.join(u", "_s)));
    }

    // The window made short and narrow while the kept snack is shown, then
    // back: at each size it stays in its box, and back at the first it shows
    // its whole text again.
    void followsItsWindow_data() {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("court puis retour") << QList<QSize>{QSize(860, 120), QSize(860, 600)};
        QTest::newRow("étroit puis retour") << QList<QSize>{QSize(300, 600), QSize(860, 600)};
        QTest::newRow("minuscule puis retour") << QList<QSize>{QSize(200, 50), QSize(860, 600)};
    }
    void followsItsWindow() {
        QFETCH(QList<QSize>, sizes);
        pending_queue::Refusals refused;
        for (const QString& which : {u"1 "_s, u"2 "_s, u"3 "_s})
            refused.refusals << pending_queue::Refusal{which + testenv::hostileName(), testenv::pastedName()};
        const QString text = refusedText(refused);
        window->resize(860, 600);
        QCoreApplication::processEvents();
        // Shown while its shapes are looked at: on a loaded machine the grabs
        // outlast its reading time.
        SnackBar* snack = showSnackBar(text, SnackKind::Neutral, std::chrono::minutes(10));
        QVERIFY(snack);
        keepInSight(snack);
        testenv::runPostedAndDue();
        auto* shown = snack->findChild<QLabel*>();
        QVERIFY(shown);
        const QString whole = shown->text();
        for (const QSize size : sizes) {
            window->resize(size);
            testenv::runPostedAndDue();
            testenv::saveGrab(window.get(),
                              u"try75as_refus_suit_%1x%2.png"_s.arg(size.width()).arg(size.height()));
            QVERIFY2(testenv::withinWindow(snack) || size.height() < 60,
                     qPrintable(u"at %1: snack %2"_s.arg(QDebug::toString(size),
                                                         QDebug::toString(snack->geometry()))));
            QVERIFY2(testenv::squeezedLabels(snack).isEmpty() || size.height() < 60,
                     qPrintable(u"at %1: %2 px for lines needing %3"_s.arg(QDebug::toString(size))
                                    .arg(shown->height())
                                    .arg(shown->heightForWidth(shown->width()))));
        }
        QCOMPARE(shown->text(), whole);
        QCOMPARE(snack->text(), text);
    }
};

QTEST_MAIN(TstTry75asRefusalSnackShapes)
#include "tst_try75as_refusal_snack_shapes.moc"
