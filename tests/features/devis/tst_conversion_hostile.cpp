#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "devis_fixture.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/reservations/reservation_record.h"
#include "platform/file_name.h"
#include "support/pdf_probe.h"
#include "support/screen_grab.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/inputs.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/action_tile.h"

#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Faults found by driving a quote's conversion, the deposit it asks for and
// the quote form's numbers the hostile way. Each check that still fails is
// marked as expected to fail, with what goes wrong.

namespace {

Devis sample(DevisStatut statut = DevisStatut::signe) {
    return DevisFixture::wedding(statut);
}

} // namespace

class TstConversionHostile : public QObject {
    Q_OBJECT

    DevisFixture f;
    bool closed = false;

    DevisDetailScreen* openQuote(const QString& id = sample().id) {
        auto* screen = new DevisDetailScreen(id);
        f.nav()->push(new QWidget);
        f.nav()->push(screen);
        return screen;
    }
    DevisFormScreen* openForm(std::optional<Devis> devis = std::nullopt) {
        auto* form = new DevisFormScreen(devis);
        closed = false;
        [](Navigator* nav, DevisFormScreen* page, bool* done) -> QCoro::Task<> {
            nav->push(new QWidget);
            co_await nav->pushForResult(page);
            *done = true;
        }(f.nav(), form, &closed);
        return form;
    }
    // A new quote's form, open, with what it requires and one line at `prix`.
    DevisFormScreen* filledForm(const QString& prix) {
        DevisFormScreen* form = openForm();
        if (!testenv::waitFor([form] { return form->isVisible(); }))
            return nullptr;
        f.type(form, "clientNom", "Awa Koné");
        f.type(form, "clientTel", "0707070707");
        f.type(form, "nomEvenement", "Mariage Koné");
        _LigneEntry* line = form->entries()[0];
        f.type(line, "designation", "Salle");
        f.type(line, "quantite", "1");
        f.type(line, "prixUnitaire", prix);
        return form;
    }
    static Devis stored(const QString& id = sample().id) {
        for (const Devis& d : DevisFixture::storedDevis())
            if (d.id == id)
                return d;
        return {};
    }
    // The text of the detail's document behind `tileName`, spaces dropped;
    // its first page saved as <grab>.png when asked (TAVIK_GRAB_DIR).
    QString printed(ReservationDetailScreen* detail, const char* tileName, const QString& grab = {}) {
        f.tap(detail->findChild<ActionTile*>(tileName));
        if (!testenv::waitFor(
                [&] { return f.sheet() && f.sheet()->document()->state() == DocumentExport::State::Ready; }))
            return QString();
        const PdfProbe pdf(f.sheet()->document()->bytes());
        const QString text = DevisFixture::flat(pdf.text());
        if (!grab.isEmpty() && !testenv::grabDir().isEmpty())
            pdf.render(1, 100).save(QDir(testenv::grabDir()).filePath(grab + u".png"_s));
        f.nav()->pop();
        testenv::waitFor([&] { return !f.sheet(); });
        return text;
    }

private slots:
    void init() {
        f.start();
        app_clock::setClock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 5), QTime(9, 0))));
    }
    void cleanup() {
        f.stop();
        app_clock::setClock(nullptr);
    }

    // Notes typed by hand with the words of the conversion's note: the
    // contract states no asked deposit.
    void handTypedNotesPrintNoAskedDeposit_data() {
        QTest::addColumn<QString>("notes");
        QTest::newRow("the note's own words") << u"Acompte demandé : 999 999 999 FCFA"_s;
        QTest::newRow("among other words")
            << u"Client pressé. Acompte demandé : 5 000 000 FCFA au téléphone, refusé"_s;
        QTest::newRow("on a later line of a quote's notes")
            << u"Créé depuis le devis DEV-1\nAcompte demandé : 999 999 999 FCFA"_s;
        QTest::newRow("after the quote's line")
            << u"Créé depuis le devis DEV-1 · rappel\nAcompte demandé : 999 999 999 FCFA"_s;
    }
    void handTypedNotesPrintNoAskedDeposit() {
        QFETCH(QString, notes);
        QJsonObject record = DetailFixture::full();
        record.insert("notes", notes);
        f.backend().setCollection("/event/reservations", QJsonArray{record});
        ReservationDetailScreen* detail = f.openDetail();
        LOADED(detail);
        const QString contract = printed(detail, "contrat");
        QVERIFY(contract.contains(DevisFixture::flat(u"Montant total "_s + fcfa(500000))));
        QVERIFY2(!contract.contains(u"Acomptedemandé"_s),
                 qPrintable(contract.mid(contract.indexOf(u"Acomptedemandé"_s), 40)));
    }

    // The asked deposit written into the notes is read back for every amount,
    // past 10^15 too: the money format writes every amount in its digits.
    void theAskedDepositReadsBack_data() {
        QTest::addColumn<double>("amount");
        for (double a : {1.0, 999.0, 1000.0, 97500.0, 999999999999.0, 1e15, 3e17})
            QTest::addRow("%.0f", a) << a;
    }
    void theAskedDepositReadsBack() {
        QFETCH(double, amount);
        const QJsonObject record{
            {"notes", u"Créé depuis le devis DEV-1 · "_s + reservation_record::acompteDemandeNote(amount)}};
        QCOMPARE(reservation_record::acompteDemande(record), std::optional<double>(amount));
    }

    // The quote form's "Acompte (%)" field: 0 to 100, with up to two
    // decimals; anything else is refused under the field and nothing is
    // stored, whatever characters it holds (letters, a sign, another mark).
    void depositPercentageIsBounded_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("saved"); // -1: refused, nothing stored
        QTest::addColumn<QString>("refusal");
        const QString tooHigh = u"Pourcentage trop grand : au plus 100"_s;
        const QString unreadable = u"Pourcentage illisible : un nombre comme 30 ou 12,5"_s;
        QTest::newRow("0") << u"0"_s << 0.0 << QString();
        QTest::newRow("100") << u"100"_s << 100.0 << QString();
        QTest::newRow("12,5") << u"12,5"_s << 12.5 << QString();
        QTest::newRow("7.25") << u"7.25"_s << 7.25 << QString();
        QTest::newRow("100,5") << u"100,5"_s << -1.0 << tooHigh;
        QTest::newRow("150") << u"150"_s << -1.0 << tooHigh;
        QTest::newRow("17 digits") << u"99999999999999999"_s << -1.0 << tooHigh;
        QTest::newRow("12,555") << u"12,555"_s << -1.0 << u"Pourcentage : deux décimales au plus"_s;
        QTest::newRow("1,2,3") << u"1,2,3"_s << -1.0 << unreadable;
        QTest::newRow("trailing comma") << u"12,"_s << -1.0 << unreadable;
        QTest::newRow("trailing point") << u"12."_s << -1.0 << unreadable;
        QTest::newRow("leading plus") << u"+10"_s << -1.0 << unreadable;
        QTest::newRow("arabic decimal") << u"12\u066B5"_s << -1.0 << unreadable;
        QTest::newRow("-10") << u"-10"_s << -1.0 << u"Une valeur négative n'est pas possible"_s;
        QTest::newRow("1e3") << u"1e3"_s << -1.0 << unreadable;
        QTest::newRow("inf") << u"inf"_s << -1.0 << unreadable;
        QTest::newRow("letters") << u"trente"_s << -1.0 << unreadable;
    }
    void depositPercentageIsBounded() {
        QFETCH(QString, typed);
        QFETCH(double, saved);
        QFETCH(QString, refusal);
        DevisFormScreen* form = filledForm(u"100000"_s);
        QVERIFY(form);
        f.type(form, "acomptePct", typed);
        auto* error = form->findChild<QLabel*>("acomptePctErreur");
        QVERIFY(error);
        QCOMPARE(form->findChild<QLineEdit*>("acomptePct")->text(), typed);
        f.click(form, "enregistrer");
        if (saved >= 0) {
            QTRY_VERIFY(closed);
            QCOMPARE(f.storedDevis().value(0).acomptePct, saved);
            return;
        }
        QCOMPARE(error->text(), refusal);
        QVERIFY(!error->isHidden());
        if (typed == u"150"_s) {
            for (bool dark : {true, false}) {
                AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
                testenv::saveGrab(error->parentWidget()->parentWidget(),
                                  dark ? u"devis_form_acompte_dark.png"_s
                                       : u"devis_form_acompte_light.png"_s);
            }
        }
        QVERIFY(!closed);
        QVERIFY(f.storedDevis().isEmpty());
    }

    // The answer to the conversion is lost, then the quote is edited (the
    // guests' number) before "Convertir" is tapped again: the same key goes
    // with the new body, and the backend answers with the reservation it made
    // first, to which the quote is linked. One reservation.
    void aQuoteEditedAfterALostAnswerMakesOneReservation() {
        f.storeDevis({sample()});
        const qsizetype before = f.backend().collection("/event/reservations").size();
        DevisDetailScreen* screen = openQuote();
        QTRY_VERIFY(screen->devis());
        // The conversion's answer is lost, and the read back after it fails.
        f.backend().inject({.kind = FakeBackend::Fault::Kind::LoseAnswer,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        f.backend().failReadAfterWrite("/event/reservations", "/event/reservations");
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(testenv::shownSnack(), "Enregistrement incertain : vérifiez avant de recommencer");
        QTRY_VERIFY(!screen->isBusy());
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 1);

        Devis edited = sample();
        edited.nbInvites = 200;
        f.storeDevis({edited});
        providers().invalidate(devisProvider);
        QTRY_COMPARE(screen->devis()->nbInvites, 200);
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 1);
        const QList<FakeRequest> posts = f.backend().requestsTo("/event/reservations", "POST");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
        QCOMPARE(f.backend().collection("/event/reservations").last()["nbInvites"].toInt(), 180);
    }

    // Amount and quantity texts a user may type or paste: what the rule reads
    // is what the text shows.
    void amountReadings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value"); // -1: refused
        QTest::newRow("app's own format") << fcfa(1000000) << qint64(1000000);
        QTest::newRow("app's own, huge") << fcfa(999999999999) << qint64(999999999999);
        QTest::newRow("F CFA") << u"25 000 F CFA"_s << qint64(-1);
        QTest::newRow("Arabic-Indic digits") << u"١٢٣"_s << qint64(-1);
        QTest::newRow("full-width digits") << u"１２３"_s << qint64(-1);
        QTest::newRow("1e3") << u"1e3"_s << qint64(-1);
        QTest::newRow("+5") << u"+5"_s << qint64(-1);
        QTest::newRow("past int64") << u"99999999999999999999999"_s << qint64(-1);
        QTest::newRow("0,00") << u"0,00"_s << qint64(0);
        // Two amounts pasted from a table row, or a mistyped group.
        QTest::newRow("two amounts pasted") << u"1 500 2 000"_s << qint64(-1);
        QTest::newRow("group of four") << u"1 0000"_s << qint64(-1);
        QTest::newRow("group of two") << u"12 34"_s << qint64(-1);
        QTest::newRow("first group of four") << u"1000 000"_s << qint64(-1);
        QTest::newRow("no-break spaces") << u"1\u00A0500\u00A0000"_s << qint64(1500000);
        QTest::newRow("narrow no-break spaces") << u"12\u202F345"_s << qint64(12345);
    }
    void amountReadings() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        const AmountReading reading = readAmount(text);
        QCOMPARE(reading.value.value_or(-1), value);
        if (QByteArray(QTest::currentDataTag()).contains("group"))
            QCOMPARE(reading.refusal, u"Montant illisible : des chiffres, groupés par des espaces"_s);
    }
    // Typed key by key, a text on its way to a grouped amount is not refused
    // yet; one that no more digits can mend is.
    void amountTypedKeyByKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1 5") << u"1 5"_s << false;
        QTest::newRow("1 50") << u"1 50"_s << false;
        QTest::newRow("1 500 2") << u"1 500 2"_s << false;
        QTest::newRow("1\u00A05") << u"1\u00A05"_s << false;
        QTest::newRow("1 5000") << u"1 5000"_s << true;
        QTest::newRow("1000 5") << u"1000 5"_s << true;
    }
    void amountTypedKeyByKey() {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QLineEdit edit;
        const AmountValidator* validator = acceptAmount(&edit);
        QCOMPARE(!validator->typingRefusalOf(text).isEmpty(), refused);
    }
    // Types whose names reduce to the same ASCII, or to none (Arabic, signs):
    // each ticket still enters as its own type, once.
    void ticketsOfLookAlikeTypesEnterAsTheirOwn() {
        const QString reservation = u"65f0c2a1-9d"_s;
        const QStringList names{u"Entrée VIP"_s, u"ENTREE VIP"_s, u"تذكرة"_s, u"★★★"_s, u"…"_s};
        QList<TicketVendu> sold;
        for (const QString& name : names) {
            const TypeTicket type = billetterie_tab::creerType(reservation, name, 5000, 10);
            app_clock::setClock(std::make_unique<ManualClock>(app_clock::now().addMSecs(1)));
            const std::optional<TicketVendu> ticket = billetterie_tab::vendre(reservation, type.id);
            QVERIFY(ticket);
            QVERIFY2(std::all_of(ticket->codeQr.begin(), ticket->codeQr.end(),
                                 [](QChar c) { return c.unicode() < 0x80; }),
                     qPrintable(ticket->codeQr));
            sold << *ticket;
            app_clock::setClock(std::make_unique<ManualClock>(app_clock::now().addMSecs(1)));
        }
        for (const TicketVendu& ticket : std::as_const(sold)) {
            const std::optional<billetterie_tab::Entree> in = billetterie_tab::entrer(ticket.codeQr);
            QVERIFY(in);
            QCOMPARE(in->ticket.typeNom, ticket.typeNom);
            QVERIFY(in->first);
            QVERIFY(!billetterie_tab::entrer(ticket.codeQr)->first);
        }
    }

    // Proposed file names: a readable name keeps no direction override (a
    // name that shows ".pdf" where it ends in something else), and a cut
    // never leaves half a flag.
    void fileNamesOfHostileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bad"); // a character the proposed name must not hold, or end with
        QTest::newRow("right-to-left override") << u"menu_\u202Efdp.exe"_s + u".pdf"_s << u"\u202E"_s;
        QTest::newRow("flags cut") << u"menu_"_s + u"🇨🇮"_s.repeated(40) + u".pdf"_s << u"half"_s;
        QTest::newRow("only hostile signs") << u"/\\:*?\"<>|"_s << u"/"_s;
    }
    void fileNamesOfHostileNames() {
        QFETCH(QString, name);
        QFETCH(QString, bad);
        const QString proposed = withinLongestFileName(readableFileName(name));
        QVERIFY(proposed.toUtf8().size() <= kLongestFileName);
        QVERIFY(!proposed.isEmpty());
        if (bad == u"half"_s) {
            const QString stem = proposed.chopped(4);
            qsizetype indicators = 0;
            for (qsizetype i = stem.size() - 2; i >= 0 && stem.mid(i, 2).toUcs4().value(0) >= 0x1F1E6 &&
                                                stem.mid(i, 2).toUcs4().value(0) <= 0x1F1FF;
                 i -= 2)
                ++indicators;
            QCOMPARE(indicators % 2, 0);
            return;
        }
        QVERIFY2(!proposed.contains(bad), qPrintable(proposed));
    }
    // Payments on a converted reservation, then taken back, or past the
    // total: the detail, the contract and the invoice follow the backend's
    // books, and the asked deposit stays as asked.
    void paymentsTakenBackOrPastTheTotal_data() {
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<int>("deleted"); // payments deleted afterwards, from the first
        QTest::newRow("deposit paid then deleted") << QList<double>{97500} << 1;
        QTest::newRow("two paid, the first deleted") << QList<double>{97500, 50000} << 1;
        QTest::newRow("paid past the total") << QList<double>{300000, 100000} << 0;
    }
    void paymentsTakenBackOrPastTheTotal() {
        QFETCH(QList<double>, payments);
        QFETCH(int, deleted);
        f.storeDevis({sample()});
        DevisDetailScreen* screen = openQuote();
        QTRY_VERIFY(screen->devis());
        f.tap(screen->findChild<ActionTile*>("convertir"));
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QString id;
        for (const QJsonValue& r : f.backend().collection("/event/reservations"))
            if (r["notes"].toString().startsWith("Créé depuis le devis DEV-20261201-482"))
                id = r["id"].toVariant().toString();
        QVERIFY(!id.isEmpty());
        QStringList paymentIds;
        for (double amount : payments) {
            const QJsonValue created = testenv::await(
                apiClient().post("/event/finance/transactions", QJsonObject{{"libelle", "Acompte"},
                                                                            {"montant", amount},
                                                                            {"type", "ENTREE"},
                                                                            {"categorie", "reservation"},
                                                                            {"reservationId", id}}));
            paymentIds << created["id"].toVariant().toString();
        }
        double paid = 0;
        for (qsizetype i = 0; i < payments.size(); ++i) {
            if (i < deleted)
                testenv::await(apiClient().del("/event/finance/transactions/" + paymentIds[i]));
            else
                paid += payments[i];
        }
        const QJsonObject record = f.backend().item("/event/reservations", id);
        QCOMPARE(record["acompteVerse"].toDouble(), paid);
        const double total = 325000;
        const double due = std::max(0.0, total - paid);
        // Paid beyond the total: the amount owed back is stated, so that
        // total, paid and left to pay add up on every screen and document.
        const double over = std::max(0.0, paid - total);
        const std::optional<QString> overRow = over > 0 ? std::optional(fcfa(over)) : std::nullopt;

        ReservationDetailScreen* detail = f.openDetail(id, record["reference"].toString());
        LOADED(detail);
        QCOMPARE(f.row(detail, "Finances.Acompte versé"), std::optional<QString>(fcfa(paid)));
        QCOMPARE(f.row(detail, "Finances.Reste à payer"), std::optional<QString>(fcfa(due)));
        QCOMPARE(f.row(detail, "Finances.Trop-perçu"), overRow);
        if (over > 0)
            testenv::grabAtScreenSizes(f.nav()->window(), u"infos-trop-percu"_s);
        const QString contract = printed(detail, "contrat", over > 0 ? u"contrat-trop-percu"_s : QString());
        for (const QString& row : {u"Acompte demandé "_s + fcfa(97500), u"Acompte versé "_s + fcfa(paid),
                                   u"Solde à régler "_s + fcfa(due)})
            QVERIFY2(contract.contains(DevisFixture::flat(row)), qPrintable(row));
        QCOMPARE(contract.contains(DevisFixture::flat(u"Trop-perçu "_s + fcfa(over))), over > 0);
        const QString invoice = printed(detail, "facture", over > 0 ? u"facture-trop-percu"_s : QString());
        QVERIFY2(invoice.contains(DevisFixture::flat(u"NET À PAYER "_s + fcfa(due))), qPrintable(invoice));
        QCOMPARE(invoice.contains(u"déjàréglé"_s), paid > 0);
        QCOMPARE(invoice.contains(DevisFixture::flat(u"Trop-perçu (à rembourser) + "_s + fcfa(over))),
                 over > 0);
        QCOMPARE(invoice.contains(u"Trop-perçu"_s), over > 0);
    }
    // The same quote open twice (the list, then a notification's link): both
    // pages convert while the first request is slow. One reservation.
    void oneQuoteConvertedFromTwoPages() {
        f.storeDevis({sample()});
        const qsizetype before = f.backend().collection("/event/reservations").size();
        DevisDetailScreen* first = openQuote();
        DevisDetailScreen* second = openQuote();
        QTRY_VERIFY(first->devis() && second->devis());
        f.backend().inject({.kind = FakeBackend::Fault::Kind::Delay,
                            .delayMs = 400,
                            .pathContains = "/event/reservations",
                            .method = "POST"});
        first->_convertir();
        second->_convertir();
        QTRY_COMPARE(stored().statut, DevisStatut::converti);
        QTRY_VERIFY(!first->isBusy() && !second->isBusy());
        QCOMPARE(f.backend().collection("/event/reservations").size(), before + 1);
    }
    // A percentage typed with decimals ("12,5") is stored as typed, shown as
    // typed beside its amount, and kept by an edit of anything else.
    void aDecimalDepositPercentageStaysAsTyped() {
        DevisFormScreen* form = filledForm(u"325000"_s);
        QVERIFY(form);
        f.type(form, "acomptePct", "12,5");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        const Devis saved = f.storedDevis().value(0);
        QCOMPARE(saved.acomptePct, 12.5);
        QCOMPARE(saved.acompteMontant(), 40625.0);

        DevisDetailScreen* screen = openQuote(saved.id);
        QTRY_VERIFY(screen->devis());
        const auto acompte = std::find_if(screen->amountRows().begin(), screen->amountRows().end(),
                                          [](const auto& row) { return row.first.startsWith(u"Acompte"_s); });
        QVERIFY(acompte != screen->amountRows().end());
        QCOMPARE(acompte->second, fcfa(40625));
        QCOMPARE(acompte->first, u"Acompte (12,5%)"_s);

        form = openForm(saved);
        QTRY_VERIFY(form->isVisible());
        f.type(form, "clientNom", "Awa K.");
        f.click(form, "enregistrer");
        QTRY_VERIFY(closed);
        QCOMPARE(f.storedDevis().value(0).acomptePct, 12.5);
    }
    // A ticket type with a long name (pasted, 2 400 letters): its tickets'
    // codes carry a short part of it and fit a QR code, and the gate admits them.
    void aLongTypeNameStillMakesAReadableCode_data() {
        QTest::addColumn<QString>("nom");
        QTest::newRow("latin") << QString(2400, u'A');
        QTest::newRow("arabic") << u"تذكرة "_s.repeated(400);
    }
    void aLongTypeNameStillMakesAReadableCode() {
        QFETCH(QString, nom);
        const QString reservation = u"r1"_s;
        const TypeTicket type = billetterie_tab::creerType(reservation, nom, 5000, 10);
        const std::optional<TicketVendu> ticket = billetterie_tab::vendre(reservation, type.id);
        QVERIFY(ticket);
        bool encoded = true;
        try {
            QrCode::encode(ticket->codeQr.toUtf8(), QrCode::Level::M);
        } catch (...) {
            encoded = false;
        }
        QVERIFY2(encoded, qPrintable(QString::number(ticket->codeQr.size())));
        const std::optional<billetterie_tab::Entree> in = billetterie_tab::entrer(ticket->codeQr);
        QVERIFY(in);
        QCOMPARE(in->ticket.typeNom, nom);
    }
};

QTEST_MAIN(TstConversionHostile)
#include "tst_conversion_hostile.moc"
