#include "core/clock.h"
#include "core/format/bidi_text.h"
#include "core/session/session_events.h"
#include "event_fixture.h"
#include "features/evenement/billetterie/ticket_office.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/evenement/screens/qr_gate_screen.h"
#include "platform/scanner/fake_scanner.h"
#include "support/fake_reservations.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "ui/kit/palette_style.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Counts = QrGateScreen::Counts;

namespace {

const QDateTime kTen(QDate(2026, 6, 14), QTime(10, 0));
// A name pasted from a chat: Arabic, stray direction marks, 300 letters.
const QString kArabicName =
    QStringLiteral("\u202E\u0639\u0627\u0626\u0634\u0629 \u2067\u0645\u062D\u0645\u062F\u2069 ") +
    QStringLiteral("\u0632\u064A\u0646\u0628 ").repeated(58) + QStringLiteral("\u2069");

// A refusal's reason in Arabic, long enough to be cut on the card.
const QString kArabicReason =
    QStringLiteral("\u0627\u0644\u062A\u0630\u0643\u0631\u0629 \u0645\u0644\u063A\u0627\u0629 "
                   "\u0648\u0644\u0627 \u064A\u0645\u0643\u0646 \u0627\u0644\u062F\u062E\u0648\u0644 ")
        .repeated(20);

// What the gate says of a scan whose outcome is unknown, and of the backend's
// "Déjà entré" to the rescan after it.
const QString kEntryUncertain =
    u"Entrée peut-être enregistrée (réponse perdue) : scannez de nouveau avant de laisser entrer"_s;
const QString kEnteredMaybeByTheLostScan =
    u"Déjà entré — peut-être au scan précédent de cet appareil (réponse perdue) : vérifiez avant de laisser entrer"_s;

// What the gate says of a ticket code no ticket office of the device sold.
_ScanResult unknownTicket() {
    return {false, u"Ticket inconnu"_s, std::nullopt,
            u"Ticket inconnu sur cet appareil : il a pu être vendu sur un autre appareil"_s, false};
}

} // namespace

class TstQrGateScreen : public QObject {
    Q_OBJECT

    EventFixture f;
    ManualClock* clock = nullptr;
    QList<QJsonObject> scannerBodies;

    QrGateScreen* openScanning() {
        auto* gate = f.open(new QrGateScreen);
        if (!EventFixture::click(gate, u"demarrer"_s))
            return nullptr;
        return gate;
    }
    // The result card at rest: its slide over, and what the last change posted (a
    // restyle, a layout, a placing) handled. True when no card was made yet.
    bool cardAtRest() {
        testenv::runPosted();
        auto* card = f.nav()->findChild<QWidget*>(u"resultat"_s);
        auto* slide = card ? card->findChild<QPropertyAnimation*>() : nullptr;
        const bool stopped =
            !slide || testenv::waitFor([slide] { return slide->state() == QAbstractAnimation::Stopped; });
        testenv::runPosted();
        return stopped;
    }
    // The window at both sizes in both themes, the card slid in (TAVIK_GRAB_DIR, else nothing).
    void grabSizes(const QString& name) {
        const QString dir = testenv::grabDir();
        if (dir.isEmpty())
            return;
        const QSize before = f.nav()->window()->size();
        for (const QSize size : {QSize(860, 600), QSize(860, 900), QSize(1024, 600), QSize(1366, 768)})
            for (const bool dark : {true, false}) {
                f.nav()->window()->resize(size);
                AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
                QVERIFY(cardAtRest());
                f.nav()->window()->grab().save(QStringLiteral("%1/gate_%2_%3x%4_%5.png")
                                                   .arg(dir, name)
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(dark ? "dark" : "light"));
            }
        AppTheme::apply(AppTheme::light());
        f.nav()->window()->resize(before);
    }
    // Keys as the platform hands them on, each with its time: `keys` typed 1 ms
    // apart, `pause` ms after the last key ("\n" is Return, "⌤" the keypad's
    // Enter, "␊" a line feed).
    quint64 keyTime = 5'000'000;
    void typeKeys(const QString& keys, quint64 pause = 0) {
        keyTime += pause;
        for (const QChar c : keys) {
            const int key = c == u'\n' ? Qt::Key_Return : c == u'⌤' ? Qt::Key_Enter : Qt::Key_unknown;
            const QString text = c == u'\n' || c == u'⌤' ? u"\r"_s : c == u'␊' ? u"\n"_s : QString(c);
            QKeyEvent event(QEvent::KeyPress, key, c == u'⌤' ? Qt::KeypadModifier : Qt::NoModifier, text);
            event.setTimestamp(++keyTime);
            QWidget* to = QApplication::focusWidget();
            QApplication::sendEvent(to ? to : f.nav()->window(), &event);
        }
    }
    // The agent's dialog opened from the gate's chip: its name field, once focused.
    QLineEdit* openAgentDialog(QrGateScreen* gate) {
        if (!EventFixture::click(gate, u"agentChip"_s))
            return nullptr;
        auto* dialog = f.overlay<SheetScaffold>();
        if (!dialog || dialog->objectName() != u"dialogueAgent"_s)
            return nullptr;
        auto* field = dialog->findChild<QLineEdit*>(u"nomAgent"_s);
        return testenv::waitFor([field] { return field->hasFocus(); }) ? field : nullptr;
    }
    static FakeScanner* scanner(QrGateScreen* gate) { return static_cast<FakeScanner*>(gate->scanner()); }
    // Detects `code` and waits for its result.
    static bool scan(QrGateScreen* gate, const QString& code) {
        scanner(gate)->detect({code});
        return testenv::waitFor([gate] { return !gate->isBusy(); }) && gate->result().has_value();
    }

private slots:
    void init() {
        f.start();
        auto manual = std::make_unique<ManualClock>(kTen);
        clock = manual.get();
        app_clock::setClock(std::move(manual));
        platform::setScannerFactory([](QObject* parent) { return std::make_unique<FakeScanner>(parent); });
        scannerBodies.clear();
        f.backend().route("POST", "/event/qr/scanner", [this](const FakeRequest& request) {
            const QJsonObject body = request.json().toObject();
            scannerBodies << body;
            const QString code = body.value("codeQr").toString();
            if (code == "TAVIK-ok")
                return FakeResponse::json(QJsonObject{
                    {"succes", true}, {"nom", "Awa"}, {"typeBadge", "VIP"}, {"details", "Table 4"}});
            if (code == "TAVIK-long")
                return FakeResponse::json(QJsonObject{
                    {"succes", true}, {"nom", kArabicName}, {"typeBadge", "VIP"}, {"details", kArabicName}});
            if (code == "TAVIK-refus-long")
                return FakeResponse::json(
                    QJsonObject{{"succes", false}, {"nom", kArabicName}, {"details", kArabicReason}});
            if (code == "TAVIK-presse")
                return FakeResponse::json(
                    QJsonObject{{"succes", true}, {"nom", "Kofi"}, {"typeBadge", "PRESSE"}});
            if (code == "TAVIK-text")
                return FakeResponse::json(QJsonObject{{"succes", "true"}});
            if (code == "TAVIK-array")
                return FakeResponse::json(QJsonArray{});
            // A ticket refused for a reason of the backend's own.
            if (code == "TKT_65f0c2a1_VIP_1781234567890cl")
                return FakeResponse::json(QJsonObject{{"succes", false}, {"details", "Événement clôturé"}});
            if (code == "TKT_65f0c2a1_VIP_1781234567890du")
                return FakeResponse::json(
                    QJsonObject{{"succes", false}, {"details", "Déjà utilisé à 09:12"}});
            // The backend's answers to a code it never gave: bare, or saying so in a badge's words.
            if (code == "TKT_r1_bare")
                return FakeResponse::json(QJsonObject{{"succes", false}});
            if (code.startsWith("TKT_"))
                return FakeResponse::json(QJsonObject{{"succes", false}, {"details", "Badge inconnu"}});
            return FakeResponse::json(
                QJsonObject{{"succes", false}, {"nom", "Inconnu"}, {"details", "Badge révoqué"}});
        });
    }
    void cleanup() {
        platform::setScannerFactory(nullptr);
        f.stop();
    }

