#include "features/evenement/disputes/dispute_detail_screen.h"
#include "features/evenement/event_fixture.h"
#include "support/fake_disputes.h"
#include "support/test_wait.h"
#include "ui/kit/async_state_view.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace {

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
        f.stop();
        disputes.reset();
    }

    void anEmojiAtTheLimitIsKeptWholeOrLeftOut_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("emoji") << u"😀"_s;
        QTest::newRow("emoji, then words") << u"😀 merci"_s;
        QTest::newRow("flag") << u"🇨🇮"_s;
    }
    void anEmojiAtTheLimitIsKeptWholeOrLeftOut() {
        QFETCH(QString, pasted);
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
        const QString held = reply->toPlainText();
        QVERIFY(EventFixture::click(screen, u"envoyer"_s));
        QTRY_COMPARE(f.backend().requestsTo(u"/host/disputes/1/messages"_s, "POST").size(), 1);
        const QString sent = f.backend()
                                 .requestsTo(u"/host/disputes/1/messages"_s, "POST")
                                 .first()
                                 .jsonObject()
                                 .value(u"body"_s)
                                 .toString();
        QVERIFY2(!sent.contains(QChar(0xFFFD)) && !hasHalfCharacter(sent),
                 qPrintable(u"the backend received a character the user never typed: …"_s + sent.right(8)));
        QVERIFY2(!hasHalfCharacter(held), "the field holds half of a character");
        QCOMPARE(sent, held.trimmed());
    }
};

QTEST_MAIN(TstReplyCutWholeCharacters)
#include "tst_reply_cut_whole_characters.moc"
