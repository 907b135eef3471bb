/*
 * Opens the registered pages and a few sheets over very long names and measures them against a
 * 1024 x 600 window. seed() fills the fake backend once and keeps a copy of its records; each test
 * then calls useNames(), which writes that copy back with long names, and installs the routes anew
 * before it opens pages with the arguments from argsFor(). The helpers at the top turn the widgets
 * they find into descriptions of faults, where an empty list or string means the layout holds. The
 * tests share one application and one Navigator, so each puts in a blank page before it opens its
 * own.
 */
#include "app_wiring.h"
#include "core/format/money_formatter.h"
#include "demo_accounts.h"
#include "demo_admin.h"
#include "demo_billetterie.h"
#include "demo_booking_links.h"
#include "demo_dashboard.h"
#include "demo_disputes.h"
#include "demo_espaces.h"
#include "demo_finance.h"
#include "demo_menu.h"
#include "demo_menu_catalogue.h"
#include "demo_menu_settings.h"
#include "demo_menu_tables.h"
#include "demo_organization.h"
#include "demo_payout.h"
#include "demo_pos.h"
#include "demo_reservations.h"
#include "features/admin/admin_routes.h"
#include "features/crm/prospect.h"
#include "features/devis/devis.h"
#include "features/espaces/screens/espace_sheets.h"
#include "features/evenement/screens/event_widgets.h"
#include "features/evenement/screens/personnel_tab.h"
#include "features/finance/screens/add_transaction_sheet.h"
#include "features/reservations/screens/signature_screen.h"
#include "platform/preference_store.h"
#include "support/app_fixture.h"
#include "support/fake_admin.h"
#include "support/fake_billetterie.h"
#include "support/fake_booking_links.h"
#include "support/fake_dashboard.h"
#include "support/fake_disputes.h"
#include "support/fake_documents.h"
#include "support/fake_espaces.h"
#include "support/fake_finance.h"
#include "support/fake_payout.h"
#include "support/fake_pos.h"
#include "support/fake_promotions.h"
#include "support/screen_grab.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/navigation/route_names.h"
#include "ui/navigation/routes.h"
#include "ui/widgets/progress_ring.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The window the pages are measured in. It is also the starting size, and the size put back after
// a test has used another one.
const QSize kSmallScreen(1024, 600);

// Long text where the data holds names: a pasted reference without a space,
// or a long sentence.
QString longText(bool spaces) {
    // 300 characters with nowhere to wrap: 9 of the word, then 291 letters. A label that neither
    // breaks nor elides it asks for its full width.
    if (!spaces)
        return u"Résidence"_s + QString(291, u'X');
    QStringList words;
    // Joined, n copies of this 22-character phrase take 23n - 1 characters: five give 114, so a
    // sixth is added (137) and the cut at 119 ends in "Gran".
    while (words.join(u' ').size() < 119)
        words.append(u"Grande salle des fêtes"_s);
    return words.join(u' ').left(119);
}

// JSON keys whose text is replaced. Text under a key not listed here keeps its seeded value, so a
// new name field has to be added to be covered.
const QStringList kNameKeys{u"nom"_s,         u"name"_s,         u"titre"_s,      u"title"_s,
                            u"clientNom"_s,   u"prenom"_s,       u"firstName"_s,  u"lastName"_s,
                            u"adresse"_s,     u"commune"_s,      u"evenement"_s,  u"libelle"_s,
                            u"designation"_s, u"nomEvenement"_s, u"reference"_s,  u"description"_s,
                            u"client"_s,      u"organisation"_s, u"nomComplet"_s, u"poste"_s};

