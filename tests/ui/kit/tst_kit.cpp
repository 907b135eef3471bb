/*
 * Tests the parts that screens are built from: labels that show text literally and cut or break
 * it, input fields that read amounts, quantities and whole numbers, forms, state views, sheets and
 * the submitter that lets one run through at a time. Input goes in as keys, as a paste or as a
 * text set by code; the tests then compare the text kept, the value read, the refusal under the
 * field and the form's verdict. Drawing tests grab widgets as images and look at their pixels.
 * Work that awaits goes on in the event loop, so its end is polled with QTRY checks.
 */
#include "core/api/api_client.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/providers/provider_container.h"
#include "support/app_fixture.h"
#include "support/ellipsis_place.h"
#include "support/foreign_names.h"
#include "support/screen_grab.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/password_field.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/error_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// QLabel's automatic format would take this for rich text and draw a picture and a bold X. Shown
// literally, the tags themselves appear.
const QString kImage = u"<img src=/etc/x.png><b>X</b>"_s;
const QString kSpan = u"<span style=\"font-size:40px;color:red\">Awa</span>"_s;

// Sends notches of the wheel over `widget`; true when the widget took them
// (an event left unaccepted goes on to the page, which scrolls).
bool wheel(QWidget* widget, int notches = -1) {
    const QPointF at = QRectF(widget->rect()).center();
    // Qt counts 120 for one notch: -1 gives -120, which moves a Qt combo box on to its next item
    // and a spin box one step down, and 1 gives 120, the other way.
    QWheelEvent event(at, widget->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// A tab or a line break: pasted into a field, never typed in one.
bool hasControl(const QString& text) {
    // The category holds \n, \r and \t, but not the line separator U+2028 or the direction mark
    // U+200E: cases with those are typed as well as pasted.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// A creation that checks its page after the await, counting where it went.
QCoro::Task<> postGala(Submitter::Guard guard, int* started, int* finished) {
    // Counted before the first await and again at the end, so the difference is the number of runs
    // that are waiting, have failed or were stopped by guard.check(). The guard comes by value, to
    // live in the coroutine's frame while it waits.
    ++*started;
    const QString path = u"/event/reservations"_s;
    const QJsonObject body{{u"nom"_s, u"Gala"_s}};
    co_await apiClient().post(path, body);
    guard.check();
    ++*finished;
}

QCoro::Task<> count(int* runs) {
    ++*runs;
    co_return;
}

// The timer is a local of the coroutine, so it lives in its frame until the timeout resumes it. A
// page may close meanwhile, since nothing here belongs to one.
QCoro::Task<> sleep(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// The failure comes after the wait, never during the call, which leaves a test 100 ms to close the
// page before either outcome.
QCoro::Task<> waitThenMaybeFail(bool fails) {
    co_await sleep(100);
    if (fails)
        throw ApiException(500, u"Erreur simulée"_s);
}

// With `fails` set, the exception leaves before the check is reached; otherwise guard.check() has
// to stop the run. Both ways *afterCheck stays false when the page has closed.
QCoro::Task<> markAfterCheck(Submitter::Guard guard, bool fails, bool* afterCheck) {
    co_await waitThenMaybeFail(fails);
    guard.check();
    *afterCheck = true;
}

// Takes the task over and awaits it in a coroutine of its own, so a test can go on and poll
// *ended. The bool the run gives is dropped.
QCoro::Task<> awaitEnd(QCoro::Task<bool> run, bool* ended) {
    co_await std::move(run);
    *ended = true;
}

// One field of a rule in a form on screen, with a second field to take the
// focus when typing is done.
struct RuleField {
    // Declared before the form, so it is destroyed after it: the widgets are still there when the
    // form goes. Once in the layout, the field and the second edit are children of the host, which
    // deletes them.
    QWidget host;
    QLineEdit* edit = new QLineEdit;
    QLineEdit* next = new QLineEdit;
    Form form;
    CaptionedField* field = nullptr;

    // `accept` makes the edit a field of its rule, before the form takes it.
    RuleField(const QString& caption, const std::function<void(QLineEdit*)>& accept) {
        auto* layout = new QVBoxLayout(&host);
        // The rule, and any text it puts in, has to be there before form.field() builds the field:
        // storedFigureOutsideTheRuleIsSaid expects the refusal at that moment, without a key or a
        // submit.
        accept(edit);
        field = form.field(caption, edit);
        layout->addWidget(field);
        layout->addWidget(next);
    }
    // The edit gets the focus here so that next->setFocus() can take it away later, which is what
    // tells the field that typing is done.
    bool show() {
        host.show();
        edit->setFocus();
        return QTest::qWaitForWindowExposed(&host, testenv::waitTimeout());
    }
    // Pastes `input`, or types it key by key whatever the character.
    void enter(const QString& input, bool pasted) {
        if (pasted) {
            // A paste comes in as one edit and replaces the selection. Callers select the old text
            // first when the new one is to stand in its place.
            QGuiApplication::clipboard()->setText(input);
            edit->paste();
            return;
        }
        // Each QChar goes in as the text of a key event, without a key code. keyClicks() would not
        // do for U+202F or Arabic signs, as it sends Latin-1 characters.
        for (QChar c : input)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
};

} // namespace

class TstKit : public QObject {
    Q_OBJECT

    testenv::AppFixture f;
    // A page on the window, above a first page.
    QWidget* openPage() {
        QWidget* page = f.open(new QWidget);
        f.show();
        return page;
    }

private slots:
    void init() { f.start({.requireAuth = false}); }
    void cleanup() { f.stop(); }

    // A text the kit cuts (to a length, a width or a number of lines) shows its
    // "…" where it was cut: at the right end of a Latin text, at the left end of
    // an Arabic one, also when the Arabic name stands isolated after French words;
    // an isolate whose end was cut off is closed after the "…".
    void ellipsisWhereTheTextWasCut_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onTheLeft");
        // 15 characters repeated 40 times make 600, far past the 40 characters and the 300 pixels
        // allowed below, so the text has to be cut.
        const QString arabic = u"عائشة بنت محمد "_s.repeated(40);
        QTest::newRow("Latin") << u"Aminata Koné "_s.repeated(40) << false;
        QTest::newRow("Arabic") << arabic << true;
        QTest::newRow("Arabic name after French words") << u"Événement : "_s + isolated(arabic) << true;
    }
    void ellipsisWhereTheTextWasCut() {
        QFETCH(QString, text);
        QFETCH(bool, onTheLeft);
        const QFont font = QApplication::font();
        // The same text is cut by length, by width and by number of lines. Of the lines the last
        // is taken, since the mark stands on the one that was cut.
        for (const QString& cut : {shownPart(text, 40), elidedWithin(text, QFontMetrics(font), 300),
                                   linesWithin(text, font, 300, 2).last()}) {
            const qreal place = testenv::ellipsisPlace(cut, font);
            // Below 0.5 the mark stands in the left half; a negative place fails the check
            // whichever side is expected.
            QVERIFY2(place >= 0 && (place < 0.5) == onTheLeft, qPrintable(cut));
            // At the end of the cut text no isolate may still be open, or text set after it would
            // be ordered as part of the name.
            QCOMPARE(foreign_names::openAt(cut, cut.size()), 0);
        }
    }

    // What the user sees is the literal text, whatever it holds.
    void textIsPlainByDefault_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        // Eight widgets times two texts make 16 rows. The names must match the branches of the
        // test below: an unknown one builds nothing, and its row fails for want of a label.
        for (const char* widget : {"plainLabel", "textLabel", "caption", "inlineError", "errorView",
                                   "emptyView", "appBar", "sheetTitle"}) {
            QTest::addRow("%s image", widget) << widget << kImage;
            QTest::addRow("%s span", widget) << widget << kSpan;
        }
    }
    void textIsPlainByDefault() {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QWidget host;
        QLabel* label = nullptr;
        if (widget == "plainLabel")
            label = plainLabel(text, &host);
        else if (widget == "textLabel")
            label = textLabel(text, TextStyle::TitleLarge, &host);
        else if (widget == "caption")
            label = (new CaptionedField(text, new QLineEdit, &host))->caption();
        else if (widget == "inlineError")
            (new InlineError(true, &host))->setText(text);
        else if (widget == "errorView")
            new ErrorView(text, &host);
        else if (widget == "emptyView")
            new EmptyView(0xe614, text, text, &host);
        else if (widget == "appBar")
            new AppBar(text, &host);
        else if (widget == "sheetTitle")
            label = (new SheetScaffold(text, &host))->title();
        // Where no branch gave the label, it is looked up by its exact text. The last match wins:
        // EmptyView is given the text twice, and one label is judged.
        if (!label)
            for (QLabel* l : host.findChildren<QLabel*>())
                if (l->text() == text)
                    label = l;
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // text() gives back the source in any format, so it would pass for rich text as well; the
        // format and the width below tell the difference.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The tags take room as characters: nothing was read as markup.
        label->setWordWrap(false);
        // Read as markup, the span would be about as wide as its three letters "Awa", far less
        // than its tags written out. A tenth of the width is allowed as slack.
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text) * 9 / 10);
    }

    // The wheel over a closed drop-down or an unfocused number field leaves
    // them as they are and goes on to the page.
    void wheelLeavesClosedChoicesAlone() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* types = new DropDown;
        types->addItems({"Anniversaire", "Corporate", "Mariage"});
        types->setCurrentIndex(0);
        auto* guests = new NumberField;
        guests->setRange(0, 1000);
        guests->setValue(25);
        auto* other = new QLineEdit;
        for (QWidget* w :
             {static_cast<QWidget*>(types), static_cast<QWidget*>(guests), static_cast<QWidget*>(other)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window, so waiting for exposure would not be
        // enough for the checks at the end.
        QVERIFY(QTest::qWaitForWindowActive(&window, testenv::waitTimeout()));
        // Another field takes the focus first, as showing a window may hand it to its first
        // widget, here the drop-down.
        other->setFocus();
        // The direction matters: a notch that got through would go from Anniversaire to Corporate,
        // and below take the guests from 25 to 24. The other way, the first entry would stay in
        // any case.
        QVERIFY(!wheel(types));
        QVERIFY(!wheel(types));
        QCOMPARE(types->currentText(), u"Anniversaire"_s);
        QVERIFY(!wheel(guests));
        QCOMPARE(guests->value(), 25);
        // The wheel gives them no focus.
        QCOMPARE(types->focusPolicy(), Qt::StrongFocus);
        // Qt::WheelFocus, the usual policy of Qt's combo and spin boxes, would let the wheel
        // itself give the focus, and a number field with the focus does take the wheel.
        QCOMPARE(guests->focusPolicy(), Qt::StrongFocus);
        // A focused number field takes the wheel; a drop-down only in its open list.
        types->setFocus();
        QVERIFY(!wheel(types));
        QCOMPARE(types->currentIndex(), 0);
        guests->setFocus();
        QTRY_VERIFY(guests->hasFocus());
        QVERIFY(wheel(guests, 1));
        QCOMPARE(guests->value(), 26);
    }

    void dropDownMarksItsPlaceholder() {
        DropDown types;
        types.setPlaceholderText("Type d'événement");
        types.addItems({"Mariage", "Gala"});
        types.setCurrentIndex(-1);
        // A property that was never set reads as false, so this fails if the mark waits for a
        // first change of index.
        QCOMPARE(types.property("placeholderShown").toBool(), true);
        types.setCurrentIndex(1);
        QCOMPARE(types.property("placeholderShown").toBool(), false);
        types.setCurrentIndex(-1);
        QCOMPARE(types.property("placeholderShown").toBool(), true);
    }

    void errorLineClearsOnceFixed_data() {
        QTest::addColumn<QString>("input");
        QTest::newRow("text") << "text";
        QTest::newRow("drop-down") << "dropDown";
    }
    void errorLineClearsOnceFixed() {
        QFETCH(QString, input);
        QWidget host;
        auto* edit = new QLineEdit;
        auto* combo = new DropDown;
        combo->addItems({"Salle Akwaba", "Rooftop Lagune"});
        // Adding entries to an empty combo box chooses the first one, which would pass the check;
        // -1 puts it back to no choice.
        combo->setCurrentIndex(-1);
        CaptionedField* field = nullptr;
        if (input == "text") {
            field = new CaptionedField("Nom du client", edit, &host);
            field->setCheck(
                [edit] { return edit->text().trimmed().isEmpty() ? u"Champ requis"_s : QString(); });
        } else {
            field = new CaptionedField("Espace", combo, &host);
            field->setCheck(
                [combo] { return combo->currentIndex() < 0 ? u"Sélectionnez un espace"_s : QString(); });
        }
        field->setErrorName("champErreur");
        QCOMPARE(field->error(), QString());
        // Nothing is checked while typing before the first submit.
        edit->setText(" ");
        // In the text row a blank already fails the check set above. Silence here shows that the
        // check waits for validate().
        QCOMPARE(field->error(), QString());
        edit->clear();
        // From this call on the field follows its input: later changes are judged as they come,
        // without another validate().
        QVERIFY(!field->validate());
        QVERIFY(!field->error().isEmpty());
        QCOMPARE(host.findChild<QLabel*>("champErreur"), field->errorLine());
        if (input == "text") {
            QTest::keyClicks(edit, " "); // still blank: the message stays
            QCOMPARE(field->error(), u"Champ requis"_s);
            QTest::keyClicks(edit, "Awa");
        } else {
            combo->setCurrentIndex(1);
        }
        QCOMPARE(field->error(), QString());
        // isHidden() reads the line's own flag. isVisible() would be false here in any case, as
        // the host is never shown.
        QVERIFY(field->errorLine()->isHidden());
    }

    // An amount field never turns what is typed or pasted into another
    // amount unseen: grouping goes; a decimal part, a sign or any character
    // no amount holds gets in and is refused under the field, failing the form.
    void amountFieldSaysWhatItRefuses_data() {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown"); // the field's text afterwards
        QTest::addColumn<qint64>("value");  // -1: no amount
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("onItsWay"); // typed, it may still become an amount: said once typing ends
        const QString decimals = u"Pas de décimales : les montants sont en FCFA entiers"_s;
        const QString negative = u"Un montant ne peut pas être négatif"_s;
        const QString unreadable = u"Montant illisible : des chiffres, groupés par des espaces"_s;
        // The groups are parted by the narrow no-break space U+202F and the symbol by U+00A0. The
        // comparison is exact, so a plain space in either place fails.
        const QString tooHigh = u"Montant trop élevé : au plus 999\u202F999\u202F999\u202F999\u00A0FCFA"_s;
        const QString zeroGroup = u"Montant illisible : pas de groupe de zéros en tête"_s;
        const QString oneLine = u"Montant illisible : un seul montant, sans retour à la ligne"_s;
        const QString onlySpaces = u"Montant illisible : entre les chiffres, seulement des espaces"_s;
        const QString invisible = u"Montant illisible : un caractère invisible s'y trouve, retapez-le"_s;
        // Builds the advice from an amount written with plain spaces: "25 000" comes out with
        // U+202F between its groups. The spaces of the sentence itself stay plain.
        const auto write = [](const char* amount) {
            return u"Montant ambigu : écrivez "_s + QString::fromUtf8(amount).replace(u' ', QChar(0x202F));
        };
        // `value` is -1 where nothing can be read, which cannot be mistaken for an amount since
        // negative ones are refused. `onItsWay` marks a text that further keys could still turn
        // into an amount, such as "500." or "1.5".
        struct Case {
            const char* name;
            QString input;
            qint64 value;
            QString refusal;
            bool onItsWay = false;
        };
        // How a mark is read depends on what stands round it. A dot before three digits can group,
        // so "25.000" is 25000, but a comma there is ambiguous and "25,000" is refused with "25
        // 000" as advice. One or two zeros after a comma are dropped, so "25 000,00" is 25000. A
        // minus in front is named before anything else: "-1 500 000,50" is refused as negative,
        // not for its decimals. The largest amount is 999999999999; "1,000,000,000,000" is called
        // too high, not ambiguous.
        const QList<Case> cases{
            {"comma decimal", u"1,5"_s, -1, decimals},
            {"dot decimal", u"1.5"_s, -1, decimals, true},
            // A group of zeros never stands before thousands: its mark starts decimals.
            {"zero then dot", u"0.500"_s, -1, decimals},
            {"zeros then dot", u"00.500"_s, -1, decimals},
            {"zero then comma", u"0,500"_s, -1, decimals},
            {"zero then dot and one digit", u"0.5"_s, -1, decimals},
            {"zero cents of zero", u"0,000"_s, 0, {}},
            // The money format's own symbol is read without it.
            {"symbol", u"25 000 FCFA"_s, 25000, {}},
            {"short symbol", u"25 000 F"_s, 25000, {}},
            {"symbol in small letters", u"1500fcfa"_s, 1500, {}},
            {"the money format's text", fcfa(1250000), 1250000, {}},
            {"symbol alone", u"FCFA"_s, -1, unreadable},
            {"symbol half typed", u"25 000 FC"_s, -1, unreadable, true},
            {"symbol with cents", u"25 000,50 FCFA"_s, -1, decimals},
            {"grouping dots on their way", u"1.000.0"_s, -1, unreadable, true},
            {"two decimals", u"1 250.50"_s, -1, decimals},
            {"zero cents", u"25 000,00"_s, 25000, {}},
            {"spaces", u"25 000"_s, 25000, {}},
            {"thousands dot", u"25.000"_s, 25000, {}},
            {"thousands dots", u"1.500.000"_s, 1500000, {}},
            {"thousands dots and cents", u"1.500,50"_s, -1, decimals},
            {"bad dot groups", u"12.34.56"_s, -1, unreadable},
            {"negative quote", u"-1 500 000,50"_s, -1, negative},
            {"typographic minus", u"\u2212500"_s, -1, negative},
            {"en dash", u"\u2013500"_s, -1, negative},
            {"em dash", u"\u2014500"_s, -1, negative},
            {"figure dash", u"\u2012500"_s, -1, negative},
            {"small hyphen-minus", u"\uFE63500"_s, -1, negative},
            {"fullwidth hyphen-minus", u"\uFF0D500"_s, -1, negative},
            {"en dash inside", u"15\u201320"_s, -1, unreadable},
            {"zero group then space", u"0 500"_s, -1, zeroGroup},
            {"zero groups then space", u"00 500"_s, -1, zeroGroup},
            {"zero group then grouped dot", u"0 500.000"_s, -1, zeroGroup},
            {"trailing space after the symbol", u"25 000 FCFA "_s, 25000, {}},
            {"line break after the symbol", u"25 000 FCFA\n"_s, 25000, {}},
            {"blanks and line breaks around", u"\r\n 25 000\t\n"_s, 25000, {}},
            {"lone minus", u"-"_s, -1, negative},
            {"minus inside", u"15-20"_s, -1, unreadable},
            {"two commas", u"1,5,0"_s, -1, unreadable},
            {"letters", u"abc"_s, -1, unreadable},
            {"letter inside", u"12x3"_s, -1, unreadable},
            {"unit word", u"25 000 francs"_s, -1, unreadable},
            // Only the spaces group: another blank inside parts two amounts.
            {"line break inside", u"150\n200"_s, -1, oneLine},
            {"tab inside", u"150\t200"_s, -1, onlySpaces},
            {"figure space inside", u"150\u2007200"_s, 150200, {}},
            {"direction mark after", u"1500\u200E"_s, -1, invisible},
            {"byte order mark before", u"\uFEFF1500"_s, -1, invisible},
            {"line separator inside", u"150\u2028200"_s, -1, oneLine},
            {"paragraph separator inside", u"1\u2029500"_s, -1, oneLine},
            {"line break before the symbol", u"25 000\nFCFA"_s, -1, oneLine},
            {"thin spaces", u"1\u2009500\u2009000"_s, 1500000, {}},
            // No character is dropped for the digits around it to join.
            {"arabic decimal separator", u"1500\u066B50"_s, -1, unreadable},
            {"arabic thousands separator", u"1\u066C500"_s, -1, unreadable},
            {"leading plus", u"+500"_s, -1, unreadable},
            {"apostrophe grouping", u"1'500"_s, -1, unreadable},
            // A mark with no digit after it is no amount.
            {"trailing comma", u"500,"_s, -1, unreadable, true},
            {"trailing dot", u"500."_s, -1, unreadable, true},
            {"zero and a comma", u"0,"_s, -1, unreadable, true},
            {"trailing comma after the symbol", u"500, FCFA"_s, -1, unreadable},
            {"padded", u"  12 "_s, 12, {}},
            {"no-break spaces", u"25\u00A0000"_s, 25000, {}},
            {"narrow no-break spaces", u"1\u202F500\u202F000"_s, 1500000, {}},
            {"leading zeros", u"007"_s, 7, {}},
            {"maximum", u"999 999 999 999"_s, 999999999999, {}},
            {"above the maximum", u"1 000 000 000 000"_s, -1, tooHigh},
            {"beyond any integer", u"99999999999999999999"_s, -1, tooHigh},
            {"plain digits", u"25000"_s, 25000, {}},
            {"one zero cent", u"25 000,0"_s, 25000, {}},
            // Written the English way, a mark before three digits reads a
            // thousand times off the other way: refused with what to write.
            {"english thousands", u"25,000"_s, -1, write("25 000")},
            {"english hundred thousands", u"150,000"_s, -1, write("150 000")},
            {"english one thousand", u"1,000"_s, -1, write("1 000")},
            {"comma before three digits", u"1,500"_s, -1, write("1 500")},
            {"english millions", u"1,000,000"_s, -1, write("1 000 000")},
            {"dot after spaces", u"25 000.000"_s, -1, write("25 000")},
            {"dot after a grouped thousand", u"1 250.000"_s, -1, write("1 250")},
            {"comma after spaces", u"25 000,000"_s, -1, write("25 000")},
            {"comma after thousands dots", u"1.500,000"_s, -1, write("1 500")},
            {"english cents of zero", u"1,500.00"_s, -1, write("1 500")},
            {"english cents", u"1,500.50"_s, -1, decimals},
            {"english ungrouped", u"12,34,567"_s, -1, unreadable},
            {"english above the maximum", u"1,000,000,000,000"_s, -1, tooHigh},
        };
        // Each case runs typed and pasted, except that one with a control character is only
        // pasted. The input is given twice because the field must keep it as it came, refused or
        // not. A pasted text is complete at once, so it is never on its way: "500." pasted is
        // refused immediately, typed only when the focus leaves.
        for (bool pasted : {false, true})
            for (const Case& c : cases)
                if (pasted || !hasControl(c.input))
                    QTest::addRow("%s %s", pasted ? "pasted" : "typed", c.name)
                        << pasted << c.input << c.input << c.value << c.refusal << (c.onItsWay && !pasted);
    }
    void amountFieldSaysWhatItRefuses() {
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(qint64, value);
        QFETCH(QString, refusal);
        QFETCH(bool, onItsWay);
        RuleField one("Montant (FCFA)", [](QLineEdit* edit) {
            edit->setObjectName("montant");
            acceptAmount(edit);
        });
        QVERIFY(one.show());
        one.enter(input, pasted);
        QCOMPARE(one.edit->text(), shown);
        const AmountReading reading = amountIn(one.edit);
        QCOMPARE(reading.value.value_or(-1), value);
        QCOMPARE(reading.refusal, refusal);
        // Said under the field as it happens, before any submit; while it may
        // still become an amount, once the focus leaves.
        if (onItsWay) {
            // The reading above already carries the refusal; the field holds it back until the
            // focus leaves.
            QCOMPARE(one.field->error(), QString());
            one.next->setFocus();
        }
        QCOMPARE(one.field->error(), refusal);
        QCOMPARE(one.field->errorLine()->isVisibleTo(&one.host), !refusal.isEmpty());
        // The form fails on a refused text; a blank one is its checks' business.
        QCOMPARE(one.form.validate(), reading.refusal.isEmpty());
    }

    // A required field refuses a text that shows nothing, pasted marks
    // included; one visible character among them passes.
    void requiredRefusesWhatShowsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("spaces and a tab") << u" \t "_s << true;
        QTest::newRow("no-break space and line separator") << u"\u00A0\u2028"_s << true;
        QTest::newRow("zero-width space") << u"\u200B"_s << true;
        QTest::newRow("direction override") << u"\u202E"_s << true;
        QTest::newRow("isolates around a space") << u"\u2066 \u2069"_s << true;
        QTest::newRow("byte order mark") << u"\uFEFF"_s << true;
        QTest::newRow("Hangul filler") << u"\u3164"_s << true;
        // Past U+FFFF a character takes two QChars, so the check has to judge the pair: U+E0041
        // shows nothing, while U+1D400 below is a letter.
        QTest::newRow("tag past U+FFFF") << u"\U000E0041"_s << true;
        // Built from its number, as a string literal may not hold half of a pair.
        QTest::newRow("lone surrogate half") << QString(QChar(char16_t(0xD800))) << true;
        QTest::newRow("name") << u"Moussa"_s << false;
        QTest::newRow("name behind a mark") << u"\u200BMoussa"_s << false;
        QTest::newRow("one letter") << u"\u2066a\u2069"_s << false;
        QTest::newRow("letter past U+FFFF") << u"\U0001D400"_s << false;
    }
    void requiredRefusesWhatShowsNothing() {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        QLineEdit edit(text);
        // required() gives back a check bound to the edit, and the second pair of brackets runs
        // it. It answers with the caller's own message or with an empty text.
        QCOMPARE(checks::required(&edit, u"Requis"_s)(), refused ? u"Requis"_s : QString());
    }

    // The refusal goes as soon as the text reads as an amount again; a
    // thousands dot is a decimal point only until its three digits are in.
    void amountRefusalGoesOnceFixed() {
        QWidget host;
        auto* edit = new QLineEdit;
        acceptAmount(edit);
        // The field has a check of its own but is not validated until the end, so what shows
        // before then comes from the amount rule.
        auto* field = new CaptionedField("Montant", edit, checks::required(edit, u"Requis"_s), &host);
        // A comma with a digit other than zero is refused at once, where "1.5" below passes
        // without a word, since a dot may yet group thousands.
        QTest::keyClicks(edit, "1,5");
        QCOMPARE(field->error(), u"Pas de décimales : les montants sont en FCFA entiers"_s);
        // "1," reads as nothing, without a word while zero cents may follow.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(field->error(), QString());
        QCOMPARE(amountIn(edit).value, std::nullopt);
        QTest::keyClicks(edit, "00");
        QCOMPARE(amountIn(edit).value, std::optional<qint64>(1));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, "5");
        QVERIFY(!field->error().isEmpty());
        // Going on to three digits does not rescue it: the comma in "1,500" could mean 1500 or one
        // and a half, so a refusal stays.
        QTest::keyClicks(edit, "00");
        QCOMPARE(edit->text(), u"1,500"_s); // never read as 1 500 unsaid
        QVERIFY(!field->error().isEmpty());
        // A dot may still be a thousands one while its three digits come in.
        edit->clear();
        QTest::keyClicks(edit, "1.5");
        QCOMPARE(field->error(), QString());
        QTest::keyClicks(edit, "00");
        QCOMPARE(field->error(), QString());
        // The three digits after the dot are complete, so it groups: "1.500" is 1500.
        QCOMPARE(amountIn(edit).value, std::optional<qint64>(1500));
        // A letter gets in and is refused; taken out, the amount reads.
        edit->clear();
        QTest::keyClicks(edit, "12x");
        QCOMPARE(edit->text(), u"12x"_s);
        QCOMPARE(field->error(), u"Montant illisible : des chiffres, groupés par des espaces"_s);
        QTest::keyClicks(edit, "3");
        QCOMPARE(amountIn(edit).value, std::nullopt);
        // The cursor goes from the end to between x and 3, so Backspace takes out the x and leaves
        // "123".
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"123"_s);
        QCOMPARE(field->error(), QString());
        QCOMPARE(amountIn(edit).value, std::optional<qint64>(123));
        // The form's own check still waits for the form.
        edit->clear();
        QCOMPARE(field->error(), QString());
        QVERIFY(!field->validate());
        QCOMPARE(field->error(), u"Requis"_s);
    }

    // A refused paste over an earlier value takes its place and is said:
    // the earlier value is never what the form reads. The word goes with the
    // change that makes the field read, whatever makes it.
    void refusedPasteReplacesTheEarlierValue_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("value");
        QTest::newRow("keys") << "keys" << qint64(250);
        QTest::newRow("paste") << "paste" << qint64(250);
        QTest::newRow("set by the form") << "set" << qint64(250);
        // Undo takes back the paste, so the earlier 25 returns; the other ways end in 250.
        QTest::newRow("undone") << "undo" << qint64(25);
    }
    void refusedPasteReplacesTheEarlierValue() {
        QFETCH(QString, how);
        QFETCH(qint64, value);
        RuleField one("Nombre d'invités",
                      [](QLineEdit* edit) { acceptWhole(edit, {.minimum = 1, .maximum = 1000}); });
        QVERIFY(one.show());
        QTest::keyClicks(one.edit, "25");
        // Selected, the 25 is replaced by the paste. Otherwise the text would be "25250
        // personnes".
        one.edit->selectAll();
        one.enter(u"250 personnes"_s, true);
        QCOMPARE(one.edit->text(), u"250 personnes"_s);
        QCOMPARE(amountIn(one.edit).value, std::nullopt);
        QCOMPARE(one.field->error(), u"Nombre illisible : des chiffres seulement"_s);
        QVERIFY(!one.form.validate());
        if (how == "keys") {
            // "250 personnes" has 13 characters, so ten Backspaces leave "250".
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(one.edit, Qt::Key_Backspace);
        } else if (how == "paste") {
            one.edit->selectAll();
            one.enter(u" 250\n"_s, true);
        } else if (how == "set") {
            // setText() raises textChanged but not textEdited, so a field that listened to edits
            // by hand alone would keep the old refusal.
            one.edit->setText(u"250"_s);
        } else {
            // The refused paste is one step of the edit's history, so a single undo brings back
            // "25".
            one.edit->undo();
        }
        QCOMPARE(amountIn(one.edit).value, std::optional<qint64>(value));
        QCOMPARE(one.field->error(), QString());
        QVERIFY(one.form.validate());
    }

    // A figure stored before the rule reads as it is while its text stands,
    // and under the rule once typed over.
    void storedFigureIsKeptWhileUntouched() {
        QWidget host;
        auto* edit = new QLineEdit;
        acceptQuantity(edit);
        auto* field = new CaptionedField("Qté", edit, &host);
        // The figure is kept beside the text shown for it. Typed by hand, "1,333" would be refused
        // as ambiguous; here the text stands for the stored 1.333.
        showStored(edit, 1.333, quantityText(1.333));
        QCOMPARE(edit->text(), u"1,333"_s);
        QCOMPARE(quantityIn(edit).value, std::optional<double>(1.333));
        QVERIFY(field->validate());
        // What is no edit keeps it: a key the field refuses (past its length),
        // a move, the validator asked about another text.
        edit->setMaxLength(5);
        QTest::keyClick(edit, Qt::Key_End);
        // "1,333" is five characters long, so the field is full and the 9 does not get in.
        QTest::keyClicks(edit, "9");
        QTest::keyClick(edit, Qt::Key_Home);
        QString other = u"2"_s;
        int at = 1;
        // Asked about "2", the validator must not take that for the edit's new text and let the
        // stored figure go.
        edit->validator()->validate(other, at);
        QCOMPARE(edit->text(), u"1,333"_s);
        QCOMPARE(storedIn(edit), std::optional<double>(1.333));
        QVERIFY(field->validate());
        // 32767 is QLineEdit's own default, which lets typing in again.
        edit->setMaxLength(32767);
        QTest::keyClick(edit, Qt::Key_End);
        // The text becomes "1,33" and is read by the rule, as it no longer matches the stored one.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(quantityIn(edit).value, std::optional<double>(1.33));
        // "1,334" is as long as the stored text but is not it, so the rule judges it: 1334 if the
        // comma groups, or else one decimal too many.
        QTest::keyClicks(edit, "4");
        QCOMPARE(storedIn(edit), std::nullopt);
        QVERIFY(!field->validate());
        QCOMPARE(field->error(), u"Quantité ambiguë : écrivez 1334, ou deux décimales au plus"_s);
        // Back to the stored text, typed again: the stored figure.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The figure is tied to its text, not to the history of keys: once "1,333" stands again,
        // 1.333 is back.
        QTest::keyClicks(edit, "3");
        QCOMPARE(storedIn(edit), std::optional<double>(1.333));
        QVERIFY(field->validate());
    }

    // A figure stored outside its field's bounds is shown as stored and said
    // at once, the form failing until it is typed over; within them, as it
    // is. A text the form puts in before the field is built is said too.
    void storedFigureOutsideTheRuleIsSaid_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        // For a stored figure the bounds count and the number of decimals does not: 150 percent is
        // refused, 33,333 passes, and so does a price of 1500,5 that would be refused if typed.
        QTest::newRow("negative quantity") << "quantity" << -2.0 << "-2"
                                           << "Une quantité ne peut pas être négative";
        QTest::newRow("quantity past the maximum")
            << "quantity" << 2e6 << "2000000" << u"Quantité trop grande : au plus 1\u202F000\u202F000"_s;
        QTest::newRow("quantity with more decimals") << "quantity" << 1.333 << "1,333"
                                                     << "";
        QTest::newRow("percentage over 100") << "percent" << 150.0 << "150"
                                             << "Pourcentage trop grand : au plus 100";
        QTest::newRow("negative percentage") << "percent" << -5.0 << "-5"
                                             << "Une valeur négative n'est pas possible";
        QTest::newRow("percentage with more decimals") << "percent" << 33.333 << "33,333"
                                                       << "";
        QTest::newRow("negative price") << "amount" << -500.0 << "-500"
                                        << "Un montant ne peut pas être négatif";
        QTest::newRow("price with cents") << "amount" << 1500.5 << "1500,5"
                                          << "";
        // The two "whole" rows hand over a text instead of a stored figure, so the test does not
        // use their `stored` value.
        QTest::newRow("guests below the minimum as text") << "whole" << 0.0 << "0"
                                                          << "Nombre trop petit : au moins 1";
        QTest::newRow("negative guests as text") << "whole" << -20.0 << "-20"
                                                 << "Une valeur négative n'est pas possible";
    }
    void storedFigureOutsideTheRuleIsSaid() {
        QFETCH(QString, rule);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        // Capturing by reference holds here because the constructor calls the lambda before it
        // returns.
        RuleField one("Valeur", [&](QLineEdit* edit) {
            if (rule == "quantity")
                acceptQuantity(edit);
            else if (rule == "percent")
                acceptPercent(edit);
            else if (rule == "amount")
                acceptAmount(edit);
            else
                acceptWhole(edit, {.minimum = 1, .maximum = 1000});
            // The text is set while the edit has no field round it yet, so the field must judge it
            // on being built, not on a change.
            if (rule == "whole")
                edit->setText(shown);
            else
                showStored(edit, stored, shown);
        });
        QCOMPARE(one.edit->text(), shown);
        QCOMPARE(one.field->error(), refusal);
        QCOMPARE(one.form.validate(), refusal.isEmpty());
    }

    // Typed key by key, an amount on its way is never refused before it is in.
    void amountOnItsWayIsNotRefused_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("value");
        // On the way this passes through "1.", "1.0" and "1.000.", which are not the final amount
        // but must not be called wrong.
        QTest::newRow("grouping dots") << u"1.000.000"_s << qint64(1000000);
        QTest::newRow("symbol") << u"25 000 FCFA"_s << qint64(25000);
        QTest::newRow("thousands dot") << u"1.500"_s << qint64(1500);
    }
    void amountOnItsWayIsNotRefused() {
        QFETCH(QString, input);
        QFETCH(qint64, value);
        QWidget host;
        auto* edit = new QLineEdit;
        acceptAmount(edit);
        auto* field = new CaptionedField("Montant", edit, &host);
        // The error is read after each key, so a refusal that shows and goes again is caught as
        // well.
        for (QChar c : input) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QVERIFY2(field->error().isEmpty(), qPrintable(edit->text() + u" : "_s + field->error()));
        }
        QCOMPARE(edit->text(), input);
        QCOMPARE(amountIn(edit).value, std::optional<qint64>(value));
    }

    // Quantities have their own rule: whole or two decimals after either mark;
    // what reads both ways or not at all is refused under the field.
    void quantityFieldReadsItsRule_data() {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value"); // -1: no quantity
        QTest::addColumn<QString>("refusal");
        const QString unreadable = u"Quantité illisible : un nombre comme 2 ou 1,5"_s;
        const QString twoDecimals = u"Quantité : deux décimales au plus"_s;
        const QString negative = u"Une quantité ne peut pas être négative"_s;
        struct Case {
            const char* name;
            QString input;
            double value;
            QString refusal;
        };
        // A mark before three digits could group or start decimals, so it is refused, with the
        // readings that fit the rule as advice. "1,500" may be 1500 or 1,5. "1,333" leaves just
        // 1333, since three decimals are too many. "1000,500" leaves 1000,5, since 1000500 is
        // above the maximum of 1000000. "999999,999" leaves neither, so the refusal speaks of
        // decimals, as it does for "0,500", where a zero cannot lead a group.
        const QList<Case> cases{
            {"whole", u"3"_s, 3, {}},
            {"comma decimal", u"1,5"_s, 1.5, {}},
            {"dot decimals", u"2.25"_s, 2.25, {}},
            {"long", u"1250,25"_s, 1250.25, {}},
            {"mark at the end", u"2,"_s, -1, unreadable},
            {"surrounding blanks", u" 2 "_s, 2, {}},
            {"line break after", u"2,5\n"_s, 2.5, {}},
            {"negative", u"-2"_s, -1, negative},
            {"en dash", u"\u20132"_s, -1, negative},
            {"zero whole", u"0,75"_s, 0.75, {}},
            {"comma thousands", u"1,000"_s, -1, u"Quantité ambiguë : écrivez 1000 ou 1"_s},
            {"dot thousands", u"1.000"_s, -1, u"Quantité ambiguë : écrivez 1000 ou 1"_s},
            // Only readings of the digits typed, within the bounds, are offered.
            {"three decimals", u"1,333"_s, -1,
             u"Quantité ambiguë : écrivez 1333, ou deux décimales au plus"_s},
            {"thousands or hundreds", u"1,500"_s, -1, u"Quantité ambiguë : écrivez 1500 ou 1,5"_s},
            {"a million or a thousand", u"1000,000"_s, -1, u"Quantité ambiguë : écrivez 1000000 ou 1000"_s},
            {"past the maximum as thousands", u"1000,500"_s, -1, u"Quantité ambiguë : écrivez 1000,5"_s},
            {"past the maximum either way", u"999999,999"_s, -1, twoDecimals},
            {"four decimals", u"1,2345"_s, -1, twoDecimals},
            {"zero then three decimals", u"0,500"_s, -1, twoDecimals},
            {"two dots", u"1.5.0"_s, -1, unreadable},
            {"two commas", u"2,,5"_s, -1, unreadable},
            {"comma alone", u","_s, -1, unreadable},
            {"no whole part", u",5"_s, -1, unreadable},
            {"maximum", u"1000000"_s, 1000000, {}},
            {"above the maximum", u"1000000,01"_s, -1,
             u"Quantité trop grande : au plus "_s + QLocale(u"fr_FR"_s).toString(1000000)},
            {"letters", u"abc"_s, -1, unreadable},
            {"unit word", u"2 pièces"_s, -1, unreadable},
            {"line break inside", u"1\n5"_s, -1, unreadable},
            {"tab inside", u"1\t5"_s, -1, unreadable},
            {"line separator inside", u"1\u20285"_s, -1, unreadable},
            {"arabic decimal separator", u"1\u066B5"_s, -1, unreadable},
            {"leading plus", u"+2"_s, -1, unreadable},
            {"trailing dot", u"2."_s, -1, unreadable},
        };
        for (bool pasted : {false, true})
            for (const Case& c : cases)
                if (pasted || !hasControl(c.input))
                    QTest::addRow("%s %s", pasted ? "pasted" : "typed", c.name)
                        << pasted << c.input << c.input << c.value << c.refusal;
    }
    void quantityFieldReadsItsRule() {
        QFETCH(bool, pasted);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        RuleField one("Qté", [](QLineEdit* edit) { acceptQuantity(edit); });
        QVERIFY(one.show());
        one.enter(input, pasted);
        one.next->setFocus(); // typing done: a text on its way ("2,") is judged whole
        QCOMPARE(one.edit->text(), shown);
        // Unlike the amount test, no row is marked as on its way: the focus has left before
        // anything is compared, so "2," already shows its refusal.
        const QuantityReading reading = quantityIn(one.edit);
        QCOMPARE(reading.value.value_or(-1), value);
        QCOMPARE(one.field->error(), refusal);
        QCOMPARE(one.form.validate(), reading.refusal.isEmpty());
        // What is shown again is what is used.
        if (reading.value)
            QCOMPARE(readQuantity(::quantityText(*reading.value)).value, reading.value);
    }

    // Whole numbers (guests, days): what is typed, pasted or read directly is
    // the number, or refused under the field with a number's words.
    void wholeNumberReadsItsRule_data() {
        QTest::addColumn<QString>("how"); // "read", "typed" or "pasted"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("value"); // -1: no number
        QTest::addColumn<QString>("refusal");
        const QString negative = u"Une valeur négative n'est pas possible"_s;
        const QString decimals = u"Pas de décimales : un nombre entier est attendu"_s;
        const QString unreadable = u"Nombre illisible : des chiffres seulement"_s;
        const QString zeroGroup = u"Nombre illisible : pas de groupe de zéros en tête"_s;
        // The bounds in this text and the next are those of the rule in the test, 1 and 5000; they
        // have to change together.
        const QString tooLow = u"Nombre trop petit : au moins 1"_s;
        const QString tooHigh = u"Nombre trop grand : au plus "_s + QLocale(u"fr_FR"_s).toString(5000);
        const QString oneLine = u"Nombre illisible : un seul nombre, sans retour à la ligne"_s;
        const QString onlySpaces = u"Nombre illisible : entre les chiffres, seulement des espaces"_s;
        const QString invisible = u"Nombre illisible : un caractère invisible s'y trouve, retapez-le"_s;
        struct Case {
            const char* name;
            QString input;
            qint64 value;
            QString refusal;
        };
        // A blank text has no value and no refusal: whether it may stay empty is for a form's
        // checks to say. Grouping follows the amounts, so "1.000" is 1000, "40,00" is 40 and
        // "1,000" is ambiguous, but the currency symbol an amount may carry is refused here. A
        // minus is named before the bounds: "-20" is refused as negative, not as below 1.
        const QList<Case> cases{
            {"empty", u""_s, -1, {}},
            {"blanks", u"   "_s, -1, {}},
            {"plain", u"120"_s, 120, {}},
            {"grouped by a space", u"1 000"_s, 1000, {}},
            {"grouped by a no-break space", u"1\u00A0000"_s, 1000, {}},
            {"grouped by a dot", u"1.000"_s, 1000, {}},
            {"surrounding blanks", u"  250 "_s, 250, {}},
            {"line break after", u"250\n"_s, 250, {}},
            {"tab and line break around", u"\t1 000\r\n"_s, 1000, {}},
            {"minimum", u"1"_s, 1, {}},
            {"maximum", u"5 000"_s, 5000, {}},
            {"zero", u"0"_s, -1, tooLow},
            {"above the maximum", u"5001"_s, -1, tooHigh},
            {"huge", u"99999999999999999999"_s, -1, tooHigh},
            {"hyphen", u"-20"_s, -1, negative},
            {"en dash", u"\u201320"_s, -1, negative},
            {"em dash", u"\u201420"_s, -1, negative},
            {"minus sign", u"\u221220"_s, -1, negative},
            {"non-breaking hyphen", u"\u201120"_s, -1, negative},
            {"dash inside", u"15\u201320"_s, -1, unreadable},
            {"comma decimal", u"2,5"_s, -1, decimals},
            {"zero decimals", u"40,00"_s, 40, {}},
            {"zero group then space", u"0 500"_s, -1, zeroGroup},
            {"zero groups then space", u"00 500"_s, -1, zeroGroup},
            {"zero group then dot", u"0.500"_s, -1, decimals},
            {"badly grouped", u"1 00"_s, -1, unreadable},
            {"english thousands", u"1,000"_s, -1, u"Nombre ambigu : écrivez 1\u202F000"_s},
            {"letters", u"abc"_s, -1, unreadable},
            {"unit word", u"250 personnes"_s, -1, unreadable},
            {"unit word for days", u"30 jours"_s, -1, unreadable},
            {"words", u"deux semaines"_s, -1, unreadable},
            {"currency symbol", u"20 FCFA"_s, -1, unreadable},
            {"line break inside", u"150\n200"_s, -1, oneLine},
            {"tab inside", u"150\t200"_s, -1, onlySpaces},
            {"figure space", u"1\u2007000"_s, 1000, {}},
            {"direction mark before", u"\u200F12"_s, -1, invisible},
            {"line separator inside", u"150\u2028200"_s, -1, oneLine},
            {"thin space", u"1\u2009000"_s, 1000, {}},
            {"arabic decimal separator", u"15\u066B5"_s, -1, unreadable},
            {"arabic digits", u"\u0661\u0662"_s, -1, unreadable},
            {"leading plus", u"+20"_s, -1, unreadable},
            {"trailing comma", u"20,"_s, -1, unreadable},
            {"trailing dot", u"20."_s, -1, unreadable},
        };
        // Read directly, a text meets no field, so tabs and line breaks are kept in those rows.
        // Comparing with a Latin-1 literal compares characters; two plain char pointers would
        // compare addresses.
        for (const char* how : {"read", "typed", "pasted"})
            for (const Case& c : cases) {
                // Typed, a tab or a line break is no character of a line.
                if (hasControl(c.input) && how == "typed"_L1)
                    continue;
                QTest::addRow("%s %s", how, c.name)
                    << QString::fromLatin1(how) << c.input << c.input << c.value << c.refusal;
            }
    }
    void wholeNumberReadsItsRule() {
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        QFETCH(qint64, value);
        QFETCH(QString, refusal);
        const WholeRule rule{.minimum = 1, .maximum = 5000};
        // This way skips the widgets: readWhole() alone must give the value and the words that the
        // field gives in the other rows.
        if (how == "read") {
            const AmountReading reading = readWhole(input, rule);
            QCOMPARE(reading.value.value_or(-1), value);
            QCOMPARE(reading.refusal, refusal);
            return;
        }
        RuleField one("Nombre d'invités", [rule](QLineEdit* edit) { acceptWhole(edit, rule); });
        QVERIFY(one.show());
        one.enter(input, how == "pasted");
        one.next->setFocus(); // typing done
        QCOMPARE(one.edit->text(), shown);
        const AmountReading reading = amountIn(one.edit);
        QCOMPARE(reading.value.value_or(-1), value);
        QCOMPARE(one.field->error(), refusal);
        QCOMPARE(one.form.validate(), reading.refusal.isEmpty());
    }

    void quantityIsShownAsRead_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("one decimal") << 2.5 << "2,5";
        QTest::newRow("two decimals") << 1.25 << "1,25";
        // Stored before the rule: its own decimals, as it is used.
        QTest::newRow("stored with three") << 1.333 << "1,333";
        // A third is cut after ten decimals, so the shown text is a little less than the stored
        // figure.
        QTest::newRow("stored a third") << 1.0 / 3 << "0,3333333333";
        QTest::newRow("huge") << 3e17 << "300000000000000000";
        QTest::newRow("large") << 1250.25 << "1250,25";
    }
    void quantityIsShownAsRead() {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(::quantityText(value), shown);
    }

    // A refusal a submit has shown follows the text afterwards, whether the
    // field has a check of its own or not: it goes once the amount is mended.
    void amountRefusalShownBySubmitGoesOnceMended_data() {
        QTest::addColumn<bool>("checked");
        QTest::newRow("no check of its own") << false;
        QTest::newRow("a check of its own") << true;
    }
    void amountRefusalShownBySubmitGoesOnceMended() {
        QFETCH(bool, checked);
        QWidget host;
        auto* edit = new QLineEdit;
        acceptAmount(edit);
        // A default Check is empty, which leaves the amount rule as the only thing that can
        // refuse.
        auto* field = new CaptionedField(
            "Acompte", edit, checked ? checks::required(edit, u"Requis"_s) : CaptionedField::Check(), &host);
        QTest::keyClicks(edit, "50 000,5");
        QVERIFY(!field->validate());
        QCOMPARE(field->error(), u"Pas de décimales : les montants sont en FCFA entiers"_s);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), u"50 000"_s);
        QCOMPARE(field->error(), QString());
        QVERIFY(field->errorLine()->isHidden());
        // And comes back with the text, before any submit.
        QTest::keyClicks(edit, ",000");
        // Three digits after the comma make the text ambiguous, so the words differ from the
        // refusal seen first.
        QCOMPARE(field->error(), u"Montant ambigu : écrivez 50\u202F000"_s);
    }

    void submitScrollsToTheFirstFieldInError() {
        QWidget page;
        auto* scaffold = new PageScaffold(&page, "Formulaire");
        Form form;
        QList<QLineEdit*> edits;
        // Twelve captioned fields are taller than the 400 pixels of the page, so the tenth starts
        // out of view and the form has to scroll to it.
        for (int i = 0; i < 12; ++i) {
            auto* edit = new QLineEdit;
            edit->setText("rempli");
            edits << edit;
            auto* field = form.add(new CaptionedField(QString("Champ %1").arg(i), edit));
            field->setCheck([edit] { return edit->text().isEmpty() ? u"Requis"_s : QString(); });
            scaffold->column()->addWidget(field);
        }
        page.resize(400, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, testenv::waitTimeout()));
        // Two fields fail, the tenth and the twelfth. Both must get their message, though the page
        // scrolls for the first of them.
        edits[9]->clear();
        edits[11]->clear();
        QCOMPARE(scaffold->scrollArea()->verticalScrollBar()->value(), 0);
        QVERIFY(!form.validate());
        QCOMPARE(form.fields()[9]->error(), u"Requis"_s);
        QCOMPARE(form.fields()[11]->error(), u"Requis"_s);
        QScrollArea* scroll = scaffold->scrollArea();
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        // mapTo() gives the field's place in the viewport after scrolling; with its own size, the
        // rectangle must lie wholly inside, not just touch it.
        const QRect shown =
            QRect(form.fields()[9]->mapTo(scroll->viewport(), QPoint()), form.fields()[9]->size());
        QVERIFY2(scroll->viewport()->rect().contains(shown), "the first field in error is in view");
    }

    void pagePaddingFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("responsive");
        QTest::addColumn<int>("narrowForm");
        // The responsive sides leave a column of 600 pixels at the three larger widths: 640 less
        // twice 20, 720 less twice 60, 1000 less twice 200. At 400 they stay at 20. A narrow form
        // has 24 up to the 720 row and 280 at 1000, which leaves it 440.
        QTest::newRow("narrow") << 400 << 20 << 24;
        QTest::newRow("640") << 640 << 20 << 24;
        QTest::newRow("720") << 720 << 60 << 24;
        QTest::newRow("1000") << 1000 << 200 << 280;
    }
    void pagePaddingFollowsWidth() {
        QFETCH(int, width);
        QTEST(PageScaffold::Padding{}.sideFor(width), "responsive");
        QTEST(PageScaffold::Padding::narrowForm().sideFor(width), "narrowForm");
        QCOMPARE(PageScaffold::Padding::fixed(20).sideFor(width), 20);
    }

    // A page that reads again for nothing else offers "Réessayer" for a failure
    // without an answer only.
    void asyncStateViewRetriesWhenUnanswered_data() {
        QTest::addColumn<bool>("unanswered");
        QTest::addColumn<bool>("retry");
        QTest::newRow("offline") << true << true;
        QTest::newRow("refused") << false << false;
    }
    void asyncStateViewRetriesWhenUnanswered() {
        QFETCH(bool, unanswered);
        QFETCH(bool, retry);
        AsyncStateView states(new QLabel("contenu"));
        states.setRetry(AsyncStateView::Retry::WhenUnanswered);
        states.resize(300, 300);
        // isVisible() is false in a window that is not shown, so without this the button could not
        // be seen to appear.
        states.show();
        // The kind of exception, not the wording, decides on the button: no answer came in the
        // first case, while a 404 is an answer, if a refusing one.
        const std::exception_ptr failure =
            unanswered ? std::make_exception_ptr(NetworkException(u"serveur injoignable"_s, false))
                       : std::make_exception_ptr(ApiException(404, u"Introuvable"_s));
        states.follow(AsyncValue<int>::fromError(failure));
        QCOMPARE(states.state(), AsyncStateView::State::Error);
        QCOMPARE(states.errorView()->retryButton()->isVisible(), retry);
        // A failure worded without its exception offers none; the next one follows its own kind.
        states.showError(u"Erreur"_s);
        QVERIFY(!states.errorView()->retryButton()->isVisible());
        states.showFailure(u"Erreur"_s, failure);
        QCOMPARE(states.errorView()->retryButton()->isVisible(), retry);
    }

    void asyncStateViewShowsEachState() {
        auto* content = new QLabel("contenu");
        AsyncStateView states(content);
        states.setEmpty(0xe614, "Aucune réservation", "Créez la première");
        states.resize(300, 300);
        states.show();
        QCOMPARE(states.state(), AsyncStateView::State::Loading);
        QVERIFY(!content->isVisible());

        int retries = 0;
        // The view does not read again by itself: it emits retry and leaves the work to whoever
        // listens. Here that is a count.
        connect(&states, &AsyncStateView::retry, &states, [&] { ++retries; });
        states.follow(
            AsyncValue<int>::fromError(std::make_exception_ptr(ApiException(500, "Serveur indisponible"))));
        QCOMPARE(states.state(), AsyncStateView::State::Error);
        // The text shown is the exception's description, status code included, as no other wording
        // was given for the failure.
        QCOMPARE(states.errorText(), u"ApiException(500): Serveur indisponible"_s);
        QPushButton* retry = states.errorView()->retryButton();
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), u"Réessayer"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(retries, 1);

        // What counts as nothing is for the caller to say, so it passes the test along: 0 leads to
        // the empty view, 3 to the content.
        const auto empty = [](const int& n) { return n == 0; };
        states.follow<int>(AsyncValue<int>::fromData(0), empty);
        QCOMPARE(states.state(), AsyncStateView::State::Empty);
        QVERIFY(states.findChild<EmptyView*>()->isVisible());
        QCOMPARE(states.findChild<EmptyView*>()->title(), u"Aucune réservation"_s);
        states.follow<int>(AsyncValue<int>::fromData(3), empty);
        QCOMPARE(states.state(), AsyncStateView::State::Content);
        QVERIFY(content->isVisible());
        QCOMPARE(states.errorText(), QString());
        states.follow(AsyncValue<int>::loading());
        QCOMPARE(states.state(), AsyncStateView::State::Loading);
    }

    void passwordEyeShowsAndMasks() {
        PasswordField field;
        QVERIFY(field.isObscured());
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        QCOMPARE(field.findChild<QAction*>("afficherMotDePasse"), field.eye());
        field.eye()->trigger();
        QCOMPARE(field.echoMode(), QLineEdit::Normal);
        // Taken while the password is readable, to be compared with the eye of the masked state.
        // Images compare by pixel, which pixmaps do not offer.
        const QImage shown = field.eye()->icon().pixmap(20).toImage();
        field.eye()->trigger();
        QCOMPARE(field.echoMode(), QLineEdit::Password);
        QVERIFY(field.eye()->icon().pixmap(20).toImage() != shown);
    }

    // A second press while busy sends nothing; the buttons show busy meanwhile.
    void submitterLetsOneRunThrough() {
        FakeBackend& backend = f.backend();
        backend.setCollection("/event/reservations", {});
        QWidget* page = openPage();
        auto* button = new BusyButton("Créer", 0, page);
        auto* error = new InlineError(true, page);
        auto* submit = new Submitter(page);
        submit->addButton(button);
        submit->setErrorView(error);
        int started = 0;
        int finished = 0;
        const auto press = [&] {
            // The lambda is no coroutine: it hands its captures over as arguments, which
            // postGala() keeps in its own frame, so they stay good without the lambda. The
            // counters are pointers to locals of the test, which waits for the runs to end.
            submit->run(
                [guard = submit->guard(), s = &started, e = &finished] { return postGala(guard, s, e); });
        };
        // Only the next request is held back, by 200 ms, which keeps the submitter busy long
        // enough for the second press and the click.
        backend.delayNext(200, "/event/reservations");
        press();
        // Busy from the call itself, before the event loop runs again: no gap is left for a second
        // press.
        QVERIFY(submit->isBusy());
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        press();
        QTest::mouseClick(button, Qt::LeftButton); // disabled: nothing
        QTRY_COMPARE(finished, 1);
        // `started` shows that the second press did not even call the work; the backend's count
        // shows that one request left.
        QCOMPARE(started, 1);
        QCOMPARE(backend.issuedCount("/event/reservations", "POST"), 1);
        QVERIFY(!submit->isBusy());
        QVERIFY(button->isEnabled());

        // A refusal becomes the error text, and the next run clears it.
        backend.failNext(409, "/event/reservations");
        press();
        QTRY_VERIFY(!submit->isBusy());
        QCOMPARE(submit->errorText(), u"Erreur simulée"_s);
        press();
        // Read right after the call, so the old text goes when the run starts, not when it
        // succeeds.
        QCOMPARE(submit->errorText(), QString());
        // The first run and the third: the refused one never got past its await.
        QTRY_COMPARE(finished, 2);
    }

    void submitterChecksBeforeRunning() {
        QWidget* page = openPage();
        auto* edit = new QLineEdit(page);
        auto* error = new InlineError(true, page);
        Form form;
        form.add(new CaptionedField("Nom", edit, page))->setCheck([edit] {
            return edit->text().isEmpty() ? u"Requis"_s : QString();
        });
        auto* submit = new Submitter(page);
        submit->setForm(&form);
        submit->setErrorView(error);
        bool choiceMade = false;
        submit->setCheck([&] { return choiceMade ? QString() : u"Veuillez choisir votre métier."_s; });
        int runs = 0;
        const auto work = [&runs] { return count(&runs); };
        // The empty name fails the form, so neither the page's check nor the work is reached.
        submit->run(work);
        QCOMPARE(form.fields()[0]->error(), u"Requis"_s);
        QCOMPARE(submit->errorText(), QString()); // the page's check waits for the fields
        edit->setText("Awa");
        // The fields pass now and the page's check refuses. Its words go to the submitter's error
        // text, as no field owns them.
        submit->run(work);
        QCOMPARE(submit->errorText(), u"Veuillez choisir votre métier."_s);
        choiceMade = true;
        submit->run(work);
        // Exactly 1: the two refused runs did not call the work.
        QTRY_COMPARE(runs, 1);
        QCOMPARE(submit->errorText(), QString());
    }

    // The page closes while the work awaits: the work stops at its next step
    // and nothing of the page is touched, also when the await then fails.
    void pageClosedDuringAwait_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answered") << false;
        QTest::newRow("failed") << true;
    }
    void pageClosedDuringAwait() {
        QFETCH(bool, fails);
        // QPointer turns null when its object is deleted, which is how the end of the page and of
        // its error line is seen.
        QPointer<QWidget> page = openPage();
        auto* submit = new Submitter(page);
        QPointer<InlineError> error = new InlineError(true, page);
        submit->setErrorView(error);
        bool afterStep = false;
        bool ended = false;
        // awaitEnd() raises `ended` only if run() completes normally, so in the failing row the
        // exception must not come out of the run either.
        awaitEnd(submit->run([guard = submit->guard(), fails, a = &afterStep] {
            return markAfterCheck(guard, fails, a);
        }),
                 &ended);
        QVERIFY(f.nav()->close(page));
        // The page counts as closed at once, while its deletion comes later from the event loop;
        // until then the submitter, its child, can still be asked.
        QVERIFY(!submit->pageOpen());
        QTRY_VERIFY(ended);
        QVERIFY(!afterStep);
        QTRY_VERIFY(!page);
        QVERIFY(!error);
        QCOMPARE(f.nav()->depth(), 1);
    }

    void sheetClosesItsOwnRoute() {
        QWidget* page = openPage();
        auto* sheet = new SheetScaffold("Nouvel équipement");
        QCOMPARE(sheet->addAction("Enregistrer", {})->parent(), sheet);
        std::optional<QVariant> result;
        // The coroutine lambda has no captures: the sheet and the result come as parameters, which
        // its frame keeps, while the lambda itself is gone at the end of this statement.
        [](SheetScaffold* sheet, std::optional<QVariant>* out) -> QCoro::Task<> {
            *out = co_await sheet->openAsSheet();
        }(sheet, &result);
        // The sheet is on screen as soon as openAsSheet() is called; the awaiting coroutine
        // resumes only when it closes.
        QCOMPARE(f.nav()->currentOverlay(), sheet);
        // A dialog opened above it: the sheet's close takes it away too.
        [](Navigator* nav) -> QCoro::Task<> { co_await nav->showDialog(new QLabel("au-dessus")); }(f.nav());
        // Closed from below the top of the stack. The 42 must reach the call that awaits the
        // sheet, not the one that awaits the dialog above.
        QVERIFY(sheet->close(42));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toInt(), 42);
        QCOMPARE(f.nav()->currentOverlay(), nullptr);
        QCOMPARE(f.nav()->currentPage(), page);
    }

    // A dialog is as tall as its wrapped text at the width it gets: nothing is cut.
    void dialogFitsItsWrappedText() {
        openPage();
        f.nav()->window()->resize(600, 700);
        auto* dialog = new SheetScaffold("Données non envoyées");
        QString words;
        // 60 words of 9 characters, the space included, are 540: too long for one line in a window
        // 600 pixels wide.
        for (int i = 0; i < 60; ++i)
            words += u"envoyées "_s;
        QLabel* text = textLabel(words, TextStyle::BodyMedium, dialog);
        dialog->column()->addWidget(text);
        dialog->addAction("Annuler");
        [](SheetScaffold* shown) -> QCoro::Task<> { co_await shown->openAsDialog(); }(dialog);
        // Opening and layout take turns of the event loop, so the sizes are polled, not read once.
        QTRY_VERIFY(text->isVisible());
        // Once laid out, the text wraps over many lines and gets the height it needs.
        QTRY_VERIFY(text->heightForWidth(text->width()) > 4 * text->fontMetrics().height());
        // heightForWidth() gives the height the wrapped text needs at the width the label got. The
        // check before it makes sure that there are several lines, without which this one would
        // prove little.
        QTRY_VERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(dialog->close());
    }

    // A long name, pasted without a space or written out at length, never makes
    // the page wider: a wrapped label breaks it anywhere, a one-line label, the
    // app bar's title and a drop-down cut it.
    void longTextNeverWidens_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        QString words;
        // The phrase is 23 characters long, so six of them make 138, from which the rows take 119.
        // The other text is a single word of 300 characters, 9 and 291.
        while (words.size() < 119)
            words += u"Grande salle des fêtes "_s;
        for (const char* widget : {"plainLabel", "textLabel", "appBar", "dropDown"}) {
            QTest::addRow("%s sans espaces", widget) << widget << u"Résidence"_s + QString(291, u'X');
            QTest::addRow("%s avec espaces", widget) << widget << words.left(119);
        }
    }
    void longTextNeverWidens() {
        QFETCH(QString, widget);
        QFETCH(QString, text);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        QWidget* shown = nullptr;
        if (widget == "plainLabel")
            shown = plainLabel(text);
        else if (widget == "textLabel")
            shown = textLabel(text, TextStyle::BodyMedium);
        else if (widget == "appBar")
            shown = new AppBar(text);
        else {
            auto* choice = new DropDown;
            choice->addItem(text);
            shown = choice;
        }
        row->addWidget(plainLabel(u"Client"_s));
        row->addWidget(shown, 1);
        // Checked before the resize: a layout does not let its window be smaller than its minimum,
        // so a wide one would quietly push the 320 up.
        QVERIFY2(host.minimumSizeHint().width() < 300,
                 qPrintable(QString::number(host.minimumSizeHint().width())));
        host.resize(320, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host, testenv::waitTimeout()));
        QVERIFY(shown->width() < 320);
        // Only a wrapped label goes on from here: one that cuts its text has no further line to
        // look at, and the cast gives null for a drop-down.
        auto* label = qobject_cast<QLabel*>(shown);
        if (!label || !label->wordWrap())
            return;
        // Broken over several lines, each painted: ink on the label's last line too.
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Aligned to the top, the lines fill the label from y = 0, so the last one lies between
        // tall - line and tall.
        const int line = label->fontMetrics().lineSpacing();
        const int tall = label->heightForWidth(label->width());
        QVERIFY(tall >= 3 * line);
        QTRY_VERIFY(label->height() >= tall);
        const QImage image = label->grab().toImage();
        // The corner pixel stands for the background, so no ink may reach it.
        const QColor background = image.pixelColor(0, 0);
        // One pixel of another colour in the last line's band is enough, and it ends both loops.
        bool inkBelow = false;
        for (int y = tall - line; y < tall && !inkBelow; ++y)
            for (int x = 0; x < image.width() && !inkBelow; ++x)
                inkBelow = image.pixelColor(x, y) != background;
        QVERIFY(inkBelow);
    }

    // Text that fits is drawn exactly as a plain QLabel draws it.
    void shortTextLooksAsBefore_data() {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("une ligne") << false;
        QTest::newRow("à la ligne") << true;
    }
    void shortTextLooksAsBefore() {
        QFETCH(bool, wrap);
        QLabel plain(u"Montant total : 300 000 FCFA"_s);
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(wrap);
        QLabel* ours = plainLabel(plain.text());
        ours->setWordWrap(wrap);
        const std::unique_ptr<QLabel> owned(ours);
        QCOMPARE(ours->sizeHint(), plain.sizeHint());
        // Both get the size of the plain label, so a difference between the images comes from the
        // drawing alone.
        for (QLabel* label : {&plain, ours})
            label->resize(plain.sizeHint());
        QCOMPARE(ours->grab().toImage(), plain.grab().toImage());
    }

    // A text far longer than any screen is measured and drawn as its shown part
    // alone: laying out the whole of a field of megabytes froze the window.
    void hugeTextLaysOutItsShownPart_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        QString words;
        while (words.size() < 10 * kShownLength)
            words += u"Mariage Koné & Traoré 🎉\nà l'hôtel Ivoire "_s;
        for (bool wrap : {false, true}) {
            const char* how = wrap ? "à la ligne" : "une ligne";
            QTest::addRow("%s, mots et lignes", how) << wrap << words;
            QTest::addRow("%s, sans espaces", how) << wrap << QString(10 * kShownLength, u'X');
        }
    }
    void hugeTextLaysOutItsShownPart() {
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        const std::unique_ptr<QLabel> whole(plainLabel(text));
        // The reference is a label that is given just the shown part. If the rest of the text
        // counted, the whole would measure or draw differently from this.
        const std::unique_ptr<QLabel> part(plainLabel(shownPart(text)));
        QVERIFY(part->text().size() <= kShownLength + 1);
        for (QLabel* label : {whole.get(), part.get()})
            label->setWordWrap(wrap);
        QCOMPARE(whole->sizeHint(), part->sizeHint());
        QCOMPARE(whole->minimumSizeHint(), part->minimumSizeHint());
        QCOMPARE(whole->heightForWidth(300), part->heightForWidth(300));
        for (QLabel* label : {whole.get(), part.get()})
            label->resize(300, 200);
        QCOMPARE(whole->grab().toImage(), part->grab().toImage());
    }

    // A label keeps what it laid out: once measured and painted, a new text,
    // font or wrapping measures and paints as a label made with them.
    void laidOutLabelFollowsItsChanges_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("wrap");
        QString huge;
        while (huge.size() < 2 * kShownLength)
            huge += u"Mariage Koné & Traoré 🎉 à l'hôtel Ivoire "_s;
        // The Z stands in front, inside the shown part, as a change far behind it would not be
        // seen.
        const QString longer = u"Z"_s + huge;
        const QString run(300, u'X');
        QTest::newRow("long, new text") << huge << longer << 0 << true;
        QTest::newRow("long, new font") << huge << huge << 20 << true;
        QTest::newRow("long, one line") << huge << huge << 0 << false;
        QTest::newRow("run, new text") << run << QString(280, u'W') << 0 << false;
        QTest::newRow("run, new font") << run << run << 20 << false;
        QTest::newRow("run, wrapped") << run << run << 0 << true;
    }
    void laidOutLabelFollowsItsChanges() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, pointSize);
        QFETCH(bool, wrap);
        const std::unique_ptr<QLabel> changed(plainLabel(before));
        // Wrapped while it is first measured, so the rows with `wrap` false change the wrapping as
        // well.
        changed->setWordWrap(true);
        changed->resize(300, 200);
        (void)changed->sizeHint();
        (void)changed->heightForWidth(300);
        (void)changed->grab();
        // The three calls before this make the label lay itself out; their results are not needed.
        // The second label has measured nothing yet when it gets the same settings, so a
        // difference would come from something the first one kept.
        const std::unique_ptr<QLabel> fresh(plainLabel(after));
        for (QLabel* label : {changed.get(), fresh.get()}) {
            label->setText(after);
            label->setWordWrap(wrap);
            if (pointSize > 0) {
                QFont font = label->font();
                font.setPointSize(pointSize);
                label->setFont(font);
            }
            label->resize(300, 200);
        }
        QCOMPARE(changed->sizeHint(), fresh->sizeHint());
        QCOMPARE(changed->minimumSizeHint(), fresh->minimumSizeHint());
        QCOMPARE(changed->heightForWidth(300), fresh->heightForWidth(300));
        QCOMPARE(changed->grab().toImage(), fresh->grab().toImage());
    }

    // A value beside its caption starts where the other values start, whatever
    // the direction of its text.
    void valueKeepsItsAlignment_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("text");
        for (bool wrap : {false, true}) {
            const char* how = wrap ? "à la ligne" : "une ligne";
            // Qt takes a text's direction from its first strong letter, so this row and the next
            // would go to the right if the alignment followed the text; the Latin row shows the
            // place they must share.
            QTest::addRow("%s, arabe", how) << wrap << u"فاطمة الزهراء"_s;
            QTest::addRow("%s, arabe puis latin", how) << wrap << u"فاطمة Koné"_s;
            QTest::addRow("%s, latin", how) << wrap << u"Aminata Koné"_s;
        }
    }
    void valueKeepsItsAlignment() {
        QFETCH(bool, wrap);
        QFETCH(QString, text);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->addWidget(plainLabel(u"Client"_s));
        QLabel* value = plainLabel(text);
        value->setWordWrap(wrap);
        // Stretched to far more than its text needs, so a value set to the right would be seen
        // well away from x = 0.
        row->addWidget(value, 1);
        host.resize(500, 60);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = value->grab().toImage();
        const QColor background = image.pixelColor(image.width() - 1, 0);
        // Starts past the last column, so a label that drew nothing fails too.
        int left = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != background)
                    left = std::min(left, x);
        // Eight pixels leave room for a margin and for the blank beside the first letter.
        QVERIFY2(left < 8, qPrintable(u"ink from x = %1 of %2"_s.arg(left).arg(image.width())));
    }

    // Emoji in the system's texts come from the bundled colour font, not as empty boxes.
    void emojiDrawInColour() {
        // Checked first, so that a missing font is told apart from a drawing that comes out grey.
        QVERIFY(AppFonts::load().contains(AppFonts::kEmojiFamily));
        QLabel label(u"🎫 Billet 🌙 Soirée 👤 Awa"_s);
        label.setFont(AppFonts::textFont(28));
        label.adjustSize();
        const QImage image = label.grab().toImage();
        if (const QString dir = testenv::grabDir(); !dir.isEmpty())
            image.save(dir + u"/tavik_kit_emoji.png"_s);
        // Black, white and grey have a saturation of 0 out of 255, so plain text and empty boxes
        // in those colours add nothing; more than 100 pixels above 100 are asked for, as coloured
        // glyphs give.
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                coloured += QColor(image.pixel(x, y)).hsvSaturation() > 100 ? 1 : 0;
        QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
    }
};

// Makes a main with an application object, which the widgets, the clipboard and the timers need.
QTEST_MAIN(TstKit)
#include "tst_kit.moc"
