/*
 * Checks how an invitation becomes a WhatsApp link: the phone number is normalised, the message
 * text is built, the link is opened, and the clipboard receives either the code or the whole
 * message. The platform is an in-memory one that records opened links and copied text, and it is
 * installed anew before each case, so no link or text carries over. The last case checks how a
 * team member record is turned into the two records used for display and for inviting.
 */
#include "core/format/bidi_text.h"
#include "features/employees/team_invite.h"
#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "support/test_env.h"

#include <QTest>
#include <QUrlQuery>

// The cases call the free functions of team_invite directly, with no window; the clipboard and the
// opened links in `env` are where their effects are read.
class TstTeamInvite : public QObject {
    Q_OBJECT

    testenv::Platform env;

    // A null string leaves the telephone unset, while an empty one is stored as a present but
    // empty value. The "&" in the name is there to test the encoding of the link.
    static Invitation invitation(const QString& telephone) {
        Invitation inv;
        inv.code = QStringLiteral("TAV-AB12");
        inv.nom = QStringLiteral("Awa & Co");
        inv.role = EmployeeRole::receptionniste;
        if (!telephone.isNull())
            inv.telephone = telephone;
        return inv;
    }

private slots:
    void init() { env = testenv::installMemoryPlatform(); }

    // What the rows fix: characters other than digits are dropped, a leading "00" is removed, and
    // then 225 is put before the results of four, nine and ten digits, while those of eleven or
    // more stay as they are. So "0033 6 12 34 56 78" becomes 33612345678 and gets no prefix,
    // whereas "0102030405" becomes 2250102030405.
    void waNumber_data() {
        QTest::addColumn<QString>("telephone"); // null: none
        QTest::addColumn<QString>("number");    // empty: none
        QTest::newRow("as the hint shows") << "07 07 00 00 00"
                                           << "2250707000000";
        QTest::newRow("with +225") << "+225 07 07 00 00 00"
                                   << "2250707000000";
        QTest::newRow("00 and a long foreign number") << "0033 6 12 34 56 78"
                                                      << "33612345678";
        QTest::newRow("00 then 225") << "00225 0707000000"
                                     << "2250707000000";
        QTest::newRow("nine digits") << "707000000"
                                     << "225707000000";
        QTest::newRow("ten digits") << "0102030405"
                                    << "2250102030405";
        // Text without a single digit gives no number at all, the same result as no telephone.
        QTest::newRow("spaces and dashes only") << " - - "
                                                << "";
        QTest::newRow("none") << QString() << "";
        // Only the two leading zeros go: "000707" becomes "0707" and then 2250707. Removing each
        // leading zero would give 225707.
        QTest::newRow("00 removed once") << "000707"
                                         << "2250707";
    }
    void waNumber() {
        QFETCH(QString, telephone);
        QFETCH(QString, number);
        const auto phone = telephone.isNull() ? std::nullopt : std::optional<QString>(telephone);
        // value_or() turns "no number" into an empty string, so the rows can express both outcomes
        // in one column.
        QCOMPARE(team_invite::_waNumber(phone).value_or(QString()), number);
    }

    // The whole text is compared, blank lines included. The name is wrapped by isolated(), so a
    // name written right to left cannot reorder the sentence; the asterisks and underscores are
    // WhatsApp's marks for bold and italic.
    void messageLines() {
        QCOMPARE(
            team_invite::message(invitation("07")),
            QStringLiteral("Bonjour ") + isolated(QStringLiteral("Awa & Co")) +
                QStringLiteral(",\n\nVous êtes invité(e) comme *Réceptionniste* sur *Tavik Event*.\n\n"
                               "📱 Téléchargez l'app, ouvrez « Rejoindre une équipe » et entrez le code :\n"
                               "*TAV-AB12*\n\n_Tavik Event_"));
    }

    // When the link opens, the clipboard holds the bare code, not the message, which already
    // travels in the link.
    void opensWhatsAppWithTheCodeCopied() {
        QCOMPARE(team_invite::_envoyerWhatsApp(invitation("07 07 00 00 00")), team_invite::Sent::whatsApp);
        QCOMPARE(env.clipboard->text(), QStringLiteral("TAV-AB12"));
        QCOMPARE(env.urls->opened.size(), 1);
        const QUrl link = env.urls->opened[0];
        QCOMPARE(link.host(), QStringLiteral("wa.me"));
        QCOMPARE(link.path(), QStringLiteral("/2250707000000"));
        // "&" and "+" travel encoded: the text arrives whole.
        QVERIFY(link.toEncoded().contains("Awa%20%26%20Co"));
        // Decoding the query must give back exactly what message() returns. An unencoded "&" would
        // end the parameter in the middle of the name.
        QCOMPARE(QUrlQuery(link).queryItemValue("text", QUrl::FullyDecoded),
                 team_invite::message(invitation("07")));
    }

    // A number without digits is not a failure: the link is still opened, with an empty path, so
    // the recipient can be picked in WhatsApp.
    void withoutNumberTheLinkHasNone() {
        QCOMPARE(team_invite::_envoyerWhatsApp(invitation(" - ")), team_invite::Sent::whatsApp);
        // value(0) gives an empty URL if nothing was opened, so the comparison fails cleanly where
        // an index would go out of range.
        QCOMPARE(env.urls->opened.value(0).path(), QStringLiteral("/"));
    }

    // The fallback puts the whole message on the clipboard instead of the code. The code is part
    // of the message, so nothing is lost.
    void withoutWhatsAppTheMessageGoesToTheClipboard() {
        env.urls->unavailable = true;
        QCOMPARE(team_invite::_envoyerWhatsApp(invitation("07")), team_invite::Sent::clipboard);
        QCOMPARE(env.clipboard->text(), team_invite::message(invitation("07")));
    }

    // Fields the member record does not have must come out empty and not invented: the e-mail is
    // empty and the space is unset.
    void displayRecords() {
        EquipeMembre membre;
        membre.id = QStringLiteral("9");
        membre.nom = QStringLiteral("Koffi");
        membre.code = QStringLiteral("TAV-KO11");
        membre.role = EmployeeRole::gerant;
        membre.telephone = QStringLiteral("0707");
        membre.actif = false;
        const Employee e = team_invite::_toEmployee(membre);
        QCOMPARE(e.id, membre.id);
        QCOMPARE(e.email, QString());
        QVERIFY(!e.actif);
        QCOMPARE(e.invitationCode, std::optional<QString>("TAV-KO11"));
        QVERIFY(!e.espaceId);
        const Invitation inv = team_invite::_toInvitation(membre);
        QCOMPARE(inv.telephone, membre.telephone);
        QCOMPARE(inv.role, EmployeeRole::gerant);
        // The invitation is valid for thirty days from its creation, 2,592,000 seconds. Taking the
        // difference of the two fields keeps the check free of the clock.
        QCOMPARE(inv.createdAt.secsTo(inv.expiresAt), 30 * 24 * 3600);
        QVERIFY(!inv.used);
    }
};

QTEST_MAIN(TstTeamInvite)
#include "tst_team_invite.moc"
