/*
 * Checks the guide HTML renderer on its own, then the academy screens that show its result, with a
 * fake backend answering every request. The renderer tables turn each parsed block into one flat
 * string, so a whole guide can be compared as a list. The screen tests set the fake's guides or
 * arm a failure first, open a page through its route, then wait for the state they expect, because
 * answers arrive through the event loop. Page, theme and window size belong to the running
 * application and are shared between the helpers and the tests.
 */
#include "features/academie/academie_providers.h"
#include "features/academie/academie_routes.h"
#include "features/academie/html_render.h"
#include "features/academie/screens/academie_screen.h"
#include "features/academie/screens/guide_detail_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using Kind = GuideBlock::Kind;
Q_DECLARE_METATYPE(GuideBlock::Kind)

namespace {

// A block as "kind|marker|span texts joined by /".
QString described(const GuideBlock& block) {
    // Indexed by the enum's integer value, so the order here must follow GuideBlock::Kind, and a
    // kind added there needs a name here or the lookup leaves the array.
    static const char* kinds[] = {"h", "p", "q", "li", "plain"};
    QStringList spans;
    for (const GuideSpan& span : block.spans)
        spans << span.text;
    // The three values go in with one call, so a "%2" inside a guide's own text is not taken for a
    // placeholder, as it would be with chained arg calls.
    return QString("%1|%2|%3").arg(kinds[int(block.kind)], block.marker, spans.join('/'));
}

QStringList describedAll(const QString& html) {
    QStringList all;
    for (const GuideBlock& block : _HtmlRender::render(html))
        all << described(block);
    return all;
}

} // namespace

