/*
 * Exercises the profile screen and the dialogs it opens, from account edits to signing out,
 * against a fake backend and fake platform services. A test first sets up the account, the lists
 * on the device and any faults, then opens the screen with openProfile(), which waits for the
 * account to be read. It clicks through real widgets and compares what is shown with the requests
 * recorded, the stored preferences and the credentials. The sign-out tests also switch accounts
 * through session::beginSession(), since the device's lists are kept per account. Timing matters
 * throughout: a fault set before the screen opens strikes the first read, one set afterwards
 * strikes the action.
 */
#include "app_root.h"
#include "core/api/api_config.h"
#include "core/api/token_storage.h"
#include "core/errors.h"
#include "core/models/invitation.h"
#include "core/offline/offline_queue.h"
#include "core/providers/provider_container.h"
#include "core/session/session_events.h"
#include "core/session/session_policy.h"
#include "features/dashboard/dashboard_providers.h"
#include "features/main/main_tab.h"
#include "features/pos/pos_fixtures.h"
#include "features/pos/pos_storage.h"
#include "features/profile/profile_providers.h"
#include "features/profile/screens/profile_dialogs.h"
#include "features/profile/screens/profile_screen.h"
#include "features/profile/screens/settings_widgets.h"
#include "open_orders.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/image_picker.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/posted_events.h"
#include "support/screen_grab.h"
#include "support/screen_probe.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/password_field.h"
#include "ui/navigation/route_names.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_mode_notifier.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/snack_bar.h"
#include "ui/widgets/toggle_switch.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using testenv::await;

namespace {

// A label that took this for rich text would draw a bold X instead of the characters. Tests
// compare the text as it stands, and expect "<" as the initial made from it.
const QString kHostile = QStringLiteral("<img src=/etc/x.png><b>X</b>");
// A name pasted from a chat: Arabic, stray direction marks, 300 letters.
const QString kArabicName =
    QStringLiteral("\u202E\u0639\u0627\u0626\u0634\u0629 \u2067\u0645\u062D\u0645\u062F\u2069 ") +
    QStringLiteral("\u0632\u064A\u0646\u0628 ").repeated(58) + QStringLiteral("\u2069");

// Every page a row of the profile may open, as blank pages named after their route.
void offerEveryPage() {
    // The route serves as both arguments, so a test can tell where a click or a sign-out led by
    // comparing the current page's objectName() with the route.
    for (const QString& name :
         {route::login, route::main, route::wallet, route::compteReception, route::walletAdmin,
          route::montantsAReverser, route::mesMontants, route::adminConsole, route::monActivite,
          route::modules, route::academie, route::privacyPolicy, route::terms, route::team})
        testenv::addStandInPage(name, name);
}

QString snack() {
    return testenv::shownSnack();
}

// Callers check the result before using it, since the dialog they expect may not have opened.
template <class Dialog> Dialog* overlay(testenv::AppFixture& f) {
    return testenv::overlayOf<Dialog>(f.nav());
}

// Passes a null parent on as a null button, so that a missing dialog ends as a failed check in
// click() and not as a crash.
QPushButton* button(QWidget* in, const char* name) {
    return in ? in->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// The check returns from this helper alone when the button is missing. The test is then marked as
// failed, but its next lines still run, so results they depend on need checks of their own.
void click(QAbstractButton* b) {
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Takes the first recorded PUT, which is also the last while a test saves once, as editAndSave()
// makes sure beforehand. Without any request, value(0) yields a default one and the comparison
// fails in the ordinary way.
QJsonObject lastProfilePut(testenv::AppFixture& f) {
    return f.backend().requestsTo("/users/me/profile", "PUT").value(0).jsonObject();
}

// Writes the employee list kept on the device. The first members are the inactive ones: with a
// count of 7 and 2 inactive, members 0 and 1 are off and five are active. Member 0 carries the
// markup name and member 1 the long Arabic one, so a list of two or more tries both. A count of 0
// stores an empty array.
void storeEmployees(testenv::Platform& env, int count, int inactive) {
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        Employee e;
        e.id = QString::number(i);
        e.nom = i == 0 ? kHostile : i == 1 ? kArabicName : QStringLiteral("Membre ") + QString::number(i);
        e.role = i % 2 ? EmployeeRole::serveur : EmployeeRole::caissier;
        e.actif = i >= inactive;
        e.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
        list.append(e.toJson());
    }
    env.preferences->setString(QString::fromLatin1(employee_model::kEmployeesKey),
                               QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

} // namespace

// Qt Test calls init() and cleanup() around each row of a _data function, not once per test
// function, so rows do not share a run of the fixture.
class TstProfileScreen : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // Refers to a member of the fixture, so it must stay declared after it: members are
    // initialised in the order of their declaration.
    testenv::Platform& env = f.env;
    // Shared with the pickers made by the factory in init(). A test queues the pictures to be
    // picked here and reads here how often one was asked for.
    std::shared_ptr<FakeImagePicker::Shared> picks;

    // init() has already started the fixture when a test calls this, so it is stopped before it
    // starts again under the role. An empty role stands for the owner in the tests below. The
    // blank pages are offered again after the new start. Call it before changing the account, as
    // sectionsFollowTheRole() does.
    void startAs(const QString& role) {
        f.stop();
        f.start({.role = role});
        offerEveryPage();
    }

    // The profile above a blank page, once the account has been read.
    ProfileScreen* openProfile() {
        // Returns null when the account is not read in time, so callers check the pointer before
        // going on. A read that failed counts as finished too, which lets noEditWhileUnread() use
        // this helper.
        auto* screen = f.open(new ProfileScreen);
        // QVERIFY leaves its function with a plain return, which this function cannot do as it
        // returns a pointer. The lambda gives the macro a void function to leave.
        [&] { QVERIFY(f.show()); }();
        // The name alone would not do as a sign: an account without a name still reads
        // "Utilisateur" once loaded. A request for /auth/me therefore counts as well, and in both
        // cases the provider must have stopped loading.
        const bool read = testenv::waitFor([&] {
            return (screen->shownName() != QStringLiteral("Utilisateur") ||
                    f.backend().count("/auth/me") > 0) &&
                   !providers().read(profileProvider).isLoading();
        });
        return read ? screen : nullptr;
    }

    // The shared body of editsSendTheField() and savedThoughRereadLost(). It fetches the columns
    // itself, so a test calling it needs a _data function with row, typed, sent and shown. The
    // flag chooses whether the account's reading after the save gets lost.
    void editAndSave(bool rereadLost) {
        QFETCH(QString, row);
        QFETCH(QStringList, typed);
        QFETCH(QJsonObject, sent);
        QFETCH(QString, shown);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        const QString name = screen->shownName();
        click(screen->tile(row));
        SheetScaffold* dialog = overlay<SheetScaffold>(f);
        QVERIFY(dialog);
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        // The row must give one text per field: two for the name, one for the phone or the email.
        // The loop below relies on this when it indexes the fields.
        QCOMPARE(fields.size(), typed.size());
        for (int i = 0; i < typed.size(); ++i) {
            // keyClicks() adds to what a field holds, so the field is emptied first.
            fields[i]->clear();
            QTest::keyClicks(fields[i], typed[i]);
        }
        // Set this late so that it strikes the reading after the save. Any earlier, openProfile()
        // would have used it up on the first reading of the account.
        if (rereadLost)
            f.backend().dropNext("/auth/me");
        click(button(dialog, "enregistrer"));
        QTRY_COMPARE(f.backend().count("/users/me/profile", "PUT"), 1);
        QCOMPARE(lastProfilePut(f), sent);
        // The row must show the saved value even when the account could not be read again, so this
        // check comes before the two cases part.
        QTRY_COMPARE(screen->tile(row)->subtitle(), shown);
        if (!rereadLost) {
            // A save that is read back says nothing: the new value in the row is the confirmation.
            QVERIFY(!SnackBar::current());
            return;
        }
        QTRY_VERIFY2(snack().startsWith("Modifications enregistrées. Impossible de relire votre profil : "),
                     qPrintable(snack()));
        QVERIFY(!screen->findChild<ErrorView*>("erreurProfil")->isVisible());
        QVERIFY(!screen->shownName().isEmpty());
        // Editing the name changes the header as well. For the other rows the header must keep the
        // name it had, and not fall back to a placeholder because the reading failed.
        if (row != "Nom complet")
            QCOMPARE(screen->shownName(), name);
        QVERIFY(screen->tile(row)->isEnabled());
    }

    // One reservation written offline, waiting in the queue.
    void queueOneWrite() {
        // Starts the backend's list empty, so that a reservation found there later can be put down
        // to the queued write.
        f.backend().setCollection("/event/reservations", {});
        const auto queue = providers().read(pendingWritesProvider.notifier());
        // Waits until the write is in the queue. The sign-out question counts the queued writes,
        // so it must not open before that.
        await(queue->enqueue(PendingWrite::create(
            "POST", "/event/reservations", QJsonObject{{"nomEvenement", "Gala"}}, "Gala", "reservation")));
    }

    // The sign-out question, asked from the profile's "Se déconnecter" button.
    _SignOutDialog* askSignOut(ProfileScreen** shown = nullptr) {
        // Yields null when the profile did not open, and may yield null when the dialog did not. A
        // test that needs the screen afterwards passes a pointer to receive it, which is set to
        // null in the first case.
        ProfileScreen* screen = openProfile();
        if (shown)
            *shown = screen;
        if (!screen)
            return nullptr;
        QTest::mouseClick(screen->findChild<QPushButton*>("seDeconnecter"), Qt::LeftButton);
        return overlay<_SignOutDialog>(f);
    }

    // What the window shows now, in both themes, at a few window sizes.
    void grabBothThemes(const QString& name) { testenv::grabAtScreenSizes(f.nav(), name); }

private slots:
    void init() {
        f.start();
        offerEveryPage();
        // This one space is what the "1 espace" in several tests comes from.
        f.backend().setCollection("/event/espaces", {QJsonObject{{"id", "1"}, {"nom", "Salle"}}});
        picks = std::make_shared<FakeImagePicker::Shared>();
        // A new picker may be made for each use, but they share the same state, so the queue and
        // the record of requests outlive a single picker.
        platform::setImagePickerFactory([this] { return std::make_unique<FakeImagePicker>(picks); });
    }
    void cleanup() {
        // The factory captures this test object, so it is taken out again rather than left in
        // place between tests.
        platform::setImagePickerFactory({});
        f.stop();
    }

    void sectionsFollowTheRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("payments");
        const QStringList owner{"Mon compte", "Mes espaces", "Mon équipe", "Paiements", "Configuration",
                                "Aide",       "Réglages",    "Sécurité",   "Légal"};
        QStringList ownerAdmin = owner;
        // Position 4 puts "Administration" between "Paiements" and "Configuration".
        ownerAdmin.insert(4, "Administration");
        const QStringList staff{"Mon compte", "Mes espaces", "Aide", "Réglages", "Sécurité", "Légal"};
        QStringList staffAdmin = staff;
        // Without "Mon équipe" and "Paiements" in the staff's list, position 2 puts it between
        // "Mes espaces" and "Aide".
        staffAdmin.insert(2, "Administration");
        const QStringList own{"Mon portefeuille", "Compte de réception", "Mes montants à recevoir"};
        // An administrator gets the two rows for handling other people's money in place of "Mon
        // portefeuille" and "Mes montants à recevoir". "Compte de réception" is common to both
        // lists.
        const QStringList adminRows{"Compte de réception", "Retraits & commissions", "Montants à reverser"};
        QTest::newRow("owner") << "" << false << owner << own;
        QTest::newRow("gerant") << "gerant" << false << owner << own;
        QTest::newRow("manager admin") << "manager" << true << ownerAdmin << adminRows;
        QTest::newRow("owner admin") << "" << true << ownerAdmin << adminRows;
        QTest::newRow("caissier") << "caissier" << false << staff << QStringList();
        // Being an administrator adds that section to a staff role but does not open the payments:
        // the expected list of payment rows stays empty.
        QTest::newRow("securite admin") << "securite" << true << staffAdmin << QStringList();
        QTest::newRow("serveur") << "serveur" << false << staff << QStringList();
    }
    void sectionsFollowTheRole() {
        QFETCH(QString, role);
        QFETCH(bool, admin);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, payments);
        startAs(role);
        // Set between startAs() and openProfile(): the restart comes first, and the account must
        // be complete before the screen reads it.
        f.accounts().meIsPlatformAdmin = admin;
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        QTRY_COMPARE(screen->sectionsShown(), sections);
        QStringList shownPayments;
        // The expected lists follow the order of these titles, so a title added here needs the
        // same place there. isVisibleTo() asks whether a row would show within the screen, so rows
        // scrolled out of view count too.
        for (const char* title : {"Mon portefeuille", "Compte de réception", "Retraits & commissions",
                                  "Montants à reverser", "Mes montants à recevoir"})
            if (screen->tile(QString::fromUtf8(title))->isVisibleTo(screen))
                shownPayments << QString::fromUtf8(title);
        QCOMPARE(shownPayments, payments);
    }