// Walks a JSON value and returns a copy with the names replaced. Objects and arrays are entered at
// any depth; anything else, such as a bare string in an array, comes back as it was, since it has
// no key to go by.
QJsonValue lengthened(const QJsonValue& value, const QString& text) {
    if (value.isArray()) {
        QJsonArray items;
        for (const QJsonValue& item : value.toArray())
            items.append(lengthened(item, text));
        return items;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An empty name stays empty, so pages still meet the missing values of the demo. A listed
        // key that holds an object instead of text falls to the next branch and is entered.
        if (it.value().isString() && kNameKeys.contains(it.key()) && !it.value().toString().isEmpty())
            it.value() = text;
        else if (it.value().isObject() || it.value().isArray())
            it.value() = lengthened(it.value(), text);
    }
    return object;
}

// Whether a page still shows a turning ring (its data on the way).
bool loading(QWidget* window) {
    const auto widgets = window->findChildren<QWidget*>();
    // isVisible() is false under a hidden parent, so a ring on a tab that is not on display does
    // not hold up the wait.
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
        return dynamic_cast<ProgressRing*>(widget) && widget->isVisible();
    });
}

// The least size the window lets itself be made.
QSize leastSize(QWidget* window) {
    // Layout changes are normally applied when a later event arrives; activating the layout now
    // makes the minimum reflect the page just pushed.
    if (QLayout* layout = window->layout())
        layout->activate();
    // minimumSize() holds a limit set on the window, minimumSizeHint() what its content needs. The
    // larger is taken for width and height apart: 900 x 620 and 1000 x 500 give 1000 x 620.
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

// The page columns in `window` whose content is wider than they are (it
// would be cut, or scroll sideways), by the name of their page.
QStringList tooWideColumns(QWidget* window) {
    QStringList wide;
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        // Only shown areas that resize their content count as columns. One that keeps its
        // content's own width, or has its vertical bar switched off, is left out, so wide content
        // in it is not reported.
        if (!area->isVisible() || !area->widget() || !area->widgetResizable() ||
            area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        // Resizable content follows the viewport down to its minimum and no further. A minimum of
        // 1100 in a viewport of 1000 gives "colonne 1100 > 1000"; the page's name is left for the
        // caller to add.
        const int least = area->widget()->minimumSizeHint().width();
        if (least > area->viewport()->width())
            wide.append(u"colonne %1 > %2"_s.arg(least).arg(area->viewport()->width()));
    }
    return wide;
}

// Whether `rect` (in `window`'s coordinates) is shown across its whole width.
bool across(QWidget* window, const QRect& rect) {
    // QRect::right() is left + width - 1, so a rect 1024 wide at 0 ends at 1023. The vertical
    // position is not looked at, as a page may scroll down; an empty rect, such as a control
    // squeezed to nothing, fails.
    return !rect.isEmpty() && rect.left() >= 0 && rect.right() <= window->width();
}

// The named control, its tab or its label of that text in `page`: visible and
// inside the window from side to side. Empty when so, else what is wrong.
QString shownInside(QWidget* window, QWidget* page, const QString& control) {
    // A tab has no widget of its own, so its rect within the bar is mapped to the window. The
    // first tab with this text decides the answer at once, before object names and labels are
    // tried.
    for (QTabBar* tabs : page->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == control)
                return tabs->isVisible() &&
                               across(window, QRect(tabs->mapTo(window, tabs->tabRect(i).topLeft()),
                                                    tabs->tabRect(i).size()))
                           ? QString()
                           : control + u" (onglet hors de la fenêtre)"_s;
    QWidget* found = page->findChild<QWidget*>(control);
    // The QR view is found by its class and not by an object name, so the word "QrView" among a
    // row's controls stands for the type.
    for (QWidget* widget : page->findChildren<QWidget*>())
        if (control == u"QrView"_s && dynamic_cast<event_widgets::QrView*>(widget))
            found = widget;
    // Last comes a label with this text. Hidden labels are passed over, so one that exists but is
    // not shown is reported as "(introuvable)", while a hidden widget found by its object name is
    // reported as "(caché)".
    if (!found)
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == control && label->isVisible())
                found = label;
    // detailsKeepTheirControlsInView() waits for this exact ending to go away, so the two texts
    // must change together.
    if (!found)
        return control + u" (introuvable)"_s;
    if (!found->isVisible())
        return control + u" (caché)"_s;
    // A widget scrolled out of sight still counts as visible in Qt, and passes here as long as its
    // left and right edges are inside the window.
    if (!across(window, QRect(found->mapTo(window, QPoint()), found->size())))
        return control + u" (hors de la fenêtre)"_s;
    return {};
}