    void routeOpensTheGate() {
        QWidget* page = routes::create(route::tab::controle, {});
        QVERIFY(qobject_cast<QrGateScreen*>(page));
        delete page;
    }

    void staffArrivalDepartureThenAlreadyDone() {
        EventFixture::store(u"personnel_r_1_2"_s,
                            {EventFixture::membre("7", "Autre"),
                             EventFixture::membre("42", "Koné", {{"prenom", "Awa"}, {"extra", 5}})});
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        QCOMPARE(scanner(gate)->starts, 1);

        QVERIFY(scan(gate, u"PERS_r_1_2_42"_s));
        QCOMPARE(*gate->result(),
                 (_ScanResult{true, isolated(u"Awa Koné"_s), u"securite"_s, u"Arrivée à 10:00"_s, true}));
        QCOMPARE(gate->counts(), (Counts{1, 0, 1, 0}));
        QJsonObject stored = EventFixture::stored(u"personnel_r_1_2"_s)[1].toObject();
        QCOMPARE(stored.value("arriveeReelle").toString(), u"2026-06-14T10:00:00.000"_s);
        QCOMPARE(stored.value("extra").toInt(), 5);
        if (!testenv::grabDir().isEmpty())
            QVERIFY(cardAtRest());
        EventFixture::grab(f.nav(), u"gate_staff"_s);

        // The same badge held in front of the camera is checked once.
        scanner(gate)->detect({u"PERS_r_1_2_42"_s});
        QCOMPARE(gate->counts(), (Counts{1, 0, 1, 0}));

        clock->advance(3000ms);
        QVERIFY(!gate->result());
        clock->setNow(kTen.addSecs(3600 * 8));
        QVERIFY(scan(gate, u"PERS_r_1_2_42"_s));
        QCOMPARE(gate->result()->details, u"Départ à 18:00"_s);
        QCOMPARE(gate->counts(), (Counts{2, 0, 1, 0}));

        clock->advance(3000ms);
        QVERIFY(scan(gate, u"PERS_r_1_2_42"_s));
        QCOMPARE(gate->result()->details, u"Déjà pointé (arrivée + départ)"_s);
        QCOMPARE(gate->counts(), (Counts{3, 0, 1, 0}));
        stored = EventFixture::stored(u"personnel_r_1_2"_s)[1].toObject();
        QCOMPARE(stored.value("arriveeReelle").toString(), u"2026-06-14T10:00:00.000"_s);
        QCOMPARE(stored.value("departReelle").toString(), u"2026-06-14T18:00:00.000"_s);
    }

