/*
 * Checks that length-limited text fields cut a paste between whole characters, where a character
 * may span several UTF-16 units. The first test fills each field of a shared table to just under
 * its limit, pastes at the end, then compares the field's text and its counter with what should
 * remain. The second test follows a dispute reply through to the request the fake backend
 * receives, looking for halves both in the field and in the body sent. The fixture and the fake
 * disputes are rebuilt around each data row.
 */
#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "features/evenement/disputes/dispute_detail_screen.h"
#include "features/evenement/event_fixture.h"
#include "support/fake_disputes.h"
#include "support/test_wait.h"
#include "ui/kit/async_state_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <functional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// Walks the UTF-16 units and steps over each high surrogate directly followed by a low one. Any
// surrogate still met is unpaired, such as a high one at the very end of the text, where the bound
// check stops the pair test from reading past it.
bool hasHalfCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// A text field held to a length, with its counter.
struct LimitedField {
    const char* screen;
    std::function<QWidget*(EventFixture&)> open;
    // Object names, used to find the two widgets under the opened screen.
    QString field;
    QString counter;
    // Counted in UTF-16 units, as QString::size() does, so one emoji such as 😀 uses two.
    qsizetype longest;
};

const QList<LimitedField>& limitedFields() {
    // Static, so the references handed out stay valid; test rows refer to an entry by its index
    // here.
    static const QList<LimitedField> all{
        {"dispute reply", [](EventFixture& f) -> QWidget* { return f.open(new DisputeDetailScreen(u"1"_s)); },
         u"reponse"_s, u"compteur"_s, 4000},
        {"listing description",
         [](EventFixture& f) -> QWidget* { return f.open(new AnnonceTavikFormScreen); }, u"description"_s,
         u"compteurDescription"_s, 2000},
    };
    return all;
}

} // namespace

// A dispute reply holds at most 4000 characters: a paste that goes past the
// limit is cut, and the cut falls between two characters, never inside one.
// Cut inside an emoji, the field keeps half of it, and the backend receives a
// replacement character the user never typed.
class TstReplyCutWholeCharacters : public QObject {
    Q_OBJECT

    EventFixture f;
    std::unique_ptr<FakeDisputes> disputes;

private slots:
    void init() {
        f.start();
        disputes = std::make_unique<FakeDisputes>(f.backend());
    }
    void cleanup() {
        // The app stops while the fake it was talking to still exists.
        f.stop();
        disputes.reset();
    }

    // Typed up to `short` units before the limit, then a paste: the field
    // keeps what fits of it in whole characters, and its counter counts them.
    void eachLimitedFieldKeepsWholeCharacters_data() {
        QTest::addColumn<int>("field");
        // Units left free before the limit. With 1 free, 😀 needs 2 and is dropped whole; with 2
        // free it fits and only the words after it are lost.
        QTest::addColumn<int>("shortOf");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // A flag is two surrogate pairs, so with 2 units free its first half would fit without
        // splitting any pair, yet nothing may be kept. The skin tone and the combining accent set
        // the same trap: checking surrogates alone would not pass these rows.
        const QList<std::tuple<const char*, int, QString, QString>> cases{
            {"emoji", 1, u"😀"_s, QString()},
            {"emoji, then words", 1, u"😀 merci"_s, QString()},
            {"emoji fits, words do not", 2, u"😀 merci"_s, u"😀"_s},
            {"flag", 1, u"🇨🇮"_s, QString()},
            {"flag, its two letters apart", 2, u"🇨🇮"_s, QString()},
            {"emoji and its skin tone", 2, u"👍🏽"_s, QString()},
            {"letter and its accent", 1, u"e\u0301"_s, QString()},
        };
        for (int i = 0; i < limitedFields().size(); ++i)
            for (const auto& [label, shortOf, pasted, kept] : cases)
                QTest::addRow("%s, %s", limitedFields()[i].screen, label) << i << shortOf << pasted << kept;
    }
    void eachLimitedFieldKeepsWholeCharacters() {
        QFETCH(int, field);
        QFETCH(int, shortOf);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        const LimitedField& limited = limitedFields()[field];
        QWidget* screen = limited.open(f);
        auto* edit = screen->findChild<QPlainTextEdit*>(limited.field);
        auto* counter = screen->findChild<QLabel*>(limited.counter);
        QVERIFY(edit && counter);
        const QString typed(limited.longest - shortOf, u'a');
        edit->setPlainText(typed);
        // setPlainText leaves the cursor at the start, so without this the paste would land before
        // the typed text.
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(pasted);
        QCOMPARE(edit->toPlainText(), typed + kept);
        // For the dispute reply, 3998 typed plus a kept 😀 reads 4000/4000, while 3999 typed and a
        // dropped one reads 3999/4000.
        QCOMPARE(counter->text(),
                 QString::number(typed.size() + kept.size()) + u'/' + QString::number(limited.longest));
    }

    void anEmojiAtTheLimitIsKeptWholeOrLeftOut_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("emoji") << u"😀"_s;
        QTest::newRow("emoji, then words") << u"😀 merci"_s;
        QTest::newRow("flag") << u"🇨🇮"_s;
    }
    void anEmojiAtTheLimitIsKeptWholeOrLeftOut() {
        QFETCH(QString, pasted);
        // The id matches the one the screen is opened with and the one in the request path checked
        // below.
        disputes->add(QJsonObject{{"id", "1"},
                                  {"number", "LIT-1"},
                                  {"status", "awaiting_host"},
                                  {"statusLabel", "En attente"},
                                  {"title", "Salle sale à l'arrivée"},
                                  {"replyExpected", true},
                                  {"open", true}});
        auto* screen = f.open(new DisputeDetailScreen(u"1"_s));
        QTRY_VERIFY(screen->states()->state() != AsyncStateView::State::Loading);
        auto* reply = screen->findChild<QPlainTextEdit*>(u"reponse"_s);
        QVERIFY(reply);
        // 3999 characters typed, then a paste at the end.
        reply->setPlainText(QString(3999, u'a'));
        reply->moveCursor(QTextCursor::End);
        reply->insertPlainText(pasted);
        // Read before sending, so the comparison rests on what the field held at the click.
        const QString held = reply->toPlainText();
        QVERIFY(EventFixture::click(screen, u"envoyer"_s));
        QTRY_COMPARE(f.backend().requestsTo(u"/host/disputes/1/messages"_s, "POST").size(), 1);
        const QString sent = f.backend()
                                 .requestsTo(u"/host/disputes/1/messages"_s, "POST")
                                 .first()
                                 .jsonObject()
                                 .value(u"body"_s)
                                 .toString();
        // Half a pair cannot be encoded in UTF-8 and usually turns into U+FFFD on the way, hence
        // the search for both forms.
        QVERIFY2(!sent.contains(QChar(0xFFFD)) && !hasHalfCharacter(sent),
                 qPrintable(u"the backend received a character the user never typed: …"_s + sent.right(8)));
        QVERIFY2(!hasHalfCharacter(held), "the field holds half of a character");
        // The body is expected without the outer whitespace, so the field's text is trimmed before
        // comparing.
        QCOMPARE(sent, held.trimmed());
    }
};

QTEST_MAIN(TstReplyCutWholeCharacters)
#include "tst_reply_cut_whole_characters.moc"