// The fields of `root` shown lower than they ask, or laid over their caption
// or their error line, by name.
QStringList squashedFields(QWidget* root) {
    QStringList wrong;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !(qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                      qobject_cast<QPushButton*>(widget)))
            continue;
        // The height asked for is the hint held within the widget's own limits: a hint of 40 with
        // a maximum of 32 asks for 32, so a field made low on purpose is not reported.
        const int asked =
            std::clamp(widget->sizeHint().height(), widget->minimumHeight(), widget->maximumHeight());
        if (widget->height() < asked)
            wrong.append(u"%1 (%2 px sur %3)"_s.arg(widget->objectName()).arg(widget->height()).arg(asked));
    }
    for (CaptionedField* field : root->findChildren<CaptionedField*>()) {
        if (!field->isVisible())
            continue;
        // Hidden parts are dropped before neighbours are compared, so without an error line only
        // the caption and the input are checked against each other.
        QList<QWidget*> parts;
        for (QWidget* part : {static_cast<QWidget*>(field->caption()), field->input(),
                              static_cast<QWidget*>(field->errorLine())})
            if (part && part->isVisible())
                parts.append(part);
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            if (parts[i]->geometry().intersects(parts[i + 1]->geometry()))
                wrong.append(field->caption()->text() + u" (chevauchement)"_s);
        QLabel* error = field->errorLine();
        // The height a message needs depends on how it wraps, so it is asked for at the label's
        // present width: text that takes two lines there, shown in the height of one, is cut.
        if (error->isVisible() && error->height() < error->heightForWidth(error->width()))
            wrong.append(field->caption()->text() + u" (message coupé)"_s);
    }
    return wrong;
}

} // namespace