    void supplierArrivalThenAlreadyDone() {
        EventFixture::store(u"prestataires_r1"_s,
                            {EventFixture::prestataire("5", "Son Et Lumière", {{"type", "dj"}})});
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"PREST_r1_5"_s));
        QCOMPARE(*gate->result(), (_ScanResult{true, "PRESTATAIRE — " + isolated(u"Son Et Lumière"_s),
                                               u"DJ"_s, u"Arrivée enregistrée à 10:00"_s, false}));
        clock->advance(3000ms);
        clock->setNow(kTen.addSecs(600));
        QVERIFY(scan(gate, u"PREST_r1_5"_s));
        QCOMPARE(gate->result()->details, u"Déjà pointé à 10:00"_s);
        QCOMPARE(gate->counts(), (Counts{2, 0, 0, 1}));
    }

    void offlineCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("details");
        QTest::newRow("staff, two pieces") << "PERS_42" << false << "QR Personnel invalide"
                                           << "Format incorrect";
        QTest::newRow("supplier, two pieces") << "PREST_42" << false << "QR Prestataire invalide"
                                              << "Format incorrect";
        QTest::newRow("staff, no list") << "PERS_r9_1" << false << "Personnel inconnu"
                                        << "Réservation non trouvée";
        QTest::newRow("supplier, no list") << "PREST_r9_1" << false << "Prestataire inconnu"
                                           << "Réservation non trouvée";
        QTest::newRow("staff, unknown member") << "PERS_r1_999" << false << "Membre inconnu"
                                               << "QR non reconnu";
        QTest::newRow("supplier, unknown") << "PREST_r1_999" << false << "Prestataire inconnu"
                                           << "QR non reconnu";
        QTest::newRow("staff found by its code") << "PERS_r1_x" << true << "Personnel"
                                                 << "Arrivée à 10:00";
        QTest::newRow("supplier without name") << "PREST_r1_8" << true << "PRESTATAIRE — Prestataire"
                                               << "Arrivée enregistrée à 10:00";
        QTest::newRow("staff list damaged") << "PERS_bad_1" << false << "Erreur"
                                            << "";
        QTest::newRow("staff arrival unreadable") << "PERS_r1_3" << false << "Erreur"
                                                  << "";
    }
    void offlineCodes() {
        QFETCH(QString, code);
        QFETCH(bool, success);
        QFETCH(QString, name);
        QFETCH(QString, details);
        EventFixture::store(u"personnel_r1"_s, {QJsonObject{{"id", "1"}, {"codeQr", "PERS_r1_x"}},
                                                EventFixture::membre("3", "Z", {{"arriveeReelle", "hier"}})});
        EventFixture::store(u"prestataires_r1"_s, {QJsonObject{{"id", "8"}, {"codeQr", "PREST_r1_8"}}});
        platform::preferences().setString(u"personnel_bad"_s, u"[1,"_s);
        const QString damaged = *platform::preferences().getString(u"personnel_bad"_s);
        const QString before = *platform::preferences().getString(u"personnel_r1"_s);
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, code));
        QCOMPARE(gate->result()->success, success);
        QCOMPARE(gate->result()->name, name);
        if (!details.isEmpty())
            QCOMPARE(gate->result()->details, details);
        QCOMPARE(gate->counts().acceptes + gate->counts().refuses, 1);
        QCOMPARE(gate->counts().refuses, success ? 0 : 1);
        QVERIFY(!gate->isBusy());
        QCOMPARE(*platform::preferences().getString(u"personnel_bad"_s), damaged);
        if (!success)
            QCOMPARE(*platform::preferences().getString(u"personnel_r1"_s), before);
    }

    void guestBadgesCheckedOnline_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("fault"); // 0 none, 1 refusal 403, 2 dropped connection
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("details");
        QTest::newRow("granted") << "TAVIK-ok" << 0 << true << "Awa"
                                 << "Table 4";
        QTest::newRow("refused") << "TAVIK-no" << 0 << false << "Inconnu"
                                 << "Badge révoqué";
        QTest::newRow("succes as a text") << "TAVIK-text" << 0 << false << "—"
                                          << "";
        QTest::newRow("answer not an object") << "TAVIK-array" << 0 << false << "Erreur réseau"
                                              << "";
        QTest::newRow("backend refusal") << "TAVIK-ok" << 1 << false << "Erreur réseau"
                                         << "ApiException(403): Interdit";
        // The connection cut once the scan was sent: it may have let the guest in.
        QTest::newRow("network failure") << "TAVIK-ok" << 2 << false << "Erreur réseau" << kEntryUncertain;
        QTest::newRow("ticket office code goes online")
            << "TKT_r1_1" << 0 << false << unknownTicket().name << *unknownTicket().details;
        QTest::newRow("ticket refused bare")
            << "TKT_r1_bare" << 0 << false << unknownTicket().name << *unknownTicket().details;
        // The backend's own reason for refusing a ticket is the one shown.
        QTest::newRow("ticket of a closed event")
            << "TKT_65f0c2a1_VIP_1781234567890cl" << 0 << false << "Ticket"
            << "Événement clôturé";
        QTest::newRow("ticket used elsewhere") << "TKT_65f0c2a1_VIP_1781234567890du" << 0 << false << "Ticket"
                                               << "Déjà utilisé à 09:12";
    }
    void guestBadgesCheckedOnline() {
        QFETCH(QString, code);
        QFETCH(int, fault);
        QFETCH(bool, success);
        QFETCH(QString, name);
        QFETCH(QString, details);
        if (fault == 1)
            f.backend().answerNext(FakeResponse::error(403, "Interdit"), "/event/qr/scanner");
        else if (fault == 2)
            f.backend().dropNext("/event/qr/scanner");
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, code));
        QCOMPARE(gate->result()->success, success);
        QCOMPARE(gate->result()->name, name);
        if (!details.isEmpty())
            QCOMPARE(gate->result()->details, details);
        QCOMPARE(gate->counts(), (Counts{success ? 1 : 0, success ? 0 : 1, 0, 0}));
        QCOMPARE(f.backend().requestsTo("/event/qr/scanner", "POST").last().json().toObject(),
                 (QJsonObject{{"codeQr", code}, {"agentNom", "Agent"}}));
        if (code == u"TAVIK-ok"_s && !fault) {
            auto* badge = gate->findChild<QLabel*>(u"badge"_s);
            QCOMPARE(badge->text(), u"VIP"_s);
            if (!testenv::grabDir().isEmpty())
                QVERIFY(cardAtRest());
            EventFixture::grab(f.nav(), u"gate_guest"_s);
        }
    }

    // Only a refusal saying the code itself is unknown is worded as a ticket
    // the device does not know; any other reason is the backend's own.
    void ticketRefusalReasons_data() {
        QTest::addColumn<QString>("reason"); // the refusal's "details", none when empty
        QTest::addColumn<bool>("notSeen");
        QTest::newRow("no reason") << QString() << true;
        QTest::newRow("badge unknown") << u"Badge inconnu"_s << true;
        QTest::newRow("ticket unknown, full stop") << u"Ticket inconnu."_s << true;
        QTest::newRow("code not recognised") << u"QR code non reconnu"_s << true;
        QTest::newRow("upper case") << u"BADGE INCONNU"_s << true;
        QTest::newRow("unknown event") << u"Événement inconnu"_s << false;
        QTest::newRow("unknown organisation") << u"Organisation inconnue"_s << false;
        QTest::newRow("event closed") << u"Événement clôturé"_s << false;
        QTest::newRow("badge revoked") << u"Badge révoqué"_s << false;
        QTest::newRow("unknown ticket of another event") << u"Ticket inconnu pour cet événement"_s << false;
    }
    void ticketRefusalReasons() {
        QFETCH(QString, reason);
        QFETCH(bool, notSeen);
        f.backend().route("POST", "/event/qr/scanner", [reason](const FakeRequest&) {
            QJsonObject answer{{"succes", false}};
            if (!reason.isEmpty())
                answer.insert("details", reason);
            return FakeResponse::json(answer);
        });
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TKT_65f0c2a1_VIP_17812345678900000"_s));
        if (notSeen)
            QCOMPARE(*gate->result(), unknownTicket());
        else
            QCOMPARE(*gate->result(), (_ScanResult{false, u"Ticket"_s, std::nullopt, reason, false}));
        QCOMPARE(gate->counts(), (Counts{0, 1, 0, 0}));
        auto* details = gate->findChild<QLabel*>(u"details"_s);
        QCOMPARE(details->text(), gate->result()->details.value_or(QString()));
        if (reason == u"Événement inconnu"_s)
            grabSizes(u"ticket_unknown_event"_s);
    }

    // Staff and supplier codes as a scanner hands them over: with Caps Lock,
    // ended by CR, LF or both, an "É" decomposed, typed plain or dropped,
    // blanks around. The one the code names exactly is the one checked in;
    // a loose match is taken only where no other of the device could be meant.
    void staffAndSupplierCodesAsScanned_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("checkedIn"); // "<list key>/<id>", empty: refused
        const QString staff = u"PERS_rÉs-a1_1781234567890123"_s;
        const QString supplier = u"PREST_r1_5"_s;
        QTest::newRow("staff, exact") << staff << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, Caps Lock")
            << u"pers_RéS-A1_1781234567890123"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, upper case, CRLF")
            << u"PERS_RÉS-A1_1781234567890123\r\n"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, É decomposed, LF")
            << u"PERS_rE\u0301s-a1_1781234567890123\n"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, plain E, CR")
            << u"PERS_rEs-a1_1781234567890123\r"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, É dropped")
            << u"PERS_rs-a1_1781234567890123"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, blanks around")
            << u"  PERS_rÉs-a1_1781234567890123 \t"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, another member") << u"pers_RÉS-A1_1781234567890124"_s << QString();
        QTest::newRow("supplier, exact") << supplier << u"prestataires_r1/5"_s;
        QTest::newRow("supplier, Caps Lock, CRLF") << u"prest_R1_5\r\n"_s << u"prestataires_r1/5"_s;
        // "Rb" names the list "Rb" exactly, "rB" the list "rB"; "RB" neither.
        QTest::newRow("two lists apart by case, exact upper") << u"PREST_Rb_5"_s << u"prestataires_Rb/5"_s;
        QTest::newRow("two lists apart by case, exact lower") << u"PREST_rB_5"_s << u"prestataires_rB/5"_s;
        // Neither named exactly, both loosely: no pick.
        QTest::newRow("two lists apart by case, neither exact") << u"PREST_RB_6"_s << QString();
        QTest::newRow("two members apart by case, exact") << u"PREST_r3_ab"_s << u"prestataires_r3/ab"_s;
        QTest::newRow("two members apart by case, neither exact") << u"PREST_r3_aB"_s << QString();
        // Reservations "r1" and "r-1" differ by a sign, which no scanner's form drops.
        QTest::newRow("a sign apart, exact") << u"PREST_r-1_7"_s << u"prestataires_r-1/7"_s;
        QTest::newRow("a sign apart, upper case") << u"PREST_R-1_7\r\n"_s << u"prestataires_r-1/7"_s;
        QTest::newRow("a sign apart, sign left out") << u"PREST_r1_7"_s << QString();
        QTest::newRow("a sign apart, another sign") << u"PREST_r+1_7"_s << QString();
        QTest::newRow("staff, no-break space and CRLF")
            << u"PERS_rÉs-a1_1781234567890123\u00A0\r\n"_s << u"personnel_rÉs-a1/1781234567890123"_s;
        QTest::newRow("staff, a sign before the member") << u"PERS_rÉs-a1_-1781234567890123"_s << QString();
    }
    void staffAndSupplierCodesAsScanned() {
        QFETCH(QString, typed);
        QFETCH(QString, checkedIn);
        const QStringList keys{u"personnel_rÉs-a1"_s, u"prestataires_r1"_s, u"prestataires_Rb"_s,
                               u"prestataires_rB"_s,  u"prestataires_r3"_s, u"prestataires_r-1"_s};
        EventFixture::store(keys[0], {EventFixture::membre("1781234567890123", "Koné")});
        EventFixture::store(keys[1], {EventFixture::prestataire("5", "Son")});
        EventFixture::store(
            keys[2], {EventFixture::prestataire("5", "Son"), EventFixture::prestataire("6", "Lumière")});
        EventFixture::store(
            keys[3], {EventFixture::prestataire("5", "Son"), EventFixture::prestataire("6", "Lumière")});
        EventFixture::store(
            keys[4], {EventFixture::prestataire("ab", "Son"), EventFixture::prestataire("AB", "Lumière")});
        EventFixture::store(keys[5], {EventFixture::prestataire("7", "Traiteur")});
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, typed));
        QCOMPARE(gate->result()->success, !checkedIn.isEmpty());
        QCOMPARE(gate->counts().acceptes, checkedIn.isEmpty() ? 0 : 1);
        // Exactly one arrival on the device, the one named; never one sent online.
        QStringList arrived;
        for (const QString& key : keys)
            for (const QJsonValue& v : EventFixture::stored(key))
                if (v.toObject().contains("arriveeReelle"))
                    arrived << key + u'/' + v.toObject().value("id").toString();
        QCOMPARE(arrived, checkedIn.isEmpty() ? QStringList() : QStringList{checkedIn});
        QVERIFY(scannerBodies.isEmpty());
    }

    // A guest's hostile name on the result card, narrow and at two heights; with the backend out of reach.
    void resultCardGrabs() {
        if (testenv::grabDir().isEmpty())
            return;
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TAVIK-long"_s));
        grabSizes(u"guest_hostile_name"_s);
        clock->advance(3000ms);
        f.backend().dropNext("/event/qr/scanner");
        QVERIFY(scan(gate, u"TAVIK-ok"_s));
        grabSizes(u"offline"_s);
    }

    // A long Arabic name and refusal reason, each cut to its lines (three and
    // four), at a short, a tall and a narrow window, in the theme it was shown
    // in and after a change of theme: every line they keep is given the height
    // it needs, inside the card.
    void resultCardHoldsEveryLine_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("860x600") << QSize(860, 600);
        QTest::newRow("860x900") << QSize(860, 900);
        QTest::newRow("420x900") << QSize(420, 900);
    }
    void resultCardHoldsEveryLine() {
        QFETCH(QSize, size);
        f.nav()->window()->resize(size);
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TAVIK-refus-long"_s));
        auto* card = gate->findChild<QWidget*>(u"resultat"_s);
        QVERIFY(card && card->isVisible());
        const QString dir = testenv::grabDir();
        for (const bool dark : {false, true, false}) {
            AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
            QVERIFY(cardAtRest());
            for (const auto& [name, lines] : {std::pair(u"nom"_s, 3), std::pair(u"details"_s, 4)}) {
                const auto* label = card->findChild<QLabel*>(name);
                QCOMPARE(label->text().count(u'\n') + 1, lines);
                // The lines as the label lays them out, each as tall as its fonts make it.
                const QRect box = label->contentsRect();
                const int needed =
                    label->fontMetrics()
                        .boundingRect(QRect(0, 0, box.width(), 10000), int(label->alignment()), label->text())
                        .height();
                QVERIFY2(box.height() >= needed,
                         qPrintable(u"%1: %2 px given, %3 needed"_s.arg(name).arg(box.height()).arg(needed)));
                QVERIFY(card->rect().contains(QRect(label->mapTo(card, QPoint()), label->size())));
            }
            // Placed once its slide is over (slower under load).
            QTRY_VERIFY(card->parentWidget()->rect().contains(card->geometry()));
            if (!dir.isEmpty())
                card->grab().save(u"%1/gate_card_%2x%3_%4.png"_s.arg(dir)
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(dark ? "dark" : "light"));
        }
    }

    // A scan whose answer was lost, then a copy of the same invitation scanned:
    // a new scan, never taken for a retry of the first, gets the backend's refusal.
    void aCopyScannedAfterALostAnswerIsRefused() {
        auto used = std::make_shared<QSet<QString>>();
        f.backend().route("POST", "/event/qr/scanner", [used](const FakeRequest& request) {
            const QString code = request.json().toObject().value("codeQr").toString();
            if (used->contains(code))
                return FakeResponse::json(QJsonObject{{"succes", false}, {"details", "Déjà scanné"}});
            used->insert(code);
            return FakeResponse::json(QJsonObject{{"succes", true}, {"nom", "Awa"}});
        });
        f.backend().loseAnswerNext("/event/qr/scanner");
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TAVIK-copie"_s));
        QVERIFY(!gate->result()->success);
        QCOMPARE(used->size(), 1);
        clock->advance(3000ms);
        QVERIFY(!gate->result());
        QVERIFY(scan(gate, u"TAVIK-copie"_s));
        QVERIFY(!gate->result()->success);
        QCOMPARE(gate->result()->details, u"Déjà scanné"_s);
    }

    // A guest badge scanned a second time after a first scan whose answer was
    // lost, that was answered, or that the backend never carried out. The
    // backend's "Déjà entré" bears no time: after a lost answer the guest may
    // have come in by that scan or through another gate, which the card says
    // (a refusal, to be checked); the first scan's card says the entry may
    // have been recorded. A third scan is a plain refusal.
    void rescanAfterTheFirstScan_data() {
        QTest::addColumn<QString>("first"); // lost, answered, refused (503), admittedThenLost
        QTest::addColumn<bool>("enteredElsewhere");
        QTest::addColumn<QString>("firstSaid");
        QTest::addColumn<QString>("rescanSaid");
        QTest::addColumn<int>("acceptes"); // after the rescan
        QTest::addColumn<int>("refuses");
        QTest::newRow("réponse perdue, entré par ce scan")
            << "lost" << false << kEntryUncertain << kEnteredMaybeByTheLostScan << 0 << 2;
        QTest::newRow("réponse perdue, entré par un autre portail")
            << "lost" << true << kEntryUncertain << kEnteredMaybeByTheLostScan << 0 << 2;
        QTest::newRow("répondue") << "answered" << false << "Accès autorisé"
                                  << "Déjà entré" << 1 << 1;
        QTest::newRow("jamais exécutée, entré par un autre portail")
            << "refused" << true << "ApiException(503): Erreur simulée"
            << "Déjà entré" << 0 << 2;
        QTest::newRow("entré plus tôt ici, puis réponse perdue")
            << "admittedThenLost" << false
            << "Réponse perdue : invité déjà entré par un scan précédent de cet appareil"
            << "Déjà entré" << 1 << 2;
    }
    void rescanAfterTheFirstScan() {
        QFETCH(QString, first);
        QFETCH(bool, enteredElsewhere);
        QFETCH(QString, firstSaid);
        QFETCH(QString, rescanSaid);
        QFETCH(int, acceptes);
        QFETCH(int, refuses);
        FakeReservations reservations(f.backend());
        const QString code = u"BDG_r1_0001"_s;
        f.backend().setCollection("/event/qr/badges", QJsonArray{QJsonObject{{"id", "b1"},
                                                                             {"reservationId", "r1"},
                                                                             {"codeQr", code},
                                                                             {"nomInvite", "Awa Koné"},
                                                                             {"typeBadge", "VIP"},
                                                                             {"statut", "ACTIF"},
                                                                             {"checkedIn", false}}});
        const auto enterElsewhere = [&] {
            QJsonArray badges = f.backend().collection("/event/qr/badges");
            QJsonObject badge = badges[0].toObject();
            badge["checkedIn"] = true;
            badges[0] = badge;
            f.backend().setCollection("/event/qr/badges", badges);
        };
        const auto said = [](QrGateScreen* gate) {
            const _ScanResult& r = *gate->result();
            return r.success ? gate->findChild<QLabel*>(u"titre"_s)->text() : r.details.value_or(QString());
        };
        QrGateScreen* gate = openScanning();
        if (first == u"admittedThenLost"_s) {
            QVERIFY(scan(gate, code));
            QVERIFY(gate->result()->success);
            clock->advance(3000ms);
        }
        if (enteredElsewhere && first != u"refused"_s)
            enterElsewhere();
        if (first == u"refused"_s)
            f.backend().failNext(503, "/event/qr/scanner");
        else if (first != u"answered"_s)
            f.backend().loseAnswerNext("/event/qr/scanner");
        QVERIFY(scan(gate, code));
        QCOMPARE(said(gate), firstSaid);
        if (first == u"lost"_s && !enteredElsewhere && !testenv::grabDir().isEmpty()) {
            f.nav()->window()->resize(420, 900);
            QVERIFY(cardAtRest());
            testenv::grabBothThemes(f.nav(), u"gate_scan_perdu_420x900"_s);
        }
        if (enteredElsewhere && first == u"refused"_s)
            enterElsewhere();
        clock->advance(3000ms);

        QVERIFY(scan(gate, code));
        QVERIFY(!gate->result()->success);
        QCOMPARE(said(gate), rescanSaid);
        QCOMPARE(gate->findChild<QLabel*>(u"titre"_s)->text(), u"Accès refusé"_s);
        QCOMPARE(gate->counts(), (Counts{acceptes, refuses, 0, 0}));
        // The card holds the whole text, wide and narrow.
        for (const QSize size : {QSize(860, 600), QSize(420, 900)}) {
            f.nav()->window()->resize(size);
            QTRY_COMPARE(gate->findChild<QLabel*>(u"details"_s)->text().simplified(), rescanSaid);
            if (rescanSaid == kEnteredMaybeByTheLostScan && !enteredElsewhere &&
                !testenv::grabDir().isEmpty()) {
                QVERIFY(cardAtRest());
                testenv::grabBothThemes(
                    f.nav(), u"gate_rescan_incertain_%1x%2"_s.arg(size.width()).arg(size.height()));
            }
        }
        clock->advance(3000ms);

        // Said once: the next scan is the backend's plain refusal.
        QVERIFY(scan(gate, code));
        QCOMPARE(said(gate), u"Déjà entré"_s);
    }

    // After a theme change the badge chip takes the colour of the badge shown last, in the new theme.
    void badgeChipFollowsTheThemeForTheLastBadge() {
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TAVIK-ok"_s));
        clock->advance(3500ms);
        QVERIFY(scan(gate, u"TAVIK-presse"_s));
        auto* badge = gate->findChild<QLabel*>(u"badge"_s);
        QCOMPARE(badge->text(), u"PRESSE"_s);
        for (const AppThemeData& theme : {AppTheme::light(), AppTheme::dark()}) {
            AppTheme::apply(theme);
            const QString info = cssColor(AppColors::of(badge).info);
            QVERIFY(testenv::waitFor([&] { return badge->styleSheet().contains(info); }));
            testenv::runPosted(); // every follower has run
            QVERIFY2(badge->styleSheet().contains(info), qPrintable(badge->styleSheet()));
        }
    }

    // A result shown within 3 s of the previous one stays its own 3 s.
    void eachResultKeepsItsOwnThreeSeconds() {
        EventFixture::store(u"personnel_r1"_s, {EventFixture::membre("1", "A")});
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"TAVIK-no"_s));
        clock->advance(2000ms);
        QVERIFY(scan(gate, u"PERS_r1_1"_s));
        QCOMPARE(gate->result()->details, u"Arrivée à 10:00"_s);
        clock->advance(1500ms); // the first result's time runs out
        QVERIFY(gate->result().has_value());
        QCOMPARE(gate->result()->name, isolated(u"A"_s));
        // The staff badge still held up records no departure meanwhile.
        scanner(gate)->detect({u"PERS_r1_1"_s});
        QCOMPARE(gate->counts().acceptes, 1);
        clock->advance(1500ms);
        QVERIFY(!gate->result());
    }

    void pauseStopAndAgent() {
        QrGateScreen* gate = openScanning();
        FakeScanner* cam = scanner(gate);
        QVERIFY(EventFixture::click(gate, u"pause"_s));
        QVERIFY(gate->isPaused());
        QCOMPARE(cam->stops, 1);
        cam->detect({u"TAVIK-ok"_s});
        testenv::runPosted(); // the detection is handled
        QVERIFY(!gate->isBusy());
        QVERIFY(!gate->result());
        QCOMPARE(gate->findChild<QLabel*>(u"consigne"_s)->text(), u"En pause — Appuyer pour reprendre"_s);

        // Hidden and shown again while paused: the camera stays off.
        gate->_onLifecycle(Qt::ApplicationHidden);
        gate->_onLifecycle(Qt::ApplicationActive);
        QCOMPARE(cam->starts, 1);
        QVERIFY(EventFixture::click(gate, u"pause"_s));
        QCOMPARE(cam->starts, 2);
        QVERIFY(scan(gate, u"TAVIK-ok"_s));

        // A focus change is no pause; hiding the application is.
        const int stops = cam->stops;
        gate->_onLifecycle(Qt::ApplicationInactive);
        QCOMPARE(cam->stops, stops);
        gate->_onLifecycle(Qt::ApplicationHidden);
        QCOMPARE(cam->stops, stops + 1);
        gate->_onLifecycle(Qt::ApplicationActive);
        QCOMPARE(cam->starts, 3);

        // The agent's name goes with the next online check.
        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog && dialog->objectName() == u"dialogueAgent"_s);
        dialog->findChild<QLineEdit*>(u"nomAgent"_s)->setText(u"  Moussa  "_s);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);
        clock->advance(3000ms);
        QVERIFY(scan(gate, u"TAVIK-no"_s));
        QCOMPARE(scannerBodies.last().value("agentNom").toString(), u"Moussa"_s);

        QVERIFY(EventFixture::click(gate, u"arreter"_s));
        QVERIFY(!gate->isScanning());
        QVERIFY(!gate->result());
        QVERIFY(gate->findChild<QWidget*>(u"compteurs"_s)->isVisibleTo(gate));
        QCOMPARE(gate->findChild<QLabel*>(u"total"_s)->text(), u"2"_s);
        EventFixture::grab(f.nav(), u"gate_idle"_s);
        // Started again: same counters, the same code can be read again.
        QVERIFY(EventFixture::click(gate, u"demarrer"_s));
        QVERIFY(scan(gate, u"TAVIK-no"_s));
        QCOMPARE(gate->counts(), (Counts{1, 2, 0, 0}));
    }

    // The agent's name: Enter validates, a click beside the dialog keeps what
    // was typed, Escape cancels.
    void agentDialogKeepsTheTypedName() {
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog && dialog->objectName() == u"dialogueAgent"_s);
        auto* field = dialog->findChild<QLineEdit*>(u"nomAgent"_s);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, u"Moussa"_s);
        QWidget* layer = dialog;
        while (layer->parentWidget() && layer->parentWidget() != f.nav())
            layer = layer->parentWidget();
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
        testenv::runPosted();
        QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialog);
        QCOMPARE(field->text(), u"Moussa"_s);
        // Enter validates wherever the click left the focus.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : f.nav()->window(), Qt::Key_Return);
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));

        // The keypad's Enter, the focus on the dialog's buttons (as a click or Tab leaves it).
        field = openAgentDialog(gate);
        QVERIFY(field);
        QTest::keyClicks(field, u"Aya Diallo"_s);
        auto* valider = f.overlay<SheetScaffold>()->findChild<QPushButton*>(u"valider"_s);
        valider->setFocus();
        QTRY_VERIFY(valider->hasFocus());
        QTest::keyClick(valider, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(gate->agentNom(), u"Aya Diallo"_s);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));

        // Return on "Annuler" (Tab from the field) cancels.
        field = openAgentDialog(gate);
        QVERIFY(field);
        QTest::keyClicks(field, u"Intrus"_s);
        QPushButton* annuler = nullptr;
        for (QPushButton* b : f.overlay<SheetScaffold>()->findChildren<QPushButton*>())
            if (b->text() == u"Annuler"_s)
                annuler = b;
        QVERIFY(annuler);
        annuler->setFocus();
        QTRY_VERIFY(annuler->hasFocus());
        QTest::keyClick(annuler, Qt::Key_Return);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        testenv::runPosted();
        QCOMPARE(gate->agentNom(), u"Aya Diallo"_s);

        field = openAgentDialog(gate);
        QVERIFY(field);
        QTest::keyClicks(field, u"Awa"_s);
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        testenv::runPosted();
        QCOMPARE(gate->agentNom(), u"Aya Diallo"_s);
    }

    // A blank name is refused under the field, by a click or by Enter: the
    // dialog stays open and the name on duty is unchanged until one is typed.
    void agentDialogRefusesBlanks_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("emptied, click") << QString() << false;
        QTest::newRow("spaces, click") << u"   "_s << false;
        QTest::newRow("spaces, Enter") << u"   "_s << true;
        QTest::newRow("no-break and em spaces") << u"\u00A0 \u2003"_s << false;
    }
    void agentDialogRefusesBlanks() {
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        QLineEdit* field = openAgentDialog(gate);
        QVERIFY(field);
        field->setText(u"Moussa"_s);
        QVERIFY(EventFixture::click(f.overlay<SheetScaffold>(), u"valider"_s));
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);

        field = openAgentDialog(gate);
        QVERIFY(field);
        auto* dialog = f.overlay<SheetScaffold>();
        field->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            typeKeys(typed);
        QCOMPARE(field->text(), typed);
        if (byEnter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QVERIFY(EventFixture::click(dialog, u"valider"_s));
        testenv::runPosted();
        QCOMPARE(testenv::shownOverlay<SheetScaffold>(f.nav()), dialog);
        auto* error = dialog->findChild<QLabel*>(u"nomAgentErreur"_s);
        QVERIFY(error && error->isVisibleTo(dialog));
        QCOMPARE(error->text(), u"Requis"_s);
        QCOMPARE(gate->agentNom(), u"Moussa"_s);

        // A name typed over the blanks is taken, trimmed.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        typeKeys(u" Awa Koné "_s);
        QVERIFY(!error->isVisibleTo(dialog));
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        QTRY_COMPARE(gate->agentNom(), u"Awa Koné"_s);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
    }

    // The agent's name outlives the gate's screen: opened again later, the
    // gate shows it and its scans go under it, until the session ends.
    void agentKeptWhileTheApplicationRuns() {
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog);
        dialog->findChild<QLineEdit*>(u"nomAgent"_s)->setText(u"Moussa"_s);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        QPointer<QrGateScreen> left(gate);
        f.nav()->pop();
        QTRY_VERIFY(!left);

        QrGateScreen* again = f.open(new QrGateScreen);
        QCOMPARE(again->findChild<QLabel*>(u"nomAgent"_s)->text(), u"Moussa"_s);
        QVERIFY(EventFixture::click(again, u"demarrer"_s));
        QCOMPARE(again->findChild<QPushButton*>(u"agentChip"_s)->text(), u"Moussa"_s);
        QVERIFY(scan(again, u"TAVIK-ok"_s));
        QCOMPARE(scannerBodies.last().value("agentNom").toString(), u"Moussa"_s);

        // The session ends while the gate is open: the chip and the scans
        // both go back to the default name.
        emit SessionEvents::instance().sessionCleared();
        testenv::runPosted();
        QCOMPARE(again->findChild<QPushButton*>(u"agentChip"_s)->text(), u"Agent"_s);
        clock->advance(3000ms);
        QVERIFY(scan(again, u"TAVIK-presse"_s));
        QCOMPARE(scannerBodies.last().value("agentNom").toString(), u"Agent"_s);

        // Another session starts with the default name.
        QrGateScreen* next = f.open(new QrGateScreen);
        QCOMPARE(next->agentNom(), u"Agent"_s);
        QCOMPARE(next->findChild<QLabel*>(u"nomAgent"_s)->text(), u"Agent"_s);
    }

    void cameraErrorShowsItsText() {
        platform::setScannerFactory([](QObject* parent) {
            auto s = std::make_unique<FakeScanner>(parent);
            s->failWith = std::optional<QString>();
            return s;
        });
        QrGateScreen* gate = openScanning();
        QCOMPARE(gate->cameraErrorText(), u"Erreur caméra\nVérifiez les permissions"_s);
        EventFixture::grab(f.nav(), u"gate_camera_error"_s);
        // The hand-held scanner still feeds the gate.
        QVERIFY(scan(gate, u"TAVIK-ok"_s));
    }

    // A code typed, or sent by a hand-held USB scanner, twice within 3 s is
    // checked once, as one held in front of the camera; after 3 s it is checked again.
    void typedCodeTwiceWithinThreeSeconds_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Counts>("once");
        QTest::addColumn<Counts>("twice");
        QTest::newRow("guest badge") << u"TAVIK-ok"_s << Counts{1, 0, 0, 0} << Counts{2, 0, 0, 0};
        QTest::newRow("staff code") << u"PERS_r1_1"_s << Counts{1, 0, 1, 0} << Counts{2, 0, 1, 0};
    }
    void typedCodeTwiceWithinThreeSeconds() {
        QFETCH(QString, code);
        QFETCH(Counts, once);
        QFETCH(Counts, twice);
        EventFixture::store(u"personnel_r1"_s, {EventFixture::membre("1", "A")});
        platform::setScannerFactory(nullptr); // the desktop's own: camera and USB scanner keys
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        const auto type = [this, gate, &code] {
            typeKeys(code + u'\n', 1000);
            return testenv::waitFor([gate] { return !gate->isBusy(); }) && gate->result().has_value();
        };
        QVERIFY(type());
        QCOMPARE(gate->counts(), once);
        clock->advance(2900ms);
        QVERIFY(type());
        // The code typed is handled: a scan would have left the gate busy until answered.
        testenv::runPosted();
        QCOMPARE(gate->counts(), once);
        const qsizetype online = scannerBodies.size();
        clock->advance(100ms);
        QVERIFY(!gate->result());
        QVERIFY(type());
        QCOMPARE(gate->counts(), twice);
        QCOMPARE(scannerBodies.size(), code.startsWith(u"TAVIK"_s) ? online + 1 : 0);
        QVERIFY(EventFixture::click(gate, u"arreter"_s));
    }

    // A ticket sold by the reservation's own ticket office is known on the
    // device: admitted once, then refused, and never sent to the backend.
    void ticketOfficeTicketsCheckedOnTheDevice() {
        const QString code = u"TKT_65f0c2a1_EARLYBIRD_17812345678901234"_s;
        const QJsonObject sold{{"id", "1781234567891"},   {"typeId", "t1"},
                               {"typeNom", "Early Bird"}, {"prix", 5000.0},
                               {"codeQr", code},          {"createdAt", "2026-06-13T18:00:00"},
                               {"scanned", false}};
        EventFixture::store(u"billetterie_ventes_65f0c2a1-9d"_s, {sold});
        // Another reservation whose id starts alike holds no such ticket.
        EventFixture::store(u"billetterie_ventes_65f0c2a1-77"_s, {});
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, code));
        QCOMPARE(*gate->result(), (_ScanResult{true, u"TICKET — "_s + isolated(u"Early Bird"_s), std::nullopt,
                                               u"Entrée à 10:00"_s, false}));
        QCOMPARE(gate->counts(), (Counts{1, 0, 0, 0}));
        QVERIFY(EventFixture::stored(u"billetterie_ventes_65f0c2a1-9d"_s)[0]
                    .toObject()
                    .value("scanned")
                    .toBool());
        grabSizes(u"ticket_admitted"_s);

        clock->advance(3000ms);
        QVERIFY(scan(gate, code));
        QCOMPARE(*gate->result(), (_ScanResult{false, u"TICKET — "_s + isolated(u"Early Bird"_s),
                                               std::nullopt, u"Déjà entré"_s, false}));
        QCOMPARE(gate->counts(), (Counts{1, 1, 0, 0}));
        grabSizes(u"ticket_already_used"_s);

        // A ticket code the device never sold goes to the backend, which does
        // not know it either: it may have been sold on another device.
        clock->advance(3000ms);
        QVERIFY(scan(gate, u"TKT_65f0c2a1_VIP_17812345678900000"_s));
        QCOMPARE(*gate->result(), unknownTicket());
        QCOMPARE(gate->counts(), (Counts{1, 2, 0, 0}));
        grabSizes(u"ticket_unknown"_s);
        QCOMPARE(scannerBodies.size(), 1);
        QCOMPARE(scannerBodies[0].value("codeQr").toString(), u"TKT_65f0c2a1_VIP_17812345678900000"_s);
    }

    // A hand-held scanner set to a keyboard layout without accented letters
    // types only the plain ones: a ticket of a type named with accents, sold
    // here, reaches the gate whole and is admitted. A code sold before, with
    // its "É", is admitted whatever the scanner types for it (the letter, in
    // either case, its plain letter, or nothing), and whatever ends the code
    // (Return, the keypad's Enter, a line feed); another type or number is a
    // ticket the device does not know.
    void ticketOfAccentedTypeTypedByAScanner_data() {
        QTest::addColumn<bool>("soldBefore");
        QTest::addColumn<QString>("typed"); // the type part the scanner types, for a ticket sold before
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("admitted");
        const QString number = u"17812345678901234"_s;
        QTest::newRow("sold now") << false << QString() << number << u"\n"_s << true;
        QTest::newRow("É typed as it is, Return") << true << u"ENTRÉEVIP"_s << number << u"\n"_s << true;
        QTest::newRow("é, keypad Enter") << true << u"ENTRéEVIP"_s << number << u"⌤"_s << true;
        QTest::newRow("E, line feed") << true << u"ENTREEVIP"_s << number << u"␊"_s << true;
        QTest::newRow("É dropped, line feed") << true << u"ENTREVIP"_s << number << u"␊"_s << true;
        QTest::newRow("lower case") << true << u"entréevip"_s << number << u"\n"_s << true;
        QTest::newRow("another type") << true << u"VIP"_s << number << u"\n"_s << false;
        QTest::newRow("an ASCII letter dropped") << true << u"ENTRÉEVI"_s << number << u"\n"_s << false;
        QTest::newRow("another number")
            << true << u"ENTREEVIP"_s << u"17812345678901235"_s << u"␊"_s << false;
        // Blanks a scanner's suffix or a hand adds are no part of the code.
        QTest::newRow("space, Return") << false << QString() << number << u" \n"_s << true;
        QTest::newRow("spaces and a tab, line feed")
            << true << u"ENTRÉEVIP"_s << number << u" \t ␊"_s << true;
    }
    void ticketOfAccentedTypeTypedByAScanner() {
        QFETCH(bool, soldBefore);
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QFETCH(QString, end);
        QFETCH(bool, admitted);
        const QString reservation = u"65f0c2a1-9d"_s;
        QString code;
        if (soldBefore) {
            EventFixture::store(u"billetterie_ventes_"_s + reservation,
                                {QJsonObject{{"id", "1781234567891"},
                                             {"typeId", "t1"},
                                             {"typeNom", "Entrée VIP"},
                                             {"prix", 5000.0},
                                             {"codeQr", u"TKT_65f0c2a1_ENTRÉEVIP_17812345678901234"_s},
                                             {"createdAt", "2026-06-13T18:00:00"},
                                             {"scanned", false}}});
            code = u"TKT_65f0c2a1_"_s + typed + u'_' + number;
        } else {
            const TypeTicket type = billetterie_tab::creerType(reservation, u"Entrée VIP"_s, 5000, 10);
            const std::optional<TicketVendu> sold = billetterie_tab::vendre(reservation, type.id);
            QVERIFY(sold);
            code = sold->codeQr;
            QVERIFY(!code.contains(QRegularExpression(u"[^\\x21-\\x7e]"_s)));
        }
        platform::setScannerFactory(nullptr); // the desktop's own: camera and USB scanner keys
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        typeKeys(code + end, 1000);
        QVERIFY(testenv::waitFor([gate] { return !gate->isBusy() && gate->result().has_value(); }));
        const bool scanned = EventFixture::stored(u"billetterie_ventes_"_s + reservation)[0]
                                 .toObject()
                                 .value("scanned")
                                 .toBool();
        if (admitted) {
            QCOMPARE(*gate->result(), (_ScanResult{true, u"TICKET — "_s + isolated(u"Entrée VIP"_s),
                                                   std::nullopt, u"Entrée à 10:00"_s, false}));
            QVERIFY(scannerBodies.isEmpty());
            QVERIFY(scanned);
            return;
        }
        // Asked online, where nobody knows it: a ticket's refusal, and the ticket stays unused.
        QCOMPARE(scannerBodies.size(), 1);
        QCOMPARE(scannerBodies[0].value("codeQr").toString(), code);
        QCOMPARE(*gate->result(), unknownTicket());
        QVERIFY(!scanned);
    }

    // The result card follows the window: centred near the bottom of the
    // view, as wide as it leaves room for, at once after each resize, also
    // while it is still sliding in.
    void resultCardFollowsTheWindow() {
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        QVERIFY(scan(gate, u"TKT_65f0c2a1_VIP_17812345678900000"_s));
        auto* card = gate->findChild<QWidget*>(u"resultat"_s);
        QVERIFY(card && card->isVisible());
        const QSize first = f.nav()->window()->size();
        for (const QSize size : {QSize(420, 560), QSize(860, 900), QSize(1366, 768), first}) {
            f.nav()->window()->resize(size);
            QCoreApplication::processEvents();
            const QWidget* view = card->parentWidget();
            const QRect place = card->geometry();
            QCOMPARE(place.width(), std::min(view->width() - 32, 520));
            QVERIFY(qAbs(place.center().x() - view->rect().center().x()) <= 1);
            QCOMPARE(place.bottom() + 1, view->height() - 170);
            QVERIFY(place.height() >= 110);
        }
    }

    // A scanner with Caps Lock on types the code with every letter's case
    // inverted. Its letters are matched whatever their case, the number as it
    // is; a code that two reservations of the device, their ids differing
    // only in case, could both have sold is admitted only as typed exactly.
    void ticketTypedWithCapsLock_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("twin"); // another reservation "65F0C2A1…" sold the same number
        QTest::addColumn<bool>("admitted");
        const QString code = u"TKT_65f0c2a1_ENTRÉEVIP_17812345678901234"_s;
        QString inverted;
        for (const QChar c : code)
            inverted += c.isUpper() ? c.toLower() : c.toUpper();
        QTest::newRow("whole code inverted") << inverted << false << true;
        QTest::newRow("prefix inverted") << u"tkt_65F0C2A1_ENTREEVIP_17812345678901234"_s << false << true;
        QTest::newRow("inverted, another number")
            << u"tkt_65F0C2A1_entreevip_17812345678901235"_s << false << false;
        QTest::newRow("another reservation")
            << u"tkt_65F0C2A2_entreevip_17812345678901234"_s << false << false;
        QTest::newRow("inverted, two reservations could have sold it") << inverted << true << false;
        QTest::newRow("exact, two reservations") << code << true << true;
    }
    void ticketTypedWithCapsLock() {
        QFETCH(QString, typed);
        QFETCH(bool, twin);
        QFETCH(bool, admitted);
        const auto ticket = [](const QString& code) {
            return QJsonObject{{"id", "1781234567891"},   {"typeId", "t1"},
                               {"typeNom", "Entrée VIP"}, {"prix", 5000.0},
                               {"codeQr", code},          {"createdAt", "2026-06-13T18:00:00"},
                               {"scanned", false}};
        };
        const QString reservation = u"billetterie_ventes_65f0c2a1-9d"_s;
        const QString other = u"billetterie_ventes_65F0C2A1-9d"_s;
        EventFixture::store(reservation, {ticket(u"TKT_65f0c2a1_ENTRÉEVIP_17812345678901234"_s)});
        if (twin)
            EventFixture::store(other, {ticket(u"TKT_65F0C2A1_ENTREEVIP_17812345678901234"_s)});
        // The backend never saw these tickets, whatever their case.
        f.backend().route("POST", "/event/qr/scanner", [this](const FakeRequest& request) {
            scannerBodies << request.json().toObject();
            return FakeResponse::json(QJsonObject{{"succes", false}, {"details", "Badge inconnu"}});
        });
        platform::setScannerFactory(nullptr);
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        typeKeys(typed + u"\n"_s, 1000);
        QVERIFY(testenv::waitFor([gate] { return !gate->isBusy() && gate->result().has_value(); }));
        const auto scanned = [](const QString& key) {
            return EventFixture::stored(key)[0].toObject().value("scanned").toBool();
        };
        QCOMPARE(gate->result()->success, admitted);
        QCOMPARE(scanned(reservation), admitted);
        if (twin)
            QVERIFY(!scanned(other));
        // Refused online: unknown on the device only when no ticket of the
        // device matches it; two it cannot tell apart keep the backend's words.
        const _ScanResult refused =
            twin ? _ScanResult{false, u"Ticket"_s, std::nullopt, u"Badge inconnu"_s, false} : unknownTicket();
        if (!admitted)
            QCOMPARE(*gate->result(), refused);
        QCOMPARE(scannerBodies.isEmpty(), admitted);
    }

    // A code with blanks before it, typed or handed to the ticket office.
    void blanksAroundATicketCode() {
        const QString reservation = u"65f0c2a1-9d"_s;
        const TypeTicket type = billetterie_tab::creerType(reservation, u"VIP"_s, 5000, 10);
        const std::optional<TicketVendu> first = billetterie_tab::vendre(reservation, type.id);
        const std::optional<TicketVendu> second = billetterie_tab::vendre(reservation, type.id);
        QVERIFY(first && second);
        QVERIFY(billetterie_tab::entrer(u"\t "_s + first->codeQr + u" "_s));
        platform::setScannerFactory(nullptr);
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        typeKeys(u"  "_s + second->codeQr + u"\n"_s, 1000);
        QVERIFY(testenv::waitFor([gate] { return !gate->isBusy() && gate->result().has_value(); }));
        QCOMPARE(gate->result()->name, u"TICKET — "_s + isolated(u"VIP"_s));
        QVERIFY(gate->result()->success);
        QVERIFY(scannerBodies.isEmpty());
    }

    // Keys typed outside a field a moment before a hand-held scanner reads a
    // code never join it; the agent's dialog takes the keys typed into it.
    void typedKeysStayOutOfTheScannedCode() {
        EventFixture::store(u"prestataires_r1"_s, {EventFixture::prestataire("5", "Son Et Lumière")});
        platform::setScannerFactory(nullptr); // the desktop's own: camera and USB scanner keys
        QrGateScreen* gate = openScanning();
        QVERIFY(gate);
        gate->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(gate->window()));
        typeKeys(u"ok"_s);
        typeKeys(u"PREST_r1_5\n"_s, 6000);
        QVERIFY(testenv::waitFor([gate] { return gate->result().has_value() && !gate->isBusy(); }));
        QCOMPARE(gate->result()->name, u"PRESTATAIRE — "_s + isolated(u"Son Et Lumière"_s));
        QCOMPARE(gate->counts(), (Counts{1, 0, 0, 1}));
        QVERIFY(scannerBodies.isEmpty());

        // The agent's dialog opens with its field focused and its text selected.
        QVERIFY(EventFixture::click(gate, u"agentChip"_s));
        auto* dialog = f.overlay<SheetScaffold>();
        QVERIFY(dialog);
        auto* field = dialog->findChild<QLineEdit*>(u"nomAgent"_s);
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), u"Agent"_s);
        grabSizes(u"agent_dialog"_s);
        QTest::keyClicks(field, u"Moussa"_s);
        QCOMPARE(field->text(), u"Moussa"_s);
        QVERIFY(EventFixture::click(dialog, u"valider"_s));
        QTRY_COMPARE(gate->agentNom(), u"Moussa"_s);
        clock->advance(3000ms);
        QTRY_VERIFY(!testenv::shownOverlay<SheetScaffold>(f.nav()));
        typeKeys(u"TAVIK-ok\n"_s, 500);
        QTRY_COMPARE(scannerBodies.size(), 1);
        QCOMPARE(scannerBodies[0], (QJsonObject{{"codeQr", "TAVIK-ok"}, {"agentNom", "Moussa"}}));
        QVERIFY(EventFixture::click(gate, u"arreter"_s));
    }

    // An arrival the gate records while the staff tab is open survives the tab's next change.
    void gateArrivalSurvivesTheOpenStaffTab() {
        EventFixture::store(u"personnel_r1"_s,
                            {EventFixture::membre("1", "A"), EventFixture::membre("2", "B")});
        auto* tab = f.open(new PersonnelTab(u"r1"_s, EventFixture::reservation()));
        QTRY_COMPARE(tab->counters(), (QList<int>{2, 0, 0, 2}));
        QrGateScreen* gate = openScanning();
        QVERIFY(scan(gate, u"PERS_r1_1"_s));
        PersonnelMembre added = personnel_tab::nouveauMembre(u"r1"_s);
        added.nom = u"C"_s;
        tab->_addMembre(added);
        QTRY_COMPARE(tab->counters(), (QList<int>{3, 1, 0, 2}));
        QCOMPARE(EventFixture::stored(u"personnel_r1"_s)[0].toObject().value("arriveeReelle").toString(),
                 u"2026-06-14T10:00:00.000"_s);
    }
};

QTEST_MAIN(TstQrGateScreen)
#include "tst_qr_gate_screen.moc"