    void headerAndRowsShowTheRecord_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("nameRow");
        QTest::addColumn<QString>("phoneRow");
        QTest::addColumn<QString>("emailRow");
        // The initials are put in capitals while the name is shown as recorded: "awa Koné" gives
        // "AK".
        QTest::newRow("full") << QJsonObject{{"firstName", "awa"},
                                             {"lastName", "Koné"},
                                             {"email", "a@b.ci"},
                                             {"phone", "0707"}}
                              << "awa Koné"
                              << "AK"
                              << "awa Koné"
                              << "0707"
                              << "a@b.ci";
        // An account without a name reads differently in two places: the header says "Utilisateur"
        // with "?" as the badge, while the row for the name shows a dash.
        QTest::newRow("empty") << QJsonObject{{"firstName", ""}, {"lastName", ""}} << "Utilisateur"
                               << "?"
                               << "—"
                               << "Non renseigné"
                               << "—";
        QTest::newRow("last name only") << QJsonObject{{"lastName", "Koné"}} << "Koné"
                                        << "K"
                                        << "Koné"
                                        << "Non renseigné"
                                        << "—";
        // The address of the picture is two spaces here, which must count as no photo. With no
        // last name, the badge has a single character, the "<" that opens the name.
        QTest::newRow("hostile") << QJsonObject{{"firstName", kHostile},
                                                {"lastName", ""},
                                                {"avatarUrl", "  "}}
                                 << kHostile << "<" << kHostile << "Non renseigné"
                                 << "—";
    }
    void headerAndRowsShowTheRecord() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QFETCH(QString, nameRow);
        QFETCH(QString, phoneRow);
        QFETCH(QString, emailRow);
        // Added to every row of the data, so the rows list just the fields that matter to them.
        user.insert("id", "me");
        f.accounts().me = user;
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        QTRY_COMPARE(screen->shownName(), name);
        QCOMPARE(screen->avatar()->initials(), initials);
        QVERIFY(!screen->avatar()->showsPhoto());
        QCOMPARE(screen->tile("Nom complet")->subtitle(), nameRow);
        QCOMPARE(screen->tile("Téléphone")->subtitle(), phoneRow);
        QCOMPARE(screen->tile("Email")->subtitle(), emailRow);
        // Waited for on its own: openProfile() waits for the account, not for the spaces.
        QTRY_COMPARE(screen->tile("Espaces actifs")->subtitle(), QStringLiteral("1 espace"));
        // Data stays plain text, never markup.
        for (QLabel* label : screen->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A backend out of reach is said, with "Réessayer"; nothing in its place reads as the account's
    // own (no "Utilisateur", no "Non renseigné", no empty team).
    void failedReadsAreSaidAndRetried_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << "500";
        QTest::newRow("unreachable") << "drop";
    }
    // The three readings fail together, and a single retry must bring them all back. The account
    // and the team member are set up first, so that the second half of the test has something to
    // find.
    void failedReadsAreSaidAndRetried() {
        QFETCH(QString, failure);
        f.accounts().me = QJsonObject{{"id", "me"}, {"firstName", "Aya"}, {"lastName", "Kouassi"}};
        f.backend().setCollection("/event/equipe",
                                  {QJsonObject{{"id", "9"}, {"nom", "Koffi"}, {"statut", "ACTIVE"}}});
        // With -1 the faults last until clearFaults(). A single fault could be used up by one
        // reading, and a later one would then succeed and hide the error being tested.
        for (const char* path : {"/auth/me", "/event/espaces", "/event/equipe"}) {
            if (failure == "drop")
                f.backend().dropNext(path, -1);
            else
                f.backend().failNext(500, path, -1);
        }
        auto* screen = f.open(new ProfileScreen);
        QVERIFY(f.show());
        auto* error = screen->findChild<ErrorView*>("erreurProfil");
        QVERIFY(error);
        QTRY_VERIFY(error->isVisible());
        QVERIFY2(error->message().startsWith("Impossible de charger votre profil : "),
                 qPrintable(error->message()));
        // A dash stands for "not known". It differs from "Non renseigné", which says that the
        // account was read and has no phone number.
        QTRY_COMPARE(screen->tile("Espaces actifs")->subtitle(), QStringLiteral("—"));
        QCOMPARE(screen->shownName(), QString());
        QCOMPARE(screen->tile("Nom complet")->subtitle(), QStringLiteral("—"));
        QCOMPARE(screen->tile("Téléphone")->subtitle(), QStringLiteral("—"));
        _TeamPreviewCard* card = screen->teamPreview();
        // The team is read apart from the account, so its failure is waited for separately before
        // the card is checked for the empty-team text.
        QTRY_VERIFY(card->shownTexts().contains("Impossible de charger l'équipe"));
        QVERIFY(!card->shownTexts().contains("Aucun employé pour l'instant"));
        QVERIFY(!SnackBar::current());
        grabBothThemes("profile_offline");

        f.backend().clearFaults();
        // The button belongs to the error about the account, yet the spaces and the team must come
        // back with it, as the checks below show.
        click(error->retryButton());
        QTRY_COMPARE(screen->shownName(), QStringLiteral("Aya Kouassi"));
        QVERIFY(!error->isVisible());
        QTRY_COMPARE(screen->tile("Espaces actifs")->subtitle(), QStringLiteral("1 espace"));
        QTRY_VERIFY(card->shownTexts().contains("1 Actifs"));
    }

    // The team can fail alone: the card says so and reads it again itself.
    void teamCardRetriesItsOwnFailure() {
        // Here the account and the spaces load normally, so the error view of the page is not
        // involved and the retry has to come from the card.
        f.backend().setCollection("/event/equipe",
                                  {QJsonObject{{"id", "9"}, {"nom", "Koffi"}, {"statut", "ACTIVE"}}});
        f.backend().failNext(503, "/event/equipe", -1);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        _TeamPreviewCard* card = screen->teamPreview();
        QPushButton* retry = nullptr;
        // The assignment is part of the condition that is polled, so the button is looked up anew
        // at each try and is at hand once it appears.
        QTRY_VERIFY((retry = card->findChild<QPushButton*>("reessayerEquipe")));
        f.backend().clearFaults();
        click(retry);
        QTRY_VERIFY(card->shownTexts().contains("1 Total"));
        // The retry button has to go once the team is read, as teamPreview() takes its presence as
        // the sign of a list that is not the backend's.
        QVERIFY(!card->findChild<QPushButton*>("reessayerEquipe"));
    }

    // Calls the functions that write the subtitles directly, without a screen or a backend.
    void summaries_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("no live promotion")
            << "promotions" << QJsonObject{{"items", QJsonArray{QJsonObject{{"live", false}}}}}
            << "Mettez vos espaces en avant sur Tavikplace";
        // Only live promotions count: of the three here, two are live.
        QTest::newRow("two live") << "promotions"
                                  << QJsonObject{{"items", QJsonArray{QJsonObject{{"live", true}},
                                                                      QJsonObject{{"live", false}},
                                                                      QJsonObject{{"live", true}}}}}
                                  << "2 promotion(s) en cours";
        QTest::newRow("no items") << "promotions" << QJsonObject{}
                                  << "Mettez vos espaces en avant sur Tavikplace";
        // Replies awaited come before open disputes: with 1 awaited and 3 open, the text speaks of
        // the 1.
        QTest::newRow("awaiting first")
            << "disputes" << QJsonObject{{"awaitingReply", 1}, {"open", 3}} << "1 réponse(s) attendue(s)";
        QTest::newRow("open") << "disputes" << QJsonObject{{"open", 3}} << "3 en cours";
        QTest::newRow("none") << "disputes" << QJsonObject{} << "Aucun litige en cours";
    }
    void summaries() {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, text);
        // Both functions take the same type, so one pointer can hold either and the checks below
        // serve the two kinds.
        const auto summary = kind == "promotions" ? profile_text::promotions : profile_text::disputes;
        QCOMPARE(summary(AsyncValue<QJsonObject>::fromData(answer)), text);
        // While loading, the text is an ellipsis, so it cannot be mistaken for "none".
        QCOMPARE(summary(AsyncValue<QJsonObject>::loading()), QStringLiteral("…"));
    }

    // The typed texts go into the dialog's fields in order, and the JSON is the whole body
    // expected in the PUT: a field added to the body by mistake fails the comparison.
    void editsSendTheField_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<QString>("shown"); // the row's subtitle afterwards
        // Spaces at both ends are removed before sending: "  Fatou " goes out as "Fatou".
        QTest::newRow("name") << "Nom complet" << QStringList{"  Fatou ", " Bamba"}
                              << QJsonObject{{"firstName", "Fatou"}, {"lastName", "Bamba"}} << "Fatou Bamba";
        // Emptied fields are sent as empty strings, not left out, since that is how a name gets
        // erased. The field holding a single space counts as empty too.
        QTest::newRow("names emptied") << "Nom complet" << QStringList{"", " "}
                                       << QJsonObject{{"firstName", ""}, {"lastName", ""}} << "—";
        // The outer spaces go, the ones between the digits stay.
        QTest::newRow("phone") << "Téléphone" << QStringList{" 07 07 12 34 56 "}
                               << QJsonObject{{"phone", "07 07 12 34 56"}} << "07 07 12 34 56";
        QTest::newRow("phone emptied")
            << "Téléphone" << QStringList{""} << QJsonObject{{"phone", ""}} << "Non renseigné";
        QTest::newRow("email") << "Email" << QStringList{"fatou@tavik.ci"}
                               << QJsonObject{{"email", "fatou@tavik.ci"}} << "fatou@tavik.ci";
    }
    void editsSendTheField() { editAndSave(false); }
    // Saved, but the re-read that follows is lost: the account stays shown as saved, and the save
    // is said with the failure, not swapped for "Impossible de charger votre profil".
    void savedThoughRereadLost_data() { editsSendTheField_data(); }
    void savedThoughRereadLost() { editAndSave(true); }

    // An account that could not be read cannot be edited: no dialog opens blank to write blanks.
    void noEditWhileUnread() {
        // The fault lasts for the whole test, so a repeated reading cannot make the rows editable
        // halfway through.
        f.backend().failNext(500, "/auth/me", -1);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        QTRY_VERIFY(screen->findChild<ErrorView*>("erreurProfil")->isVisible());
        for (const char* row : {"Nom complet", "Téléphone", "Email"}) {
            QVERIFY(!screen->tile(row)->isEnabled());
            // Calls the button's own click(), which does nothing on a disabled button. The events
            // are run afterwards, so a dialog opened with a delay would be caught as well.
            screen->tile(row)->click();
            testenv::runPosted();
            QVERIFY2(!f.nav()->currentOverlay(), row);
        }
        QCOMPARE(f.issuedCount("/users/me/profile"), 0);
    }

    // Opening the dialog and leaving it must not write the unchanged value back.
    void cancelledEditSendsNothing() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Téléphone"));
        auto* dialog = overlay<_EditDialog>(f);
        QVERIFY(dialog);
        click(button(dialog, "annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/users/me/profile"), 0);
    }

    void refusedEditShowsTheBackendsText_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("text");
        // Just the beginning of the message is compared, up to the status.
        QTest::newRow("refused") << "400"
                                 << "Erreur : (400): ";
        // Cut off once sent, the edit may have been carried out: never said failed.
        QTest::newRow("offline") << "drop" << kUncertainWrite;
    }
    void refusedEditShowsTheBackendsText() {
        QFETCH(QString, backend);
        QFETCH(QString, text);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Email"));
        auto* dialog = overlay<_EditDialog>(f);
        QVERIFY(dialog);
        dialog->field()->setText("awa@nouveau.ci");
        // Set while the dialog is open and the account already read, so the save is the request
        // that meets the fault.
        if (backend == "drop")
            f.backend().dropNext("/users/me/profile");
        else
            f.backend().failNext(400, "/users/me/profile");
        click(button(dialog, "enregistrer"));
        QTRY_VERIFY2(snack().startsWith(text), qPrintable(snack()));
        QCOMPARE(SnackBar::current()->background(), AppColors::error());
        // The row must keep the address read from the account. Showing the typed one would suggest
        // that it had been saved.
        QCOMPARE(screen->tile("Email")->subtitle(), QStringLiteral("awa@tavik.ci"));
    }

    void photoAndLogoGoToTheImageHost_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("saved"); // where the address is saved
        QTest::addColumn<QString>("snackText");
        QTest::newRow("photo") << "avatar"
                               << "/users/me/profile"
                               << "Photo mise à jour";
        QTest::newRow("logo") << "Logo de l'établissement"
                              << "/organization/branding"
                              << "Logo enregistré";
    }
    // Follows a picture from the picker to the image host, and its address from there to the
    // account or the establishment. The same steps serve both entries, which differ in the button,
    // the path for saving, the name of the field and the text at the end.
    void photoAndLogoGoToTheImageHost() {
        QFETCH(QString, row);
        QFETCH(QString, saved);
        QFETCH(QString, snackText);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        // The avatar is a button of another type than the rows, so the cast gives both branches
        // one type.
        QAbstractButton* target =
            row == "avatar" ? static_cast<QAbstractButton*>(screen->avatar()) : screen->tile(row);
        // Waits until the row says that there is no logo yet. The last check of the logo case
        // depends on seeing this text change.
        QTRY_COMPARE(screen->tile("Logo de l'établissement")->subtitle(),
                     QStringLiteral("Ajouter votre logo (affiches QR)"));

        // Nothing picked: nothing sent, nothing said.
        picks->queued.append(std::nullopt);
        // The click must still reach the picker, which the count of 1 shows. The checks after it
        // then prove that a cancelled choice stops there.
        click(target);
        QTRY_COMPARE(picks->asked.size(), 1);
        testenv::runPosted(); // the cancel is handled
        QCOMPARE(f.issuedCount("image/upload"), 0);
        QVERIFY(!SnackBar::current());

        const QByteArray bytes = testenv::imageBytes(Qt::red, {8, 8}, "JPG");
        // The path is a Windows one with a user's folder in it. The upload may carry the file's
        // name but nothing of the folders, so the checks below look for "moi.jpg" and for the
        // absence of "Users".
        picks->queued.append(PickedImage{"C:\\Users\\awa\\Images\\moi.jpg", bytes});
        click(target);
        QTRY_COMPARE(snack(), snackText);
        const FakeRequest upload = f.backend().requestsTo("image/upload", "POST").value(0);
        QVERIFY(upload.body.contains("filename=\"moi.jpg\""));
        QVERIFY(!upload.body.contains("Users"));
        // Looks for a form field as multipart data writes it: the header, an empty line, then the
        // value. Finding the value alone would not show that it belongs to this field.
        QVERIFY(upload.body.contains("name=\"upload_preset\"\r\n\r\ntavik_unsigned\r\n"));
        const QJsonObject body = f.backend().requestsTo(saved, "PUT").value(0).jsonObject();
        const QString address = body.value(row == "avatar" ? "avatarUrl" : "logoUrl").toString();
        // The address saved has to be one on the image host, not the path on the device.
        QVERIFY2(address.startsWith(f.backend().origin().toString() + "/images/"), qPrintable(address));
        if (row == "avatar")
            QTRY_VERIFY(screen->avatar()->showsPhoto());
        else
            QTRY_COMPARE(screen->tile("Logo de l'établissement")->subtitle(),
                         QStringLiteral("Ajouté — apparaît sur vos affiches QR"));
    }

    // A photo or logo that fails says so in one red snack bar; a backend
    // refusal keeps its whole text form.
    void failedImageSaysSo_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("failing"); // the request that fails
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("upload refused")
            << "Logo de l'établissement"
            << "image/upload" << 500 << "Erreur : Échec de l'envoi de l'image (500).";
        QTest::newRow("logo refused")
            << "Logo de l'établissement"
            << "/organization/branding" << 413 << "Erreur : ApiException(413): Erreur simulée";
        QTest::newRow("photo refused")
            << "avatar"
            << "/users/me/profile" << 400 << "Erreur : ApiException(400): Erreur simulée";
    }
    // Each row makes one step fail. The queue holds a valid picture in every case, so the failure
    // comes from the request named in the data.
    void failedImageSaysSo() {
        QFETCH(QString, row);
        QFETCH(QString, failing);
        QFETCH(int, status);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        QAbstractButton* target =
            row == "avatar" ? static_cast<QAbstractButton*>(screen->avatar()) : screen->tile(row);
        picks->queued.append(PickedImage{"/home/awa/logo.png", testenv::imageBytes(Qt::red, {8, 8}, "JPG")});
        f.backend().failNext(status, failing);
        click(target);
        QTRY_VERIFY(snack().startsWith("Erreur : "));
        // Compares with the "text" column of the current row, in full, whereas the line above
        // waits for any message of this kind.
        QTEST(snack(), "text");
        QCOMPARE(SnackBar::current()->background(), AppColors::error());
        // When the upload itself fails there is no address, so nothing may be written to the
        // establishment.
        if (failing == "image/upload")
            QCOMPARE(f.issuedCount("/organization/branding", "PUT"), 0);
    }

    // The app starts dark here. The test switches to light and back, and follows the change
    // through the row's title, the stored preference, the application's style sheet and the
    // colours of a screen that is already open.
    void themeSwitchRestylesOpenScreens() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        QTRY_VERIFY(screen->tile("Mode sombre"));
        const QString darkSheet = qApp->styleSheet();
        // The row is looked up once and the pointer kept, because its title changes with the
        // switch and a second search for "Mode sombre" would find nothing.
        auto* row = qobject_cast<_SettingsTileSwitch*>(screen->tile("Mode sombre"));
        QVERIFY(row && row->isOn());
        click(row->toggle());
        QTRY_COMPARE(row->title(), QStringLiteral("Mode clair"));
        QVERIFY(!row->isOn());
        // The preference says whether the theme is dark, so light is stored as false. An optional
        // is compared, so a preference that was never written does not pass for false.
        QTRY_COMPARE(env.preferences->getBool(ThemeModeNotifier::kPreferenceKey), std::optional<bool>(false));
        QTRY_VERIFY(qApp->styleSheet() != darkSheet);
        // Asks for the colours through the screen itself, to show that it follows the change
        // without being opened again.
        QTRY_COMPARE(AppColors::of(screen).background, AppColorsData::lightSet().background);
        click(row->toggle());
        QTRY_COMPARE(row->title(), QStringLiteral("Mode sombre"));
        QTRY_COMPARE(AppColors::of(screen).background, AppColorsData::darkSet().background);
    }

    // Turning notifications off changes the state of the page and sends no request about them.
    void notificationsSwitchIsThePagesOwn() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        auto* row = qobject_cast<_SettingsTileSwitch*>(screen->tile("Notifications"));
        QVERIFY(row && row->isOn());
        click(row->toggle());
        QVERIFY(!screen->notificationsOn());
        QVERIFY(f.issued().to("notif").isEmpty());
    }

    void premiersPasComeBack() {
        // Hidden before the profile opens, so that the row has something to bring back.
        providers().read(premiersPasVisibleProvider.notifier())->masquer();
        QVERIFY(!providers().read(premiersPasVisibleProvider));
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Réafficher les Premiers pas"));
        QVERIFY(providers().read(premiersPasVisibleProvider));
        QCOMPARE(snack(), QStringLiteral("« Premiers pas » réaffiché sur l'accueil"));
    }

    // Choosing English closes the sheet, and the row still reads "Français": the choice has no
    // effect. The second dialog is there to be read and closed.
    void languageAndAboutChangeNothing() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Langue"));
        auto* sheet = overlay<_LanguageSheet>(f);
        QVERIFY(sheet);
        click(button(sheet, "langueAnglais"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QCOMPARE(screen->tile("Langue")->subtitle(), QStringLiteral("Français"));
        click(screen->tile("À propos"));
        auto* about = overlay<_AboutDialog>(f);
        QVERIFY(about);
        QVERIFY(about->findChild<QLabel*>() != nullptr);
        click(button(about, "fermer"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
    }

    void teamPreview_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("inactive");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");
        // No list on the device and none from the backend: the team is unknown, not empty.
        QTest::newRow("none") << 0 << 0 << QStringList() << 0 << "";
        // The card shows four members at most and sums up the rest: 5 members give 4 rows and
        // "+1". No chip is expected for inactive members when there are none.
        QTest::newRow("five active") << 5 << 0 << QStringList{"5 Total", "5 Actifs"} << 4
                                     << "+1 autres membres";
        // The remainder counts members, whatever their state: 7 less the 4 shown gives "+3",
        // although two of the seven are off.
        QTest::newRow("seven, two off")
            << 7 << 2 << QStringList{"7 Total", "5 Actifs", "2 Inactifs"} << 4 << "+3 autres membres";
        // Three members fit, so there are three rows and no line about others.
        QTest::newRow("three") << 3 << 1 << QStringList{"3 Total", "2 Actifs", "1 Inactifs"} << 3 << "";
    }
    // Without the backend, the card shows the employee list kept on the device, and says why.
    void teamPreview() {
        QFETCH(int, count);
        QFETCH(int, inactive);
        QFETCH(QStringList, chips);
        QFETCH(int, rows);
        QFETCH(QString, more);
        f.backend().setCollection("/event/equipe",
                                  {QJsonObject{{"id", "9"}, {"nom", "Awa"}, {"statut", "ACTIVE"}}});
        // The collection set above holds "Awa", but its readings are dropped. Her name on the card
        // would mean that the list came from the backend after all. The high count covers repeated
        // readings.
        f.backend().dropNext("/event/equipe", 1000);
        storeEmployees(env, count, inactive);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        _TeamPreviewCard* card = screen->teamPreview();
        // Waits for the request to have been made before looking at the card, so that the texts
        // checked are not those from before the failure.
        QTRY_VERIFY(f.backend().count("/event/equipe") > 0);
        QTRY_VERIFY(card->shownTexts().size() > 0);
        QVERIFY(!card->shownTexts().contains("Awa"));
        const QStringList shown = card->shownTexts();
        for (const QString& c : chips)
            QVERIFY2(shown.contains(c), qPrintable(shown.join('|')));
        QCOMPARE(card->findChildren<QWidget*>("employeeRow").size(), rows);
        if (more.isEmpty())
            QVERIFY(!card->findChild<QLabel*>("autresMembres"));
        else
            QCOMPARE(card->findChild<QLabel*>("autresMembres")->text(), more);
        // With nothing on the device and nothing from the backend, the card must speak of a
        // failure. Saying that there are no employees would be a claim about a team nobody has
        // read.
        if (count == 0) {
            QVERIFY2(shown.contains("Impossible de charger l'équipe") &&
                         !shown.contains("Aucun employé pour l'instant"),
                     qPrintable(shown.join('|')));
        } else {
            // Member 0 has the markup name and is among the rows shown, so the characters must
            // appear as they are.
            QVERIFY(shown.contains(kHostile));
            // The device's list is said to be only that, with a way to read the backend's again.
            QTRY_VERIFY(card->findChild<QPushButton*>("reessayerEquipe"));
            QVERIFY2(card->shownTexts().contains(
                         "Impossible de charger l'équipe — liste enregistrée sur cet appareil"),
                     qPrintable(card->shownTexts().join('|')));
            // The texts are read again here, because the notice and the retry button may arrive
            // after the list: the counts must still be there beside them.
            QVERIFY(card->shownTexts().contains(chips.first()));
        }
        // Clicked in every case: the way to the team page stays open even when the card has no
        // member to show.
        click(card->footer());
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::team);
    }

    // The card shows the team as the backend lists it (the team screen's list), the members
    // waiting for their invitation to be used included, whatever the device's own list holds.
    void teamPreviewShowsTheBackendsTeam() {
        // Five members, three active and two invited, with names that strain the layout: markup,
        // 300 letters without a space, Arabic and a flag. No list is stored on the device, so the
        // names can come from the backend alone.
        QJsonArray team;
        const QStringList statuts{"ACTIVE", "ACTIVE", "PENDING", "ACTIVE", "PENDING"};
        const QStringList noms{kHostile, QString(300, QLatin1Char('m')), QStringLiteral("فاطمة الزهراء"),
                               QStringLiteral("Awa 🇨🇮"), QStringLiteral("Membre 4")};
        for (int i = 0; i < statuts.size(); ++i)
            team.append(QJsonObject{{"id", QString::number(i)},
                                    {"nom", noms[i]},
                                    {"role", i % 2 ? "serveur" : "caissier"},
                                    {"statut", statuts[i]},
                                    {"code", QStringLiteral("TAV-%1").arg(i)}});
        f.backend().setCollection("/event/equipe", team);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        _TeamPreviewCard* card = screen->teamPreview();
        QTRY_VERIFY(card->shownTexts().contains("5 Total"));
        const QStringList shown = card->shownTexts();
        for (const QString& c : {"5 Total", "3 Actifs", "2 En attente"})
            QVERIFY2(shown.contains(c), qPrintable(shown.join('|')));
        QVERIFY(!shown.contains("Aucun employé pour l'instant"));
        QVERIFY(shown.contains(kHostile));
        QCOMPARE(card->findChildren<QWidget*>("employeeRow").size(), 4);
        QCOMPARE(card->findChild<QLabel*>("autresMembres")->text(), QStringLiteral("+1 autres membres"));
        // The exact text "En attente" is the label on a member's row; the chip reads "2 En
        // attente" and is not counted. Of the two invited members, number 2 has a row and number 4
        // falls outside the four shown, hence 1.
        QCOMPARE(shown.count("En attente"), 1);
        // Scrolls the card to 60 pixels below the top of the view, so that the pictures show it.
        if (auto* scroll = screen->findChild<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint()).y() - 60);
        grabBothThemes("profile_team_card");
    }

    // A member whose account is switched off reads "Désactivé", as on the team screen, and is not
    // counted among the active ones.
    void teamCardReadsEachStanding_data() {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("actif");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("active") << "ACTIVE" << true << "Actif" << QStringList{"2 Total", "2 Actifs"};
        // The state comes from two fields together: the status is still "ACTIVE" here, and "actif"
        // being false is what makes the member "Désactivé". The chip also differs from the
        // "Inactifs" used for the list kept on the device.
        QTest::newRow("switched off")
            << "ACTIVE" << false << "Désactivé" << QStringList{"2 Total", "1 Actifs", "1 Désactivés"};
        QTest::newRow("invited") << "PENDING" << true << "En attente"
                                 << QStringList{"2 Total", "1 Actifs", "1 En attente"};
    }
    void teamCardReadsEachStanding() {
        QFETCH(QString, statut);
        QFETCH(bool, actif);
        QFETCH(QString, pill);
        QFETCH(QStringList, chips);
        // Aminata is active in every row, so the counts differ through Koffi alone: switching him
        // off turns "2 Actifs" into "1 Actifs" and adds a chip.
        f.backend().setCollection(
            "/event/equipe",
            {QJsonObject{{"id", "1"}, {"nom", "Aminata"}, {"statut", "ACTIVE"}, {"actif", true}},
             QJsonObject{{"id", "2"}, {"nom", "Koffi Mensah"}, {"statut", statut}, {"actif", actif}}});
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        _TeamPreviewCard* card = screen->teamPreview();
        QTRY_VERIFY(card->shownTexts().contains("2 Total"));
        const QStringList shown = card->shownTexts();
        for (const QString& c : chips)
            QVERIFY2(shown.contains(c), qPrintable(shown.join('|')));
        const QList<QWidget*> rows = card->findChildren<QWidget*>("employeeRow");
        QCOMPARE(rows.size(), 2);
        // Relies on the rows keeping the backend's order: Koffi is second there and second on the
        // card.
        QCOMPARE(rows[1]->findChild<QLabel*>("etatMembre")->text(), pill);
        QCOMPARE(rows[0]->findChild<QLabel*>("etatMembre")->text(), QStringLiteral("Actif"));
    }

    // The badge of a name pasted with a direction mark before it draws the
    // name's first letter, as the plain name's badge does.
    void teamBadgeDrawsTheFirstLetter() {
        // Draws a card with one employee and returns the picture of the badge, so that two names
        // can be compared by what is painted. The card is gone when the lambda returns, but the
        // image remains valid.
        const auto badgeOf = [](const QString& nom) {
            _TeamPreviewCard card;
            Employee e;
            e.nom = nom;
            e.role = EmployeeRole::caissier;
            card.showEmployees(AsyncValue<QList<Employee>>::fromData({e}));
            card.resize(360, 300);
            card.show();
            const QWidget* row = card.findChild<QWidget*>(QStringLiteral("employeeRow"));
            // The badge has no name to search for, so it is recognised by its size of 34 by 34. If
            // that size changes in the card, it must change here too.
            for (QWidget* w : row ? row->findChildren<QWidget*>() : QList<QWidget*>())
                if (w->size() == QSize(34, 34))
                    return w->grab().toImage();
            // An empty image means that no badge was found. It is ruled out for the plain name
            // below, since two empty images would be equal and prove nothing.
            return QImage();
        };
        const QImage plain = badgeOf(QStringLiteral("Awa"));
        QVERIFY(!plain.isNull());
        // The marks are invisible: a right-to-left mark in the first name, and a pair that
        // isolates the second. Taken as the first letter, such a mark would leave the badge
        // without its "A".
        for (const QString& nom : {QStringLiteral("\u200FAwa"), QStringLiteral("\u2068Awa\u2069")})
            QCOMPARE(badgeOf(nom), plain);
    }

    void voirLandsOnTheSpacesTab() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        // Leaving the page may delete it, and the pointer then turns null. The wait below accepts
        // both outcomes: deleted, or alive but no longer in the navigator.
        QPointer<ProfileScreen> alive(screen);
        click(screen->findChild<QPushButton*>("voir"));
        QTRY_VERIFY(!alive || !f.nav()->contains(alive));
        // The provider holds a position, and what stands there depends on the tabs currently
        // offered, so the position is looked up in that list instead of being compared with a
        // fixed number.
        const QList<MainTab> tabs = main_screen::currentDestinations();
        const int at = providers().read(mainTabProvider);
        QVERIFY(at < tabs.size());
        QCOMPARE(tabs[at], MainTab::espaces);
    }

    void passwordChange_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("text");
        QTest::newRow("changed") << QStringList{"secret123", "nouveau-123", "nouveau-123"} << true
                                 << "Mot de passe modifié avec succès";
        // Passwords are not trimmed: the extra space makes the confirmation differ, and the
        // dialog's check stops the request.
        QTest::newRow("trailing space") << QStringList{"secret123", "nouveau-123", "nouveau-123 "} << false
                                        << "Les mots de passe ne correspondent pas";
        QTest::newRow("wrong current")
            << QStringList{"faux", "nouveau-123", "nouveau-123"} << true << "Erreur : (400): ";
        // Empty fields agree with each other, so they pass the comparison. The request goes out
        // and the refusal comes from the backend.
        QTest::newRow("all empty") << QStringList{"", "", ""} << true << "Erreur : (400): ";
    }
    void passwordChange() {
        QFETCH(QStringList, typed);
        QFETCH(bool, sent);
        QFETCH(QString, text);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Changer le mot de passe"));
        auto* dialog = overlay<_ChangePasswordDialog>(f);
        QVERIFY(dialog);
        // The dialog may be deleted once it has been confirmed, so the fields are read afterwards
        // only while this pointer is still set.
        QPointer<_ChangePasswordDialog> alive(dialog);
        const QList<PasswordField*> fields{dialog->current(), dialog->next(), dialog->confirmation()};
        for (int i = 0; i < 3; ++i) {
            // Checked before typing, so that the passwords are never shown as they are entered.
            QCOMPARE(fields[i]->echoMode(), QLineEdit::Password);
            QTest::keyClicks(fields[i], typed[i]);
        }
        click(button(dialog, "confirmer"));
        // The typed passwords do not stay in the dialog.
        for (PasswordField* field : fields)
            QVERIFY(!alive || field->text().isEmpty());
        QTRY_VERIFY2(snack().startsWith(text), qPrintable(snack()));
        const QList<FakeRequest> requests = f.backend().requestsTo("/auth/change-password", "POST");
        // Compared after the message has appeared, when the outcome is settled: one request if the
        // two new passwords agreed, none otherwise.
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(requests[0].jsonObject(),
                     (QJsonObject{{"currentPassword", typed[0]}, {"newPassword", typed[1]}}));
        // The session is kept.
        QVERIFY(env.credentials->peek("access_token"));
        QVERIFY(f.nav()->contains(screen));
    }

    // Text typed before "Annuler" must not lead to a request.
    void dismissedPasswordDialogSendsNothing() {
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        click(screen->tile("Changer le mot de passe"));
        auto* dialog = overlay<_ChangePasswordDialog>(f);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->current(), "x");
        click(button(dialog, "annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        testenv::runPosted(); // the dialog's answer is handled
        QCOMPARE(f.issuedCount("/auth/change-password"), 0);
    }

    void signOut_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("unsent");
        QTest::addColumn<bool>("offline");
        QTest::newRow("icon") << "deconnexionIcone" << false << false;
        QTest::newRow("button") << "seDeconnecter" << false << false;
        QTest::newRow("offline, unsent kept until told") << "seDeconnecter" << true << true;
        QTest::newRow("button with unsent") << "seDeconnecter" << true << false;
    }
    // Asks to sign out twice: the first question is cancelled and must leave the session whole,
    // the second is confirmed. The rows vary the button used, whether a write is waiting in the
    // queue, and whether the backend can be reached.
    void signOut() {
        QFETCH(QString, entry);
        QFETCH(bool, unsent);
        QFETCH(bool, offline);
        if (unsent) {
            // The write is queued before the profile opens, so that the question finds it when it
            // is asked.
            f.backend().setCollection("/event/reservations", {});
            const auto queue = providers().read(pendingWritesProvider.notifier());
            await(queue->enqueue(PendingWrite::create("POST", "/event/reservations",
                                                      QJsonObject{{"nomEvenement", "Gala"}}, "Gala",
                                                      "reservation")));
        }
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        // The connection is cut once the account has been read, since openProfile() needs the
        // backend. From then on the device reports being offline and the requests are dropped,
        // whatever their path.
        if (offline) {
            env.connectivity->setOffline(true);
            f.backend().dropNext({}, -1);
        }
        QAbstractButton* start = screen->findChild<QAbstractButton*>(entry);
        click(start);
        auto* dialog = overlay<_SignOutDialog>(f);
        QVERIFY(dialog);
        // The warning and the button to send first belong together: both appear when work is
        // waiting and both stay hidden otherwise.
        QCOMPARE(dialog->unsentLabel()->isVisibleTo(dialog), unsent);
        QCOMPARE(dialog->sendFirst()->isVisibleTo(dialog), unsent);
        if (unsent)
            QVERIFY(dialog->unsentLabel()->text().startsWith("1 modification n'a pas encore été envoyée."));

        // "Annuler" changes nothing.
        click(button(dialog, "annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        QVERIFY(env.credentials->peek("access_token"));
        QVERIFY(f.nav()->contains(screen));
        QTRY_VERIFY(!f.nav()->findChild<_SignOutDialog*>()); // the closing dialog has faded out

        click(start);
        dialog = overlay<_SignOutDialog>(f);
        QVERIFY(dialog);
        // Confirmed without sending first. Even offline this must reach the sign-in page with the
        // token gone, so the sign-out cannot depend on an answer from the backend.
        click(button(dialog, "deconnexion"));
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        QVERIFY(!env.credentials->peek("access_token"));
        // The sign-in page alone: nothing of the session lies beneath it.
        QVERIFY(!f.nav()->close(f.nav()->currentPage()));
        QCOMPARE(f.nav()->currentPage()->objectName(), route::login);
        // Offline, the request is dropped on its way, so its arrival is checked just for the rows
        // with a connection.
        if (!offline)
            QCOMPARE(f.backend().count("/auth/logout", "POST"), 1);
    }

    // Sending and signing out form one step here: the test does not confirm a second time.
    void sendFirstSendsTheUnsentWork() {
        queueOneWrite();
        auto* dialog = askSignOut();
        QVERIFY(dialog);
        QCOMPARE(
            dialog->unsentLabel()->text(),
            "1 modification n'a pas encore été envoyée. Si vous vous déconnectez maintenant, ces données "
            "restent sur cet appareil et seront envoyées quand ce compte se reconnectera.");
        click(dialog->sendFirst());
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        // One request and one stored reservation: the write arrived, and it was not sent twice.
        QCOMPARE(f.backend().count("/event/reservations", "POST"), 1);
        QCOMPARE(f.backend().collection("/event/reservations").size(), 1);
    }

    // The tills' open orders are counted in the question and set aside for
    // the account once the user signs out; nothing can be sent for them.
    // "Mon profil" and the sign-out question with an ordinary account, a
    // hostile name, the backend refusing connections, and an email refused
    // under its field: the dialogs' buttons stay in reach at 600 px high and
    // nothing widens the window; pictures of each.
    void profileAndSignOutKeepTheirActions_data() { testenv::stateRows(); }
    void profileAndSignOutKeepTheirActions() {
        QFETCH(QString, state);
        // The session begins before the lists are written, so that they belong to this account
        // when the question counts them.
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        // The address becomes 300 letters before the "@". With the long names this gives the
        // header its hardest case, which the checks on line breaks below are about.
        if (state == "nom") {
            f.accounts().me.insert("firstName", testenv::overriddenName());
            f.accounts().me.insert("lastName", testenv::overriddenName());
            f.accounts().me.insert("email", QString(300, 'a') + "@tavik.ci");
        }
        // These records, the queued write and the open orders fill the question with its texts, so
        // that it is tall when its buttons are checked in a window 600 pixels high.
        env.preferences->setString("personnel_r1", R"([{"id":"1"}])");
        env.preferences->setString("devis_list", R"([{"id":"d1"},{"id":"d2"},{"id":"d3"}])");
        env.preferences->setString("options_additionnelles", R"([{"id":"o1"},{"id":"o2"}])");
        queueOneWrite();
        openTwoOrders();
        f.nav()->window()->resize(860, 600);
        // Set before the screen opens, so that its first readings already go there.
        if (state == "hors-ligne")
            ApiConfig::setBaseUrl(QUrl("http://127.0.0.1:1/api/v1")); // nothing listens there
        ProfileScreen* screen = nullptr;
        // openProfile() is not used for this state: the requests go to another address and never
        // reach the backend whose count it looks at. The visible error is the sign that the
        // reading is over.
        if (state == "hors-ligne") {
            screen = f.open(new ProfileScreen);
            QVERIFY(f.show());
            QTRY_VERIFY(screen->findChild<ErrorView*>("erreurProfil")->isVisible());
        } else {
            screen = openProfile();
            QVERIFY(screen);
        }
        // The list names what cannot be reached, and the check prints it. A failure leaves the
        // lambda and not the test, so the remaining pictures are still taken.
        const auto inReach = [](QWidget* shown) {
            const QStringList wrong = testenv::outOfReachOnLowWindows(shown);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        };
        testenv::grabSheetSizes(f.nav()->window(), "profil-" + state);
        inReach(screen);
        // However long, the name takes two lines and the email one.
        QVERIFY2(screen->shownName().count('\n') <= 1, qPrintable(screen->shownName()));
        QVERIFY2(!screen->shownEmail().contains('\n'), qPrintable(screen->shownEmail()));
        for (const char* row : {"Nom complet", "Email"})
            QVERIFY2(screen->tile(row)->subtitle().count('\n') <= 1, row);
        // This state is about the email dialog and ends there, without asking to sign out.
        if (state == "refus") {
            click(screen->tile("Email"));
            auto* dialog = overlay<_EditDialog>(f);
            QVERIFY(dialog);
            dialog->field()->setText("pas un email");
            click(button(dialog, "enregistrer"));
            testenv::runPosted();
            // The same dialog must still be open once the events have run: an address refused
            // under its field does not close it.
            QVERIFY(f.nav()->currentOverlay() == dialog);
            testenv::grabSheetSizes(f.nav()->window(), "profil-email-refus");
            inReach(dialog);
            return;
        }
        QTest::mouseClick(screen->findChild<QPushButton*>("seDeconnecter"), Qt::LeftButton);
        auto* dialog = overlay<_SignOutDialog>(f);
        QVERIFY(dialog);
        testenv::grabSheetSizes(f.nav()->window(), "deconnexion-" + state);
        inReach(dialog);
    }

    // Two orders are counted although the till has three tickets, as the one without drinks is no
    // order. Nothing else is unsent in this test, so the text speaks of the orders alone.
    void signOutCountsTheOpenOrders() {
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        openTwoOrders();
        PosSessions& tills = PosSessions::instance();
        ProfileScreen* screen = nullptr;
        auto* dialog = askSignOut(&screen);
        QVERIFY(dialog);
        QVERIFY(dialog->unsentLabel()->isVisibleTo(dialog));
        QCOMPARE(dialog->unsentLabel()->text(),
                 "2 commandes en cours ne sont pas encore encaissées. Si vous "
                 "vous déconnectez maintenant, ces données restent sur cet appareil "
                 "pour ce compte.");
        // Sending first would do nothing for open orders, so the button is not offered when they
        // are all there is.
        QVERIFY(!dialog->sendFirst()->isVisibleTo(dialog));
        grabBothThemes(QStringLiteral("signout_orders"));

        click(button(dialog, "annuler"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // Cancelling must leave the till as it was, with both orders still open.
        QCOMPARE(tills.sessions().value(0)->enCours().size(), 2);
        QTRY_VERIFY(!f.nav()->findChild<_SignOutDialog*>()); // the closing dialog has faded out

        click(screen->findChild<QPushButton*>("seDeconnecter"));
        dialog = overlay<_SignOutDialog>(f);
        QVERIFY(dialog);
        click(button(dialog, "deconnexion"));
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        // After the sign-out the tills are empty in memory, so the next user does not find them.
        // Beginning a session for the same account brings the two orders back.
        QVERIFY(tills.sessions().isEmpty());
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        QCOMPARE(tills.commandesEnCours(), 2);
    }

    // The question names what stays on the device by kind; erasing it is
    // asked a second time, and "Annuler" there leaves the question as it was.
    void signOutSaysWhatStaysAndErasesOnlyWhenConfirmed() {
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        // The sales below need today's date, because the question counts the sales of the day.
        const QString today = QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz");
        // Staff for r1 and providers for r2: they are stored under separate keys but counted as
        // two reservations in one phrase.
        env.preferences->setString("personnel_r1", R"([{"id":"1"}])");
        env.preferences->setString("prestataires_r2", R"([{"id":"2"}])");
        env.preferences->setString("incidents_all", R"([{"id":"i1"}])");
        env.preferences->setString("sorties_materiel", R"([{"id":"s1"},{"id":"s2"}])");
        // The text expected below counts one till for these two entries.
        env.preferences->setString("pos_caisses", R"([{"id":"default"},{"id":"bar"}])");
        env.preferences->setString("pos_serveurs", R"([{"id":"s1"}])");
        // arg() fills every %1 in the text, so this one call dates both sales.
        env.preferences->setString(
            "pos_ventes_bar",
            QString(R"([{"id":"v1","createdAt":"%1"},{"id":"v2","createdAt":"%1"}])").arg(today));
        env.preferences->setString("devis_list", R"([{"id":"d1"},{"id":"d2"},{"id":"d3"}])");
        env.preferences->setString("crm_prospects", R"([{"id":"p1"}])");
        env.preferences->setString("options_additionnelles", R"([{"id":"o1"},{"id":"o2"}])");
        queueOneWrite();
        openTwoOrders();
        auto* dialog = askSignOut();
        QVERIFY(dialog);
        // The whole sentence is compared, so the order of the kinds, the singular and plural forms
        // and the "et" before the last one are all covered.
        QCOMPARE(dialog->heldLabel()->text(),
                 "Restent sur cet appareil, pour ce compte seulement : 2 réservations avec personnel, "
                 "prestataires "
                 "ou billetterie, 1 incident, 2 sorties de matériel, 1 caisse, 1 serveur, 2 ventes du jour, "
                 "3 devis, 1 prospect et 2 options additionnelles. Vous les retrouverez en vous reconnectant "
                 "avec ce compte ; aucun autre compte ne les voit.");
        // Unsent writes and open orders are told apart: the first sentence is about the queue, the
        // second about the tills.
        QVERIFY(
            dialog->unsentLabel()->text().startsWith("1 modification n'a pas encore été envoyée. 2 commandes "
                                                     "en cours ne sont pas encore encaissées."));
        grabBothThemes(QStringLiteral("signout_held"));

        click(button(dialog, "effacer"));
        // The type alone would not tell this sheet from another one, so the wait is for its name
        // as well.
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) &&
                    testenv::shownOverlay<SheetScaffold>(f.nav())->objectName() == "confirmerEffacement");
        auto* confirm = testenv::shownOverlay<SheetScaffold>(f.nav());
        QVERIFY(
            confirm->findChild<QLabel*>("avertissement")
                ->text()
                .contains("3 devis, 1 prospect et 2 options additionnelles. 1 modification n'a pas encore"));
        QVERIFY(confirm->findChild<QLabel*>("avertissement")
                    ->text()
                    .endsWith("Ce qui n'a pas été envoyé sera perdu."));
        grabBothThemes(QStringLiteral("signout_erase"));
        click(button(confirm, "annuler"));
        // Compares pointers: the first question itself must come back, not a new one.
        QTRY_COMPARE(testenv::shownOverlay<_SignOutDialog>(f.nav()), dialog);
        QVERIFY(env.credentials->peek("access_token"));
        QVERIFY(env.preferences->contains("devis_list"));

        click(button(dialog, "effacer"));
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) &&
                    testenv::shownOverlay<SheetScaffold>(f.nav())->objectName() == "confirmerEffacement");
        click(button(testenv::shownOverlay<SheetScaffold>(f.nav()), "effacerEtDeconnecter"));
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        QVERIFY(!env.credentials->peek("access_token"));
        // Goes through what is left rather than through what was written, so a record of a kind
        // not set up above would be noticed too. The keys accepted here are the ones that survive
        // erasing; a new one of that sort has to be added to this list.
        for (const QString& key : env.preferences->keys())
            QVERIFY2(key == "stay_connected" || key == "app_theme_dark" || key.startsWith("onboarding") ||
                         key == "session_sans_compte",
                     qPrintable(key));
        // Signing out alone would set the lists aside and bring them back here. Finding nothing
        // shows that they were erased.
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        QVERIFY(!env.preferences->contains("devis_list"));
        QCOMPARE(PosSessions::instance().commandesEnCours(), 0);
    }

    // Erasing takes the signed-in account's records only, and says so: the
    // second question counts the other accounts whose records (unsent work
    // included) stay set aside, and they do.
    void eraseLeavesOtherAccounts_data() {
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("said"); // what the second question says of them; empty: nothing
        QTest::newRow("none") << QStringList() << "";
        QTest::newRow("one")
            << QStringList{"moussa@tavik.ci"}
            << "Ce que cet appareil garde pour 1 autre compte n'est pas effacé : il reste sur "
               "cet appareil jusqu'à ce que ce compte s'y connecte et l'efface.";
        QTest::newRow("two") << QStringList{"moussa@tavik.ci", "awa@tavik.ci"}
                             << "Ce que cet appareil garde pour 2 autres comptes n'est pas effacé : il reste "
                                "sur cet appareil jusqu'à ce que chacun de ces comptes s'y connecte et "
                                "l'efface.";
    }
    // Gives several accounts the same kinds of records on one device, erases those of the one
    // signed in, and then visits the others one by one.
    void eraseLeavesOtherAccounts() {
        QFETCH(QStringList, others);
        QFETCH(QString, said);
        // Beginning the next session sets aside what the previous account had. The id in the list
        // is the account's own address, so a mix-up between accounts would show in the comparison
        // at the end.
        for (const QString& other : others) {
            session::beginSession(other);
            env.preferences->setString("devis_list", QStringLiteral(R"([{"id":"%1"}])").arg(other));
            queueOneWrite();
        }
        // Comes last, so that this is the account whose records are in place when the question is
        // asked.
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        env.preferences->setString("devis_list", R"([{"id":"demo"}])");
        queueOneWrite();
        auto* dialog = askSignOut();
        QVERIFY(dialog);
        QCOMPARE(button(dialog, "effacer")->text(), "Effacer les données de ce compte sur cet appareil");
        click(button(dialog, "effacer"));
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) &&
                    testenv::shownOverlay<SheetScaffold>(f.nav())->objectName() == "confirmerEffacement");
        auto* confirm = testenv::shownOverlay<SheetScaffold>(f.nav());
        QCOMPARE(confirm->title()->text(), "Effacer les données de ce compte sur cet appareil ?");
        // The text counts 1 quote and 1 unsent change although the device holds as many again for
        // each other account: the figures are for this account alone.
        QCOMPARE(
            confirm->findChild<QLabel*>("avertissement")->text(),
            "Tout ce que ce compte garde sur cet appareil sera supprimé définitivement, photos comprises, "
            "et ne pourra pas être retrouvé : 1 devis. 1 modification n'a pas encore été envoyée. Ce qui "
            "n'a pas été envoyé sera perdu.");
        auto* kept = confirm->findChild<QLabel*>("autresComptes");
        // With no other account the label may be missing altogether. That reads as an empty text
        // and matches the empty string in the data.
        QCOMPARE(kept ? kept->text() : QString(), said);
        if (!others.isEmpty())
            grabBothThemes(QStringLiteral("signout_erase_others"));
        click(button(confirm, "effacerEtDeconnecter"));
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        for (const QString& other : others) {
            session::beginSession(other);
            // Coming back to the account must restore both its list, unchanged, and its single
            // queued write.
            QCOMPARE(env.preferences->getString("devis_list"), QStringLiteral(R"([{"id":"%1"}])").arg(other));
            QCOMPARE(pending_queue::load().size(), 1);
        }
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        QVERIFY(!env.preferences->contains("devis_list"));
        QVERIFY(pending_queue::load().isEmpty());
    }

    // "Envoyer puis se déconnecter" after the backend has ended the session
    // (the token revoked, its renewal refused): nothing is sent, the user is
    // told so on the sign-in page, and the work stays for that account.
    void sendFirstAfterTheSessionEnded() {
        // The test goes through a session that ends by itself, so it installs the handler for that
        // case.
        app_root::installSessionExpiredHandler();
        // As the sign-in did: the lists on the device are this account's.
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        queueOneWrite();
        openTwoOrders();
        auto* dialog = askSignOut();
        QVERIFY(dialog);
        // Done once the question is open, as the profile needed a valid token to load. Both steps
        // are required: with the expired token alone, a renewal could succeed and the work would
        // be sent.
        f.backend().expireAccessTokens();
        f.backend().revokeRefreshTokens();
        // Forgets the requests so far, so that the count of sign-outs below starts here.
        f.backend().clearRequests();
        click(dialog->sendFirst());

        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        // The note comes on top of the sign-in page, after the change of page, so each has its own
        // wait.
        QTRY_VERIFY(testenv::shownOverlay<SheetScaffold>(f.nav()) &&
                    testenv::shownOverlay<SheetScaffold>(f.nav())->objectName() == "sessionTerminee");
        auto* note = testenv::shownOverlay<SheetScaffold>(f.nav());
        QCOMPARE(note->findChild<QLabel*>("travailConserve")->text(),
                 "Votre session a pris fin : rien n'a été envoyé. 1 modification n'a pas encore été envoyée. "
                 "2 commandes en cours ne sont pas encore encaissées. Ces données restent sur cet appareil "
                 "jusqu'à ce que ce compte se reconnecte : elles seront alors envoyées.");
        grabBothThemes(QStringLiteral("signout_session_ended"));
        click(button(note, "ok"));
        QTRY_VERIFY(!f.nav()->currentOverlay());
        // The note's answer is handled.
        testenv::runPosted();
        QVERIFY(f.backend().collection("/event/reservations").isEmpty()); // refused, not carried out
        // There is no session left to close on the backend, so no request for it goes out either.
        QCOMPARE(f.issuedCount("/auth/logout", "POST"), 0);
        QVERIFY(!env.credentials->peek("access_token"));
        // The write is still in the queue, which is what the note has promised. The open orders
        // are checked last, after the account begins a session again.
        QCOMPARE(pending_queue::load().size(), 1);
        QVERIFY(session::deviceListsHeld());
        session::beginSession(QStringLiteral("demo@tavik.ci"));
        QCOMPARE(PosSessions::instance().commandesEnCours(), 2);
    }

    // A team member's profile is a tab inside the main screen, not a page of its
    // own: signing out there with the backend out of reach still ends at the
    // sign-in page alone, with no token left, and no page of the session under it.
    void teamMemberSignsOutOffline() {
        startAs("caissier");
        // Built by hand instead of using the blank page for this route, because the profile has to
        // sit inside it. The route's name is still set, as for the other pages.
        auto* main = new QWidget;
        main->setObjectName(route::main);
        auto* column = new QVBoxLayout(main);
        auto* screen = new ProfileScreen(ProfileScreen::Place::Tab);
        column->addWidget(screen);
        f.openAlone(main);
        QVERIFY(f.show());
        // The account is read before the connection is cut, so the sign-out is the part that has
        // to manage without the backend.
        QTRY_VERIFY(f.backend().count("/auth/me") > 0);
        env.connectivity->setOffline(true);
        f.backend().dropNext({}, -1);
        // The main screen drops its tabs when the role goes with the session, this one with them.
        const QPointer<ProfileScreen> tab(screen);
        // Deletes the screen in the middle of its own sign-out. What remains to be done, reaching
        // the sign-in page included, must not depend on the screen still being there. The guarded
        // pointer makes a second signal harmless, as deleting null does nothing.
        const QMetaObject::Connection rebuilt = connect(
            &SessionEvents::instance(), &SessionEvents::sessionCleared, f.nav(), [tab] { delete tab; });
        click(screen->findChild<QPushButton*>("seDeconnecter"));
        auto* dialog = overlay<_SignOutDialog>(f);
        QVERIFY(dialog);
        click(button(dialog, "deconnexion"));
        QTRY_COMPARE(f.nav()->currentPage()->objectName(), route::login);
        // The sender is a single shared object that outlives the test, so the connection is
        // removed by hand.
        disconnect(rebuilt);
        QVERIFY(!env.credentials->peek("access_token"));
        // A refused close() shows that this is the last page, with no main screen beneath it.
        QVERIFY(!f.nav()->close(f.nav()->currentPage()));
        QCOMPARE(f.nav()->currentPage()->objectName(), route::login);
    }

    // Opened with a page available beneath it, the tab still must not offer a way back.
    void tabHasNoWayBack() {
        startAs("caissier");
        auto* screen = f.open(new ProfileScreen(ProfileScreen::Place::Tab));
        QVERIFY(f.show());
        QTRY_VERIFY(f.backend().count("/auth/me") > 0);
        QVERIFY(!screen->findChild<AppBar*>()->leadingButton()->isVisibleTo(screen));
    }

    // Pictures for looking at the page: both themes, narrow.
    void grabs() {
        // The markup name is there to be looked at in the pictures, in the header and again in the
        // list of employees stored next.
        f.accounts().me.insert("firstName", kHostile);
        storeEmployees(env, 6, 1);
        ProfileScreen* screen = openProfile();
        QVERIFY(screen);
        f.nav()->resize(420, 1400);
        for (const bool dark : {true, false}) {
            providers().read(themeModeProvider.notifier())->setDark(dark);
            testenv::saveGrab(f.nav(), QStringLiteral("profile_%1.png").arg(dark ? "dark" : "light"));
            // Far more than the page can scroll: the bar limits the value to its maximum, so this
            // means the end whatever the height.
            screen->findChild<QScrollArea*>()->verticalScrollBar()->setValue(100000);
            testenv::saveGrab(f.nav(), QStringLiteral("profile_%1_end.png").arg(dark ? "dark" : "light"));
            // Back to the top, as the next theme's first picture starts there.
            screen->findChild<QScrollArea*>()->verticalScrollBar()->setValue(0);
        }
        // Two wider windows, taken in both themes. The size is part of the file name, so the
        // pictures do not replace one another.
        for (const QSize size : {QSize(860, 600), QSize(860, 900)}) {
            f.nav()->resize(size);
            for (const bool dark : {true, false}) {
                providers().read(themeModeProvider.notifier())->setDark(dark);
                auto* bar = screen->findChild<QScrollArea*>()->verticalScrollBar();
                bar->setValue(bar->maximum() / 2); // the team card
                testenv::saveGrab(f.nav(), QStringLiteral("profile_%1x%2_%3.png")
                                               .arg(size.width())
                                               .arg(size.height())
                                               .arg(dark ? "dark" : "light"));
            }
        }
    }
};

QTEST_MAIN(TstProfileScreen)
#include "tst_profile_screen.moc"