// Every page and sheet the application registers, opened over data whose names
// are very long, leaves the window within a small laptop's screen.
class TstScreenSizes : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // The demo's data on the test's backend, kept as seeded.
    struct Demo {
        // The fakes are built on a running backend, so Demo is created in seed(), once the fixture
        // has started, and is held by pointer until then.
        explicit Demo(FakeBackend& backend)
            : espaces(backend), dashboard(backend), pos(backend), finance(backend), payout(backend),
              disputes(backend), billetterie(backend), bookingLinks(backend), promotions(backend),
              documents(backend), admin(backend), academie(backend) {}
        FakeEspaces espaces;
        FakeDashboard dashboard;
        FakePos pos;
        FakeFinance finance;
        FakePayout payout;
        FakeDisputes disputes;
        FakeBilletterie billetterie;
        FakeBookingLinks bookingLinks;
        FakePromotions promotions;
        FakeDocuments documents;
        FakeAdmin admin;
        FakeAcademie academie;
    };
    std::unique_ptr<Demo> demo;
    // Collections as first seeded, by path. useNames() works from these and not from the backend,
    // so records that a page or an earlier row changed come back as they were.
    std::map<QString, QJsonArray> seeded;
    QJsonObject seededMe;
    // The quote as last built by useNames(), which argsFor() passes on as the "devis" argument.
    // Until useNames() has run it is an empty object.
    QJsonObject quote;

    void seed() {
        FakeBackend& backend = f.backend();
        demo = std::make_unique<Demo>(backend);
        seedReservations(backend);
        seedAccounts(backend, f.accounts());
        seedEspaces(backend, demo->espaces);
        seedOrganization(f.org());
        seedDashboard(backend, demo->dashboard);
        seedPos(backend);
        seedFinance(backend, demo->finance);
        seedPayout(backend, demo->payout);
        seedMenu(backend, this);
        seedMenuTables(backend);
        seedMenuCatalogue(backend);
        seedMenuSettings(backend);
        seedDisputes(demo->disputes);
        seedBilletterie(demo->billetterie);
        seedBookingLinks(backend);
        seedPromotions(backend);
        seedAdmin(backend, demo->admin);
        seedAcademie(demo->academie);
        // Copied after the last seed call: a collection filled later would be missing from the
        // copy and keep its seeded names.
        for (const QString& path : backend.collectionPaths())
            seeded[path] = backend.collection(path);
        seededMe = f.accounts().me;
    }

    // The demo's data with every name made `text`, read afresh by every page.
    void useNames(const QString& text) {
        for (const auto& [path, items] : seeded)
            f.backend().setCollection(path, lengthened(items, text).toArray());
        f.accounts().me = lengthened(seededMe, text).toObject();
        f.accounts().meAnswer.insert(u"nom"_s, text);
        f.accounts().branding.insert(u"nom"_s, text);
        // Quotes and prospects are kept in the preferences and not in the backend, so one of each
        // is built here. The local variable hides the member of the same name, hence this->quote
        // below.
        Devis quote = Devis::nouveau();
        // argsFor() opens the quote's page by this same id, and the prospect's by the one set
        // below, so each id must agree in both places.
        quote.id = u"1700000000000000"_s;
        quote.clientNom = quote.nomEvenement = text;
        quote.espaceId = u"esp-1"_s;
        quote.espaceNom = text;
        // One line of 2 at 150000 makes the 300000 that the quote rows of the detail test look for
        // on the page.
        quote.lignes = {{text, 2, 150000}};
        this->quote = quote.toJson();
        storeList(devis_model::kStorageKey, QJsonArray{this->quote});
        Prospect prospect;
        prospect.id = u"1700000000000001"_s;
        prospect.nom = prospect.nomEvenement = prospect.notes = text;
        prospect.telephone = u"0707070707"_s;
        prospect.createdAt = prospect.updatedAt = QDateTime::currentDateTime();
        storeList(prospect_model::kStorageKey, QJsonArray{prospect.toJson()});
        // Comes last, once the backend, the account and the preferences hold the new names;
        // providers restarted earlier could pick up the old ones.
        f.restartProviders();
    }
    // Stores the list as one compact JSON string, replacing whatever the key held.
    void storeList(const QString& key, const QJsonArray& items) {
        f.env.preferences->setString(key,
                                     QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
    }

    QString firstId(const QString& path) const {
        const QJsonArray items = f.backend().collection(path);
        // An id may be a number in the JSON. QJsonValue::toString() would give an empty string for
        // 7, while going through QVariant gives "7". An empty collection falls back to "1".
        return items.isEmpty() ? u"1"_s : items.first().toObject().value(u"id"_s).toVariant().toString();
    }

    // What every page is opened with: each its own record's id, the names given.
    routes::Args argsFor(const QString& name, const QString& text) const {
        const QJsonObject reservation = f.backend().collection(u"/event/reservations"_s).first().toObject();
        // The same map is built whatever route is asked for, so a route that needs a new argument
        // gets it by an entry here.
        routes::Args args{{u"nom"_s, text},
                          {u"name"_s, text},
                          {u"title"_s, text},
                          {u"slug"_s, u"guide"_s},
                          {u"espaceId"_s, u"esp-1"_s},
                          {u"espaceNom"_s, text},
                          {u"caisseId"_s, u"caisse-1"_s},
                          {u"caisseNom"_s, text},
                          {u"kind"_s, u"recu"_s},
                          {u"reference"_s, text},
                          {u"record"_s, reservation},
                          {u"devis"_s, quote}};
        // Routes whose "id" needs its own entry. A name missing from this map gets the first
        // reservation's id, so a detail page for another kind of record has to be added.
        const std::map<QString, QString> ids{
            {route::reservationDetail, reservation.value(u"id"_s).toString()},
            {route::espaceDetail, firstId(u"/event/espaces"_s)},
            {route::devisDetail, u"1700000000000000"_s},
            {route::prospectDetail, u"1700000000000001"_s},
            {route::disputeDetail, firstId(u"/host/disputes"_s)},
            {route::adminOrgDetail, firstId(u"/admin/organizations"_s)},
        };
        const auto id = ids.find(name);
        args.insert(u"id"_s, id != ids.end() ? id->second : reservation.value(u"id"_s).toString());
        return args;
    }

private slots:
    // Runs once for the class: the application, the seeded data and the fakes are shared by the
    // tests and their rows. The fixture starts first because seed() writes to its backend.
    void initTestCase() {
        f.start({.window = kSmallScreen});
        f.accounts().meIsPlatformAdmin = true; // the administrators' routes answer them only
        seed();
    }
    void cleanupTestCase() {
        f.stop();
        // The fakes go after f.stop(), so they are still there while the application shuts down.
        demo.reset();
    }

    // One name holds both kinds of long text, so one pass over the pages does.
    void everyPageFitsASmallScreen() {
        // 300 characters without a space, one space, then 119 with spaces: 420 in total.
        const QString text = longText(false) + u' ' + longText(true);
        useNames(text);
        // The route table is emptied before the application registers its pages, since the other
        // tests and each of their rows register them again.
        routes::reset();
        app_wiring::install();
        Navigator* nav = f.nav();
        nav->resize(kSmallScreen);
        QVERIFY(f.show());
        QStringList tooBig;
        QStringList stillLoading;
        QStringList names = routes::names();
        // Guards the loop below: with few or no routes registered it would pass having measured
        // almost nothing.
        QVERIFY(names.size() > 50);
        // Pages that other pages open themselves, without a route.
        const QString signature = u"Faire signer le contrat"_s;
        names.append(signature);
        for (const QString& name : names) {
            // The previous page is taken out first, so that its own minimum does not count against
            // the next one.
            nav->replaceAll(new QWidget);
            const routes::Args args = argsFor(name, text);
            QWidget* page = name == signature
                                ? new SignatureScreen(args.value(u"record"_s).toJsonObject(), text)
                                : routes::create(name, args);
            // A route that makes no page from these arguments is passed over without being
            // reported.
            if (!page)
                continue;
            nav->push(page);
            // A page still loading would be measured as its spinner.
            if (!testenv::waitFor([&] { return !loading(nav); })) {
                // A timeout is noted and the loop goes on, so one run names each page that did not
                // finish loading.
                stillLoading.append(name);
                continue;
            }
            // Lets layout requests queued by the arrival of the data be carried out before the
            // page is measured.
            QApplication::processEvents();
            const QSize least = leastSize(nav);
            if (least.width() > kSmallScreen.width() || least.height() > kSmallScreen.height())
                tooBig.append(u"%1 (%2 x %3)"_s.arg(name).arg(least.width()).arg(least.height()));
            for (const QString& column : tooWideColumns(nav))
                tooBig.append(u"%1 (%2)"_s.arg(name, column));
        }
        // The last page leaves before the checks, because a failing QVERIFY2 returns at once and
        // would leave it in the shared window.
        nav->replaceAll(new QWidget);
        QVERIFY2(stillLoading.isEmpty(), qPrintable(u"Pages never loaded: "_s + stillLoading.join(u", "_s)));
        QVERIFY2(tooBig.isEmpty(), qPrintable(u"Pages that widen the window: "_s + tooBig.join(u", "_s)));
    }

    // A form with a refusal under its amount keeps every field at its height
    // on a small screen: its tab or sheet scrolls instead.
    void formsKeepTheirFieldsWithARefusal_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QSize>("window");
        // Two windows and three forms give six rows. The first word of a pair picks the form, and
        // for "Paiements" it is also the tab's text; the second is the object name of the amount's
        // field.
        for (const QSize& window : {kSmallScreen, QSize(1024, 560)})
            for (const auto& [form, amount] :
                 {std::pair{"Paiements", "montant"}, std::pair{"Nouvelle transaction", "montant"},
                  std::pair{"Nouveau tarif", "prixBase"}})
                QTest::addRow("%s, %d x %d", form, window.width(), window.height())
                    << QString::fromUtf8(form) << QString::fromUtf8(amount) << window;
    }
    void formsKeepTheirFieldsWithARefusal() {
        QFETCH(QString, form);
        QFETCH(QString, amount);
        QFETCH(QSize, window);
        const QString text = longText(false);
        useNames(text);
        routes::reset();
        app_wiring::install();
        Navigator* nav = f.nav();
        // The old page's minimum must be gone before the resize, or it could keep the window
        // taller than the 560 some rows ask for.
        nav->replaceAll(new QWidget);
        QApplication::processEvents();
        nav->resize(window);
        QVERIFY(f.show());
        // Filled only for a sheet. The task is kept and not awaited, since the test has to go on
        // typing while the sheet is open.
        std::optional<QCoro::Task<QVariant>> sheet;
        QWidget* shown = nullptr;
        if (form == u"Paiements"_s) {
            shown = routes::create(route::reservationDetail, argsFor(route::reservationDetail, text));
            nav->push(shown);
            QVERIFY(testenv::waitFor([&] { return !loading(nav); }));
            auto* tabs = shown->findChild<QTabBar*>(u"onglets"_s);
            QVERIFY(tabs);
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == form)
                    tabs->setCurrentIndex(i);
            // The loop does nothing when no tab has this text, so the choice is confirmed here.
            QCOMPARE(tabs->tabText(tabs->currentIndex()), form);
        } else {
            // The two sheets come as different pointer types; the cast gives the conditional one
            // common type.
            auto* scaffold = form == u"Nouveau tarif"_s
                                 ? espace_sheets::tarifFormSheet(u"esp-1"_s, {})
                                 : static_cast<SheetScaffold*>(new _AddTransactionSheet({}));
            sheet.emplace(scaffold->openAsSheet());
            QTRY_COMPARE(nav->currentOverlay(), scaffold);
            shown = scaffold;
        }
        QLineEdit* field = nullptr;
        // Several fields may share the object name, for instance one on a hidden tab, so only a
        // visible one is taken to type in.
        for (QLineEdit* edit : shown->findChildren<QLineEdit*>(amount))
            if (edit->isVisible())
                field = edit;
        QVERIFY(field);
        field->setFocus();
        // Typed key by key, as a user would. The test relies on this amount being refused: the
        // wait below is for the error line.
        QTest::keyClicks(field, u"1,5"_s);
        CaptionedField* captioned = nullptr;
        // Climbs from the edit to the CaptionedField around it, whose error line shows the
        // refusal. If there is none, the loop ends at the top with a null pointer, which the next
        // check catches.
        for (QWidget* up = field; up && !captioned; up = up->parentWidget())
            captioned = qobject_cast<CaptionedField*>(up);
        QVERIFY(captioned);
        QTRY_VERIFY(captioned->errorLine()->isVisible());
        QApplication::processEvents();
        testenv::grabBothThemes(nav,
                                u"formulaire-%1-%2x%3"_s.arg(form).arg(window.width()).arg(window.height()));
        // Gathered while the form is still open. The blank page and the usual size come back
        // before the check, which leaves the function when it fails.
        const QStringList wrong = squashedFields(shown);
        nav->replaceAll(new QWidget);
        nav->resize(kSmallScreen);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
    }

    // A detail page or sheet over such names keeps its own controls in view.
    void detailsKeepTheirControlsInView_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<bool>("spaces");
        // The quote page is searched by the text of its labels, amounts included, so these must
        // match its wording and the format of fcfa() exactly.
        const QStringList quote{u"Client"_s,        u"Téléphone"_s, u"Invités"_s, u"50"_s,
                                u"Montant total"_s, u"Solde"_s,     fcfa(300000), fcfa(90000)};
        // Five pages with each kind of text give ten rows. The suffix keeps the row names
        // distinct, and those names also go into the names of the pictures taken.
        for (bool spaces : {false, true}) {
            const char* with = spaces ? " (avec espaces)" : "";
            QTest::addRow("réservation%s", with)
                << route::reservationDetail << QStringList{u"onglets"_s, u"client"_s, u"espace"_s} << spaces;
            QTest::addRow("espace%s", with)
                << route::espaceDetail << QStringList{u"Calendrier"_s, u"commandeTable"_s} << spaces;
            QTest::addRow("devis%s", with) << route::devisDetail << quote << spaces;
            QTest::addRow("profil%s", with)
                << route::profile << QStringList{u"nomAffiche"_s, u"seDeconnecter"_s} << spaces;
            QTest::addRow("membre du personnel%s", with)
                << route::reservationTab::personnel << QStringList{u"QrView"_s, u"retirer"_s} << spaces;
        }
    }
    void detailsKeepTheirControlsInView() {
        QFETCH(QString, route);
        QFETCH(QStringList, controls);
        QFETCH(bool, spaces);
        const QString text = longText(spaces);
        useNames(text);
        routes::reset();
        app_wiring::install();
        Navigator* nav = f.nav();
        nav->replaceAll(new QWidget);
        QApplication::processEvents(); // the page left no longer holds the window's size
        nav->resize(kSmallScreen);
        QVERIFY(f.show());
        const routes::Args args = argsFor(route, text);
        // The member is stored before the page is created, so that its first read finds it. For
        // reservation "12" the key is "personnel_12" and the code "PERS_12_7".
        if (route == route::reservationTab::personnel) {
            PersonnelMembre membre;
            membre.id = u"7"_s;
            membre.nom = membre.prenom = text;
            membre.telephone = text;
            membre.reservationId = args.value(u"id"_s).toString();
            membre.codeQr = u"PERS_"_s + membre.reservationId + u"_7"_s;
            storeList(u"personnel_"_s + membre.reservationId, QJsonArray{membre.toJson()});
        }
        QWidget* page = routes::create(route, args);
        QVERIFY(page);
        nav->push(page);
        QVERIFY(testenv::waitFor([&] { return !loading(nav); }));
        // For this tab the thing to check is the member's detail sheet: once the one stored member
        // is listed, the sheet is opened and takes the tab's place in the searches below.
        if (auto* tab = qobject_cast<PersonnelTab*>(page)) {
            QTRY_COMPARE(tab->list()->count(), 1);
            tab->_showDetail(tab->list()->record(0));
            QTRY_VERIFY(nav->currentOverlay());
            page = nav->currentOverlay();
        }
        // Loaded once its first control is there.
        QTRY_VERIFY(!shownInside(nav, page, controls.first()).endsWith(u"(introuvable)"_s));
        // The wait above also ends when the first control is hidden or outside the window; that is
        // reported at the end, with its reason.
        QApplication::processEvents();
        testenv::grabAtScreenSizes(nav, u"detail-"_s + QString::fromUtf8(QTest::currentDataTag()));
        QCOMPARE_LE(leastSize(nav).width(), kSmallScreen.width());
        // A page that needs more room than the window has would make it grow, so the size must
        // still be the one asked for.
        QCOMPARE(nav->size(), kSmallScreen);
        // From here faults are collected and not checked one by one, so a failing row names them
        // together.
        QStringList wrong = tooWideColumns(nav);
        for (const QString& control : controls)
            if (const QString fault = shownInside(nav, page, control); !fault.isEmpty())
                wrong.append(fault);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
        nav->replaceAll(new QWidget);
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp and not in a
// header.
QTEST_MAIN(TstScreenSizes)
#include "tst_screen_sizes.moc"
