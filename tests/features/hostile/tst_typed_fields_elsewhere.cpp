/*
 * Pastes texts into the number fields of real forms and checks that each is read as a figure it
 * may mean, or refused with nothing written. One table lists the fields with their limits, another
 * the texts with the figures they allow; the test crosses them and works out the expected outcome
 * of each pair from both. An accepted figure is followed to its request where the field's entry
 * names one, while any other outcome leads to a click on submit and a look at the message under
 * the field. A second test follows a pasted capacity through the listing wizard to its recap.
 */
#include "features/commande_table/reglages/menu_promos_screen.h"
#include "features/espaces/screens/annonce_tavik_form_screen.h"
#include "features/espaces/screens/espace_form_screen.h"
#include "features/espaces/screens/espace_sheets.h"
#include "features/evenement/billetterie/billeterie_tab.h"
#include "features/finance/screens/add_transaction_sheet.h"
#include "features/pos/backoffice/pos_catalogue_screen.h"
#include "features/promotions/screens/promotion_form.h"
#include "support/app_fixture.h"
#include "support/round_trip.h"
#include "ui/kit/inputs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

// Figures typed or pasted into the forms' number fields: read exactly, or
// refused under the field with nothing sent. Never read as another figure.

namespace {

// One number field and how to reach it. The strings `field` and `submit` are object names looked
// up in the opened form, and the label for a refusal is expected under the name `field` +
// "Erreur".
struct Field {
    // Opens a new form and returns the widget to search in. `saves` is for a form that hands its
    // result to a callback, where the backend's write count would show nothing.
    std::function<QWidget*(testenv::AppFixture&, int* saves)> open;
    QString field;
    QString submit;
    qint64 least;
    // Zero means no upper limit, as for the space capacity; the test then checks `least` alone.
    qint64 most;
    // Whether the currency may stand beside the figure: "1 500 FCFA" may be accepted as 1500 in a
    // money field, and has to be refused in the others.
    bool money;
    // For a form checked through to its request: the other fields it needs,
    // and where the request carries the figure.
    std::function<void(QWidget*)> fill = {};
    QString path = {};
    // Left empty, it ends the accepted case at the reading, without a click on submit.
    QString sentAs = {};
};

using Opener = std::function<QWidget*(testenv::AppFixture&, int* saves)>;

// Wraps a factory rather than a widget, because the table is built once while each row needs a
// form of its own. The save counter is ignored here.
template <typename Make> Opener page(Make make) {
    return [make](testenv::AppFixture& fx, int*) -> QWidget* { return fx.open(make()); };
}

// A new product of the till, its save counted.
QWidget* tillProduct(testenv::AppFixture& fx, int* saves) {
    // The callback keeps the pointer, so the counter has to outlive any save the form can still
    // make.
    return fx.open(new _ProduitForm(std::nullopt, [saves](Produit, _ProduitForm::Champs) -> QCoro::Task<> {
        ++*saves;
        co_return;
    }));
}

// The names become the first half of the row labels. Only "ledger amount" fills the last three
// members, so it is the one entry followed through to its request.
const QList<std::pair<const char*, Field>>& fields() {
    static const QList<std::pair<const char*, Field>> all{
        {"ledger amount",
         {page([] { return new _AddTransactionSheet([] {}); }), u"montant"_s, u"enregistrer"_s, 1,
          AmountRule::kMaximum, true,
          [](QWidget* form) { form->findChild<QLineEdit*>(u"libelle"_s)->setText(u"Loyer"_s); },
          u"/event/finance/transactions"_s, u"montant"_s}},
        {"ticket price",
         {page([] { return new _AddTypeSheet(u"r1"_s); }), u"prix"_s, u"creer"_s, 0, AmountRule::kMaximum,
          true}},
        {"ticket quota",
         {page([] { return new _AddTypeSheet(u"r1"_s); }), u"quota"_s, u"creer"_s, 0, 1'000'000, false}},
        {"space capacity",
         {page([] { return new EspaceFormScreen; }), u"capaciteMax"_s, u"creerEspace"_s, 1, 0, false}},
        {"space deposit share",
         {page([] { return new EspaceFormScreen; }), u"acomptePourcentage"_s, u"creerEspace"_s, 0, 100,
          false}},
        {"extra-hour price",
         {page([] { return espace_sheets::tarifFormSheet(u"esp-1"_s, {}); }), u"prixHeureSup"_s,
          u"enregistrer"_s, 0, AmountRule::kMaximum, true}},
        {"menu promo uses",
         {page([] { return new _PromoForm; }), u"usageMax"_s, u"creerCode"_s, 0, 0, false}},
        {"listing discount",
         {page([] { return new _PromotionForm({}, {u"Offre spéciale"_s}); }), u"reduction"_s, u"publier"_s, 1,
          100, false}},
        {"till product price", {tillProduct, u"prix"_s, u"valider"_s, 0, AmountRule::kMaximum, true}},
        {"till product stock", {tillProduct, u"stock"_s, u"valider"_s, 0, 999'999, false}},
        {"space deposit",
         {page([] { return new EspaceFormScreen; }), u"cautionMontant"_s, u"creerEspace"_s, 0,
          AmountRule::kMaximum, true}},
        {"space area",
         {page([] { return new EspaceFormScreen; }), u"superficie"_s, u"creerEspace"_s, 1, 0, false}},
        {"menu promo minimum",
         {page([] { return new _PromoForm; }), u"minCommande"_s, u"creerCode"_s, 0, AmountRule::kMaximum,
          true}},
    };
    return all;
}

struct Typed {
    QString text;
    // Limits play no part here: "0" lists 0 even though a field starting at 1 must refuse it. An
    // empty list means that no field may accept the text.
    QList<qint64> readAs; // the figures it may be read as; refused otherwise
};

// Texts that differ by one mark can have opposite outcomes: "1.500" may be read as 1500 while
// "1,500" may not be read at all, and a line end after the figure is dropped while one inside it
// refuses the text.
QList<std::pair<const char*, Typed>> typed() {
    return {
        {"letters", {u"abc"_s, {}}},
        {"a unit word", {u"1500 places"_s, {}}},
        {"negative", {u"-5"_s, {}}},
        {"zero", {u"0"_s, {0}}},
        {"huge", {u"99999999999999999999"_s, {}}},
        {"grouped by a space", {u"1 500"_s, {1500}}},
        {"grouped by a dot", {u"1.500"_s, {1500}}},
        {"grouped by a comma", {u"1,500"_s, {}}},
        {"pasted with blanks", {u"  1 500  "_s, {1500}}},
        {"pasted with a line end", {u"1500\n"_s, {1500}}},
        {"two lines", {u"15\n00"_s, {}}},
        {"arabic-indic digits", {u"\u0661\u0665\u0660\u0660"_s, {1500}}},
        {"full-width digits", {u"\uFF11\uFF15\uFF10\uFF10"_s, {1500}}},
        {"exponent", {u"1e3"_s, {1000}}},
        {"decimals", {u"1500,5"_s, {}}},
        {"money symbol", {u"1 500 FCFA"_s, {1500}}},
    };
}

} // namespace

// Lets Field and Typed travel through QVariant, which the data columns and QFETCH rely on. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Typed)

class TstTypedFieldsElsewhere : public QObject {
    Q_OBJECT

    testenv::AppFixture f;

private slots:
    void init() {
        f.start({.role = u"gerant"_s});
        // "esp-1" is the space whose extra-hour price sheet the table opens.
        f.backend().setCollection(u"/event/espaces"_s,
                                  QJsonArray{QJsonObject{{"id", "esp-1"}, {"nom", "Salle Akwaba"}}});
    }
    void cleanup() { f.stop(); }

    void readExactlyOrRefused_data() {
        QTest::addColumn<Field>("where");
        QTest::addColumn<Typed>("what");
        // Each pair is a row of its own, such as "ledger amount, zero", so init() and cleanup()
        // give it a new application and backend.
        for (const auto& [fieldName, where] : fields())
            for (const auto& [typedName, what] : typed())
                QTest::addRow("%s, %s", fieldName, typedName) << where << what;
    }
    void readExactlyOrRefused() {
        QFETCH(Field, where);
        QFETCH(Typed, what);
        int saves = 0;
        QWidget* form = where.open(f, &saves);
        QVERIFY(form);
        f.show();
        auto* edit = form->findChild<QLineEdit*>(where.field);
        QVERIFY(edit);
        edit->setFocus();
        // The paste then replaces whatever the form put in the field beforehand.
        edit->selectAll();
        QApplication::clipboard()->setText(what.text);
        QTest::keySequence(edit, QKeySequence::Paste);
        // The field must keep the pasted text unchanged, line ends included; otherwise the reading
        // below would be tried on another text than the row's.
        QCOMPARE(edit->text(), what.text);
        const AmountReading reading = amountIn(edit);
        const bool money = where.money || !what.text.contains(u"FCFA"_s);
        QList<qint64> allowed;
        // Narrows the text's figures to those this field accepts. For the listing discount,
        // limited to 1 to 100, "1 500" leaves nothing, and neither does "0".
        for (const qint64 v : what.readAs)
            if (v >= where.least && (where.most == 0 || v <= where.most) && money)
                allowed << v;
        // Never read as another figure than the text says.
        if (reading.value)
            QVERIFY2(what.readAs.contains(*reading.value),
                     qPrintable(u"read as "_s + QString::number(*reading.value)));
        // Whatever fails this goes on to the refusal checks: a text with no figure read, and also
        // a figure read correctly but outside the limits, such as 1500 for a deposit share.
        if (reading.value && allowed.contains(*reading.value)) {
            QVERIFY2(inputRefusal(edit).isEmpty(), qPrintable(inputRefusal(edit)));
            if (where.sentAs.isEmpty())
                return;
            // Sent as read, once.
            where.fill(form);
            // The click comes after `fill`, which for the ledger gives the entry its label; the
            // request leaves asynchronously, hence the retrying comparison that follows.
            QTest::mouseClick(form->findChild<QAbstractButton*>(where.submit), Qt::LeftButton);
            QTRY_COMPARE(f.backend().count(where.path, "POST"), 1);
            const QJsonObject body =
                QJsonDocument::fromJson(f.backend().requestsTo(where.path, "POST").first().body).object();
            // Compared as a JSON number, so the same figure sent as a string would fail.
            QCOMPARE(body.value(where.sentAs), QJsonValue(double(*reading.value)));
            return;
        }
        // Refused: said under the field once submitted, and nothing sent.
        const int before = f.backend().writeCount();
        auto* button = form->findChild<QAbstractButton*>(where.submit);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // A request the click sent would reach the backend before this one's answer.
        QVERIFY(testenv::roundTrip(f.backend()));
        QCOMPARE(f.backend().writeCount(), before);
        // Says something for the till product only, whose form saves through the callback; for
        // forms opened by page() the counter stays at zero.
        QCOMPARE(saves, 0);
        auto* line = form->findChild<QLabel*>(where.field + u"Erreur"_s);
        // Visibility is asked relative to the form, so the label counts as shown even if something
        // above the form is hidden.
        QVERIFY2(line && line->isVisibleTo(form) && !line->text().isEmpty(), "not said under the field");
        // A figure the reading refuses is said in the reading's own words.
        if (!reading.value)
            QCOMPARE(line->text(), reading.refusal);
    }

    // The listing wizard's last step says what it publishes: "Jusqu’à <capacity>
    // pers.". A capacity pasted from a note with its line's end is read (the
    // blanks around a figure go) and published as its figure; the recap shows
    // that figure on the line, not the pasted text with its break.
    void listingRecapCapacity_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("line end after") << u"300\n"_s;
        QTest::newRow("line end before") << u"\n300"_s;
        QTest::newRow("carriage return and line end") << u"300\r\n"_s;
        QTest::newRow("tab after") << u"300\t"_s;
    }
    // Follows one figure through each stage in turn: the text in the field, the reading, the
    // request body, then the recap.
    void listingRecapCapacity() {
        QFETCH(QString, text);
        auto* wizard = f.open(new AnnonceTavikFormScreen);
        auto* edit = wizard->findChild<QLineEdit*>(u"capaciteMax"_s);
        edit->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keySequence(edit, QKeySequence::Paste);
        // Nothing was selected before the paste, so this also requires the field to start empty.
        // The line end or tab is still in the text here; only the reading drops it.
        QCOMPARE(edit->text(), text);
        QCOMPARE(amountIn(edit).value, std::optional<qint64>(300));
        QCOMPARE(wizard->body().value(u"capaciteMax"_s).toInteger(), 300);
        // Jumps straight to the recap step, without filling in the steps between.
        wizard->_goTo(4);
        // The whole line is compared, so a break left between "300" and "pers." would fail.
        QCOMPARE(wizard->recap(u"capacite"_s), u"Jusqu’à 300 pers."_s);
    }
};

QTEST_MAIN(TstTypedFieldsElsewhere)
#include "tst_typed_fields_elsewhere.moc"