// Qt Test runs init and cleanup around every row of a table, not once per function, so no row sees
// the guides or armed failures of the one before.
class TstAcademie : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    std::unique_ptr<FakeAcademie> academie;

    // Returns null when the page now on top is not a Screen, so callers check the pointer before
    // using it.
    template <class Screen> Screen* openRoute(const QString& route, const routes::Args& args = {}) {
        // An empty navigator first gets a blank page, so the opened screen lies on top of another
        // one as it would in use.
        if (f.nav()->depth() == 0)
            f.nav()->push(new QWidget);
        routes::open(route, args);
        f.nav()->show();
        return qobject_cast<Screen*>(f.nav()->currentPage());
    }
    // Saves a dark and a light picture of root: "guide" gives academie_guide_sombre.png and
    // academie_guide_clair.png. The resize comes before the early return, so the layout is the
    // same whether pictures are wanted or not.
    void grabBoth(QWidget* root, const QString& name) {
        f.nav()->resize(820, 900);
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        for (const bool dark : {true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            testenv::saveGrab(root, "academie_" + name + (dark ? "_sombre" : "_clair") + ".png");
        }
        // The loop ends on the light theme, and the theme is application-wide, so dark is put back
        // for whatever runs next.
        AppTheme::apply(AppTheme::dark());
    }

private slots:
    void init() {
        f.start({.manualRetries = true});
        // Built on the fixture's backend, so the fixture has to be started first.
        academie = std::make_unique<FakeAcademie>(f.backend());
        academie_routes::install();
    }
    void cleanup() {
        // The fixture stops while the fake still exists, so a request made during the stop does
        // not meet a destroyed object.
        f.stop();
        academie.reset();
    }

    // --- The renderer ----------------------------------------------------------

    void blocks_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("blocks");
        // The three heading levels share one kind and differ only in style. Bullets carry "•" as
        // marker, numbered items their position and a dot.
        QTest::newRow("each block kind")
            << "<h2>A</h2><h3>B</h3><h4>C</h4><p>D</p><blockquote>E</blockquote><ul><li>F</li></"
               "ul><ol><li>G</li><li>H</li></ol>"
            << QStringList{"h||A", "h||B", "h||C", "p||D", "q||E", "li|•|F", "li|1.|G", "li|2.|H"};
        QTest::newRow("capital tags") << "<P>Bonjour</P>" << QStringList{"p||Bonjour"};
        // Only bare tags open a block, so nothing matches here and the whole text comes back as
        // one plain block. That path strips tags but does not decode: "&amp;" stays as written.
        QTest::newRow("attributes are not bare tags: tag-free text")
            << "<p class=\"x\">Bonjour &amp; plus</p>" << QStringList{"plain||Bonjour &amp; plus"};
        // One block was found, so the plain fallback does not apply and everything outside a known
        // block is lost, h1 and div included.
        QTest::newRow("loose text and other elements dropped")
            << "avant<h1>T</h1><div>d</div><p>garde</p><table><tr><td>x</td></tr></table>après"
            << QStringList{"p||garde"};
        // The outer paragraph stops at the first closing tag: its content is "a<p>b", which strips
        // to "ab", and the "c" after it belongs to no block.
        QTest::newRow("inner element of the same name ends the outer")
            << "<p>a<p>b</p>c</p>" << QStringList{"p||ab"};
        // The strong element is one span; the em inside it is only stripped, so its text joins the
        // bold one as "gras it".
        QTest::newRow("nested inline tags lose their inner style")
            << "<p>x <strong>gras <em>it</em></strong> y</p>" << QStringList{"p||x /gras it/ y"};
        QTest::newRow("a link shows its text only")
            << "<p>Voir <a href=\"https://x.ci\">le site</a>.</p>" << QStringList{"p||Voir /le site/."};
        QTest::newRow("two numbered lists number again") << "<ol><li>a</li><li>b</li></ol><ol><li>c</li></ol>"
                                                         << QStringList{"li|1.|a", "li|2.|b", "li|1.|c"};
        // A list without items gives no block, which leads to the same fallback as empty input:
        // the result holds one block even when there is nothing to show.
        QTest::newRow("an empty list alone: one empty text") << "<ul></ul>" << QStringList{"plain||"};
        QTest::newRow("empty html") << "" << QStringList{"plain||"};
        // No space replaces the br, so "un" and "deux" run together, while a newline written in
        // the source is kept.
        QTest::newRow("line breaks and spaces stay, br removed")
            << "<p>un<br>deux\n  trois</p>" << QStringList{"p||undeux\n  trois"};
        // Inside a paragraph only the tags go: the "s" between the script tags remains as ordinary
        // text after "ok". The script and style outside it vanish as loose content.
        QTest::newRow("hostile guide draws nothing of its tags")
            << "<script>alert(1)</script><img src=/etc/x.png><style>p{color:red}</style><p>ok<img "
               "src=x><script>s</script></p>"
            << QStringList{"p||oks"};
    }
    void blocks() {
        QFETCH(QString, html);
        QFETCH(QStringList, blocks);
        QCOMPARE(describedAll(html), blocks);
    }

    // Entities decode in order, after tags are stripped.
    void entities_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("named") << "&nbsp;&amp;&lt;&gt;&quot;&#39;"
                               << " &<>\"'";
        // The ampersand is replaced first: "&amp;lt;" becomes "&lt;", which the later step turns
        // into "<". Changing the order of the replacements changes this result.
        QTest::newRow("double escape decodes twice") << "&amp;lt; &amp;#39;"
                                                     << "< '";
        // 128512 is above 65535, so it takes two UTF-16 units in a QString and cannot be made from
        // a single QChar.
        QTest::newRow("decimal") << "&#65;&#233;&#128512;"
                                 << "Aé😀";
        QTest::newRow("hexadecimal stays") << "&#x41;"
                                           << "&#x41;";
        // Names are matched with their case, so "&AMP;" is left alone although "&amp;" is decoded.
        QTest::newRow("other named entity stays") << "&eacute; &AMP;"
                                                  << "&eacute; &AMP;";
        QTest::newRow("a written tag shows as text") << "&lt;b&gt;gras&lt;/b&gt;"
                                                     << "<b>gras</b>";
        // 1114112 is 0x110000, one past the last code point U+10FFFF, so the replacement character
        // stands in for it.
        QTest::newRow("beyond the last code point") << "a&#1114112;b"
                                                    << "a\uFFFDb";
        // The number fits no integer type, and a failed conversion must end in the same
        // replacement character, not in a zero or a wrapped value.
        QTest::newRow("too long to read") << "&#99999999999999999999999;"
                                          << "\uFFFD";
        // 55357 is 0xD83D, a high surrogate, which is no character without its low half.
        QTest::newRow("half of a surrogate pair") << "&#55357;"
                                                  << "\uFFFD";
    }
    void entities() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        // The paragraph around the input is needed: without a block the plain fallback would
        // return the entities undecoded.
        const QList<GuideBlock> blocks = _HtmlRender::render("<p>" + html + "</p>");
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.first().text(), text);
    }

    // Styles of each kind of block and span.
    void styles() {
        const QList<GuideBlock> blocks =
            _HtmlRender::render("<h2>T</h2><h3>t</h3><p>a<b>b</b><i>c</i><a "
                                "href=x>d</a></p><blockquote>q</blockquote><ol><li>1</li></ol>");
        QCOMPARE(blocks[0].spans.first().style.size, 18.0);
        QCOMPARE(blocks[0].spans.first().style.weight, 800);
        QCOMPARE(blocks[0].spaceAbove, 8.0);
        QCOMPARE(blocks[1].spans.first().style.size, 15.5);
        const QList<GuideSpan>& p = blocks[2].spans;
        QCOMPARE(p[0].style, _HtmlRender::_bodyStyle());
        QCOMPARE(p[0].style.size, 14.5);
        QCOMPARE(p[1].style.weight, 700);
        // Text between two inline elements is a span even when empty, so a, b, c and d sit at 0,
        // 1, 3 and 5.
        QVERIFY(p[3].style.italic);
        QVERIFY(p[5].style.underline);
        // Compared as the palette member it refers to, not as a colour value, so the theme in
        // force does not matter.
        QVERIFY(p[5].style.colour == &AppColorsData::gold);
        QCOMPARE(blocks[2].spaceBelow, 12.0);
        QVERIFY(blocks[3].spans.first().style.italic);
        QCOMPARE(blocks[3].spans.first().style.size, 14.0);
        QVERIFY(blocks[4].markerStyle.colour == &AppColorsData::gold);
        QCOMPARE(blocks[4].markerStyle.weight, 700);
    }

    // --- The academy -------------------------------------------------------------

    // Loading, failed or empty: the ten topics; one guide hides them all.
    void topicsOrGuides_data() {
        QTest::addColumn<int>("status"); // 0: answer the guides
        QTest::addColumn<QJsonArray>("guides");
        QTest::addColumn<int>("topics");
        QTest::addColumn<int>("cards");
        QTest::newRow("none") << 0 << QJsonArray{} << 10 << 0;
        // The fake does hold a guide here, so a card would appear if the failed answer were used
        // anyway.
        QTest::newRow("failed") << 500 << QJsonArray{QJsonObject{{"slug", "a"}}} << 10 << 0;
        QTest::newRow("one guide, other elements skipped")
            << 0 << QJsonArray{1, "x", QJsonObject{{"slug", "a"}, {"title", "Guide"}}} << 0 << 1;
    }
    void topicsOrGuides() {
        QFETCH(int, status);
        QFETCH(QJsonArray, guides);
        QFETCH(int, topics);
        QFETCH(int, cards);
        academie->guides() = guides;
        // Armed before the page opens, since opening it starts the read.
        if (status)
            f.backend().failNext(status, "/blog/posts/list");
        auto* screen = openRoute<AcademieScreen>(route::academie);
        QVERIFY(screen);
        QTRY_COMPARE(f.backend().count("/blog/posts/list"), 1);
        QCOMPARE(f.backend().lastRequest().rawQuery, "limit=50&site=event&type=guide");
        // In the one-guide row the topics drop from ten to zero when the answer arrives, so this
        // is the line that waits and the cards can be read right after it.
        QTRY_COMPARE(screen->topics().size(), topics);
        QCOMPARE(screen->guides().size(), cards);
    }

    void topics() {
        const QList<_Sujet> sujets = _sujets();
        QCOMPARE(sujets.size(), 10);
        QList<int> steps;
        for (const _Sujet& s : sujets)
            steps << s.steps.size();
        // Pins the number of steps per topic in order; the second topic's 4 is what the tile
        // opened below must show as "1" to "4".
        QCOMPARE(steps, (QList<int>{3, 4, 4, 4, 4, 3, 5, 3, 3, 3}));
        QCOMPARE(sujets[6].title, "Commande à table (QR)");

        auto* screen = openRoute<AcademieScreen>(route::academie);
        QTRY_COMPARE(screen->topics().size(), 10);
        _SujetTile* first = screen->topics().first();
        _SujetTile* second = screen->topics()[1];
        QVERIFY(!first->isOpen());
        QTest::mouseClick(first->findChild<QPushButton*>("entete"), Qt::LeftButton);
        QTest::mouseClick(second->findChild<QPushButton*>("entete"), Qt::LeftButton);
        // Tiles open independently: opening the second must leave the first open.
        QVERIFY(first->isOpen() && second->isOpen());
        QStringList numbers;
        for (QLabel* n : second->findChildren<QLabel*>("numero"))
            numbers << n->text();
        QCOMPARE(numbers, (QStringList{"1", "2", "3", "4"}));
        grabBoth(screen, "sujets");
    }

    // A card opens its guide; the page shows the title given and the blocks;
    // read once, the guide still opens offline from its stored copy.
    void guidePage() {
        // The space in the slug tests the path encoding, and the tags in the title test that it is
        // shown as written.
        academie->guides() = QJsonArray{
            QJsonObject{{"slug", "pre miers"}, {"title", "<b>Bien</b> démarrer"}, {"readingMinutes", 4.7}}};
        academie->html().insert("pre miers",
                                "<h2>Trois étapes</h2><p>Un <strong>espace</strong> &amp; "
                                "<a href=\"https://x\">un lien</a></p><blockquote>Astuce</blockquote>"
                                "<ul><li>un</li><li>deux</li></ul><script>x</script><img src=/etc/x.png>");
        auto* screen = openRoute<AcademieScreen>(route::academie);
        QTRY_COMPARE(screen->guides().size(), 1);
        grabBoth(screen, "guides");
        QTest::mouseClick(screen->guides().first(), Qt::LeftButton);
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), "GuideDetailScreen");
        auto* page = static_cast<GuideDetailScreen*>(f.nav()->currentPage());
        QCOMPARE(page->findChild<AppBar*>()->title(), "<b>Bien</b> démarrer");
        // A QLabel left on its default format would detect the tags and draw "Bien" in bold.
        QCOMPARE(page->findChild<QLabel*>("titre")->textFormat(), Qt::PlainText);
        QTRY_COMPARE(page->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(f.backend().lastRequest().rawPath, "/api/v1/blog/posts/guide/pre%20miers");
        QCOMPARE(f.backend().lastRequest().rawQuery, "site=event");
        QStringList shown;
        for (GuideBlockView* block : page->blocks())
            shown << block->block().text();
        // The paragraph's spans join into one text with its entity decoded, each list item is its
        // own block, and script and img leave nothing, hence five.
        QCOMPARE(shown, (QStringList{"Trois étapes", "Un espace & un lien", "Astuce", "un", "deux"}));
        QVERIFY(page->blocks().first()->height() > 0);
        grabBoth(page, "guide");

        // Offline: the stored copy answers.
        const QPointer<GuideDetailScreen> closed(page);
        f.nav()->pop();
        QTRY_VERIFY(!closed); // the page is gone, and what it held with it
        // Runs the events still posted after the page's destruction, so the reopening below does
        // not find its state half released.
        testenv::runPosted();
        // Only the next request is dropped. The slug is the same and the title differs, so the
        // copy is found without regard to the title.
        f.backend().dropNext("/blog/posts/guide", 1);
        routes::open(route::guideDetail, {{"slug", "pre miers"}, {"title", "Hors ligne"}});
        auto* offline = static_cast<GuideDetailScreen*>(f.nav()->currentPage());
        QTRY_COMPARE(offline->states()->state(), AsyncStateView::State::Content);
        QCOMPARE(offline->blocks().size(), 5);
    }

    // This slug was not opened before, so there is no stored copy to fall back on, and the lost
    // request ends in the empty state with its message.
    void guideWithoutCopyOffline() {
        f.backend().dropNext("/blog/posts/guide", 1);
        auto* page =
            openRoute<GuideDetailScreen>(route::guideDetail, {{"slug", "jamais"}, {"title", "Jamais lu"}});
        QVERIFY(page);
        QTRY_COMPARE(page->states()->state(), AsyncStateView::State::Empty);
        QCOMPARE(page->findChild<QLabel*>("horsLigne")->text(),
                 "Guide indisponible hors-ligne.\nReconnectez-vous pour le charger.");
        grabBoth(page, "guide_horsligne");
    }

    void guideSummaryReading_data() {
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<int>("count"); // -1: the list fails
        QTest::newRow("not an object") << QJsonValue(QJsonArray{}) << 0;
        QTest::newRow("items absent") << QJsonValue(QJsonObject{}) << 0;
        QTest::newRow("items null") << QJsonValue(QJsonObject{{"items", QJsonValue::Null}}) << 0;
        QTest::newRow("items not a list") << QJsonValue(QJsonObject{{"items", "x"}}) << -1;
        // One wrongly typed field fails the whole list, whereas a null in the same field, in the
        // next row, still gives a summary.
        QTest::newRow("minutes as text")
            << QJsonValue(QJsonObject{{"items", QJsonArray{QJsonObject{{"readingMinutes", "4"}}}}}) << -1;
        QTest::newRow("minutes null")
            << QJsonValue(
                   QJsonObject{{"items", QJsonArray{QJsonObject{{"readingMinutes", QJsonValue::Null}}}}})
            << 1;
    }
    void guideSummaryReading() {
        QFETCH(QJsonValue, answer);
        QFETCH(int, count);
        try {
            // A row expecting -1 fails here if nothing is thrown, since a size is never negative.
            QCOMPARE(academie::guidesOf(answer).size(), count);
        } catch (const std::exception&) {
            QCOMPARE(count, -1);
        }
        // A numeric slug becomes text, a missing title an empty string, a null category no value,
        // and 6.9 minutes are cut to 6, not rounded to 7.
        const GuideSummary g =
            GuideSummary::fromJson({{"slug", 12}, {"readingMinutes", 6.9}, {"category", QJsonValue::Null}});
        QCOMPARE(g.slug, "12");
        QCOMPARE(g.title, "");
        QCOMPARE(g.readingMinutes, std::optional<int>(6));
        QVERIFY(!g.category);
    }
};

// The screens are widgets, so this main has to create a full QApplication.
QTEST_MAIN(TstAcademie)
#include "tst_academie.moc"
