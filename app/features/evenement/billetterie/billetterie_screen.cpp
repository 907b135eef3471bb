/*
 * Shows the online ticket events as a list of painted cards, creates new ones in a sheet, and
 * opens one event on its own page. The list draws what billetterieEventsProvider delivers;
 * refreshing, creating an event or switching its sale goes through that provider, so the list is
 * not edited in place. The event page fetches its own copy into m_event and rebuilds its column
 * from it after a load or a toggle. The network calls are coroutines: the widget may be destroyed
 * while one waits, so a QPointer is tested before members are touched again.
 */
#include "features/evenement/billetterie/billetterie_screen.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/screens/event_tab.h"
#include "features/evenement/screens/event_widgets.h"
#include "platform/visible_text.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/read_again.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/error_view.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

QString textForm(std::exception_ptr error) {
    return userMessage(std::move(error), kRefusalTextForm);
}

// The colour comes in by value, so the theme colour handed in keeps its own alpha. An alpha of
// 0.15 gives the pale ground of a chip whose text is drawn in the full colour.
QColor faded(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// Fonts and line heights of a card, shared by size() and paint() so that the height reserved is
// the height drawn. The fonts must stay declared before the heights: members are initialised in
// declaration order, and the heights are measured from the fonts.
struct EventMetrics {
    QFont title, small, figure, button;
    int titleHeight, smallHeight, figureHeight, buttonHeight;
    static constexpr int kPad = 14;
    explicit EventMetrics(const QFont& base)
        : title(RowCanvas::font(base, TextStyle::TitleMedium)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), figure(RowCanvas::font(base, 18, QFont::Bold)),
          button(RowCanvas::font(base, 13, QFont::DemiBold)), titleHeight(QFontMetrics(title).height() + 6),
          smallHeight(QFontMetrics(small).height()), figureHeight(QFontMetrics(figure).height()),
          buttonHeight(QFontMetrics(button).height() + 16) {}
    // Adds up the vertical steps of EventCard::paint in the same order. The fixed part is 28 of
    // padding + 4 + 10 + 12 + 1 + 8 = 63 pixels, and the rest comes from the fonts. A step changed
    // in paint() must change here too, or the buttons leave the card.
    int height() const {
        return 2 * kPad + titleHeight + 4 + smallHeight + 10 + figureHeight + smallHeight + 12 + 1 + 8 +
               buttonHeight;
    }
};

// Going through QVariant turns a number into text, where QJsonValue::toString would give an empty
// string. An absent or null place gives an empty string, which the callers test before drawing it.
QString lieuOf(const QJsonObject& event) {
    return event.value(u"lieu"_s).toVariant().toString();
}

// One online event, painted: title and status chip, place, tickets sold and
// revenue, then the buttons "Partager le lien" ("partager") and "Détails"
// ("details"). Other names drawn: "titre", "statut", "lieu", "vendus", "revenu".
class EventCard : public RowPainter<QJsonObject> {
public:
    // The height depends on the font alone, not on the record, so a card without a place is as
    // tall as the others.
    QSize size(const QFont& font) const override { return {300, EventMetrics(font).height()}; }

    void paint(RowCanvas& canvas, const QJsonObject& event) const override {
        const EventMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        canvas.panel(card, 14, c.card, canvas.state().focused ? c.gold : c.border);
        const QRect inner =
            card.adjusted(EventMetrics::kPad, EventMetrics::kPad, -EventMetrics::kPad, -EventMetrics::kPad);

        const bool onSale = billetterie_event::enVente(event);
        const QString status = onSale ? u"En vente"_s : u"Fermé"_s;
        const QColor statusColour = onSale ? c.success : c.textMuted;
        const int chipWidth = RowCanvas::textWidth(m.small, status) + 20;
        // QRect::right() is left + width - 1, hence the + 1 to make the chip end on the last inner
        // pixel. With an inner rectangle from 14 to 285 and a chip 70 wide, the chip starts at 216
        // and ends at 285.
        const QRect chip(inner.right() + 1 - chipWidth, inner.top(), chipWidth, m.titleHeight);
        canvas.panel(chip, 10, faded(statusColour, 0.15));
        canvas.text("statut", chip, status, m.small, statusColour, Qt::AlignCenter);
        // The title gets what the chip leaves, less a gap of 8, so the chip has to be measured
        // first.
        canvas.text("titre", QRect(inner.left(), inner.top(), chip.left() - 8 - inner.left(), m.titleHeight),
                    billetterie_event::titre(event), m.title, c.textPrimary);
        int y = inner.top() + m.titleHeight + 4;
        const QString lieu = lieuOf(event);
        if (!lieu.isEmpty())
            canvas.text("lieu", QRect(inner.left(), y, inner.width(), m.smallHeight), u"📍 "_s + lieu, m.small,
                        c.textMuted);
        // The step down is taken even when no place was drawn: the figures stay at the height that
        // EventMetrics counted on.
        y += m.smallHeight + 10;
        const int half = inner.width() / 2;
        // JSON numbers are doubles; the cast to a whole number prints the count without decimals.
        // An absent "vendus" reads as 0.
        canvas.text("vendus", QRect(inner.left(), y, half, m.figureHeight),
                    QString::number(qint64(event.value(u"vendus"_s).toDouble())), m.figure, c.textPrimary);
        canvas.text("revenu", QRect(inner.left() + half, y, half, m.figureHeight),
                    billetterie_event::montant(event.value(u"revenu"_s).toDouble()), m.figure, c.gold);
        y += m.figureHeight;
        canvas.text("", QRect(inner.left(), y, half, m.smallHeight), u"Tickets vendus"_s, m.small,
                    c.textMuted);
        canvas.text("", QRect(inner.left() + half, y, half, m.smallHeight), u"Revenu"_s, m.small,
                    c.textMuted);
        y += m.smallHeight + 12;
        canvas.painter().fillRect(QRect(inner.left(), y, inner.width(), 1), c.border);
        // One pixel for the line just drawn and 8 of space, the "1 + 8" of EventMetrics::height().
        y += 9;
        // Each button gives up 4 pixels at the middle, which leaves a gap of 8. For an inner width
        // of 272, half is 136: the first button covers 0 to 131 and the second starts at 140.
        const QRect share(inner.left(), y, half - 4, m.buttonHeight);
        const QRect details(inner.left() + half + 4, y, half - 4, m.buttonHeight);
        canvas.panel(share, 10, faded(c.gold, 0.10));
        canvas.icon("", QRect(share.left() + 8, share.top(), 18, share.height()), event_icons::share, 16,
                    c.gold);
        canvas.text("partager", share.adjusted(28, 0, -6, 0), u"Partager le lien"_s, m.button, c.gold,
                    Qt::AlignCenter);
        canvas.panel(details, 10, c.gold);
        canvas.text("details", details, u"Détails"_s, m.button, Qt::white, Qt::AlignCenter);
    }
};

} // namespace

// m_states is built around m_list, so m_list must stay declared before it in the class.
BilletterieScreen::BilletterieScreen(QWidget* parent)
    : QWidget(parent), m_list(new RecordList<QJsonObject>(std::make_unique<EventCard>())),
      m_states(new AsyncStateView(m_list, this)), m_fab(new QPushButton(this)) {
    setWindowTitle(u"Billetterie"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(u"Billetterie"_s, this);
    // Refreshing only invalidates the provider; the new value comes back through the binding made
    // at the end of this constructor and is drawn by _show.
    bar->addAction(refreshButton(this, [] { providers().invalidate(billetterieEventsProvider); }));
    layout->addWidget(bar);

    m_states->setObjectName(u"etats"_s);
    connect(m_states, &AsyncStateView::retry, this,
            [] { providers().invalidate(billetterieEventsProvider); });
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new IconLabel(event_icons::confirmationNumber, 64, &AppColorsData::gold), 0,
                           Qt::AlignHCenter);
    QLabel* title = textLabel(u"Vendez vos tickets en ligne"_s, TextStyle::TitleMedium);
    title->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(title);
    QLabel* line = textLabel(u"Créez un événement, partagez le lien (WhatsApp, TikTok, bio) et vos clients "
                             "achètent leur ticket avec QR code."_s,
                             TextStyle::BodyMuted);
    line->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(line);
    auto* create = new QPushButton(materialQIcon(event_icons::add, Qt::white, 18), u"Créer un événement"_s);
    create->setObjectName(u"creerEvenement"_s);
    connect(create, &QPushButton::clicked, this, [this] { _createSheet(); });
    emptyLayout->addWidget(create, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_states->setEmptyWidget(empty);

    m_list->setObjectName(u"evenements"_s);
    m_list->setRowGap(12);
    m_list->setPadding(QMargins(16, 12, 16, 96)); // room for the floating button
    m_list->setMaxRowWidth(760);
    // One activation signal serves the whole card: the part under the click decides. Only
    // "partager" shares; any other answer, "details" included, opens the event. These names must
    // match the ones EventCard::paint gives to canvas.text.
    connect(m_list, &ListView::rowActivated, this, [this](int row) {
        const QJsonObject& event = m_list->record(row);
        if (m_list->clickedPart(row, {u"partager"_s, u"details"_s}) == u"partager")
            billetterie_event::share(event);
        else
            _openDetail(event.value(u"id"_s).toVariant().toString());
    });
    layout->addWidget(m_states, 1);

    m_fab->setObjectName(u"nouvelEvenement"_s);
    m_fab->setText(u"Nouvel événement"_s);
    m_fab->setIcon(materialQIcon(event_icons::add, Qt::white, 20));
    m_fab->setProperty("fab", true);
    m_fab->adjustSize();
    connect(m_fab, &QPushButton::clicked, this, [this] { _createSheet(); });

    // Bound last, because _show uses the list, the states and the floating button, which must be
    // set up before a first value can arrive.
    m_events.bind(this, billetterieEventsProvider,
                  [this](const AsyncValue<QList<QJsonObject>>& value) { _show(value); });
}

// The floating button is in no layout, so its place is worked out again at each resize, 16 pixels
// from the right and bottom edges. On a page of 400 by 700, a button of 180 by 44 goes to (204,
// 640). It is raised because it overlaps the list.
void BilletterieScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

void BilletterieScreen::_show(const AsyncValue<QList<QJsonObject>>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        m_states->showLoading();
        return;
    case AsyncDisplay::Error:
        m_states->showError(u"Erreur : "_s + textForm(value.error()));
        return;
    case AsyncDisplay::Data:
        break;
    }
    // The records are replaced before the page is switched, so the content never appears with the
    // previous list. Loading and error return earlier and leave the records as they were.
    m_list->model().setRecords(value.value());
    if (value.value().isEmpty())
        m_states->showEmpty();
    else
        m_states->showContent();
    // Raised again after the states have changed what they show, to keep the button above it.
    m_fab->raise();
}

// Nothing of this screen is read after the wait, so no QPointer is needed. The sheet returns no
// result here: a successful _save invalidates the provider, and that refreshes the list.
QCoro::Task<> BilletterieScreen::_createSheet() {
    auto* sheet = new _CreateSheet;
    co_await sheet->openAsSheet();
}

// The id is taken by value because a coroutine outlives the caller's expression: a reference to
// the temporary string made by the row handler could dangle after the first suspension. Without a
// Navigator the call does nothing.
QCoro::Task<> BilletterieScreen::_openDetail(QString id) {
    if (Navigator* nav = Navigator::instance())
        co_await nav->pushForResult(new BilletterieEventScreen(id));
}

_TypeRow::_TypeRow(QWidget* parent)
    : QWidget(parent), nom(new QLineEdit), prix(new QLineEdit), quota(new QLineEdit),
      retirer(new QPushButton) {
    setObjectName(u"typeRow"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    nom->setObjectName(u"nom"_s);
    nom->setPlaceholderText(u"Nom (ex: VIP)"_s);
    prix->setObjectName(u"prix"_s);
    prix->setPlaceholderText(u"Prix *"_s);
    acceptAmount(prix);
    // An empty quota is sent as none (0), and 0 is none too: the field and the
    // sheet's note say so.
    quota->setObjectName(u"quota"_s);
    quota->setPlaceholderText(u"Sans quota"_s);
    quota->setToolTip(u"Vide ou 0 : aucun quota"_s);
    // The ceiling of one million fits the int quota of NouveauType, to which _save converts the
    // value.
    acceptWhole(quota, {.maximum = 1'000'000});
    // What the price or the quota refuses shows under it as it is typed.
    m_fields = {new CaptionedField(QString(), nom, checks::required(nom, u"Nommez ce type"_s), this),
                new CaptionedField(QString(), prix, checks::required(prix, u"Requis"_s), this),
                new CaptionedField(QString(), quota, this)};
    layout->addWidget(m_fields[0], 3, Qt::AlignTop);
    layout->addWidget(m_fields[1], 1, Qt::AlignTop);
    layout->addWidget(m_fields[2], 1, Qt::AlignTop);
    retirer->setObjectName(u"retirer"_s);
    retirer->setToolTip(u"Retirer"_s);
    retirer->setProperty("variant", u"text"_s);
    retirer->setIcon(materialQIcon(event_icons::close, AppColors::of(this).error, 18));
    layout->addWidget(retirer, 0, Qt::AlignTop);
}

// Texts are trimmed first, so a row holding only spaces is blank too and _save skips it. A single
// filled field, even just a quota, makes the row count as begun.
bool _TypeRow::blank() const {
    return nom->text().trimmed().isEmpty() && prix->text().trimmed().isEmpty() &&
           quota->text().trimmed().isEmpty();
}

// Goes through every field without stopping at the first refusal, so that each one shows its own
// error, and keeps the first text for the sheet's message. A row named "VIP" without a price gives
// "Prix de « VIP » : Requis".
QString _TypeRow::validate() {
    QString first;
    for (CaptionedField* field : std::as_const(m_fields))
        if (!field->validate() && first.isEmpty())
            first = field->error();
    if (first.isEmpty())
        return {};
    const QString nomTexte = nom->text().trimmed();
    if (nomTexte.isEmpty())
        return u"Type sans nom : nommez-le ou videz la ligne."_s;
    // Index 1 is the price, by the order in which the constructor fills m_fields. When price and
    // quota are both refused, the text kept is the price's, and testing the price first makes the
    // prefix agree with it.
    const bool prixRefuse = !m_fields[1]->error().isEmpty();
    return (prixRefuse ? u"Prix de « "_s : u"Quota de « "_s) + isolated(nomTexte) + u" » : "_s + first;
}

_CreateSheet::_CreateSheet(QWidget* parent)
    : SheetScaffold(u"Nouvel événement"_s, parent), m_titre(new QLineEdit), m_lieu(new QLineEdit),
      m_dateTile(new QPushButton(u"Date de l'événement"_s)), m_rowsLayout(new QVBoxLayout),
      m_message(colourLabel(QString(), role(&AppColorsData::error), 13)),
      m_creer(new BusyButton(u"Créer et obtenir le lien"_s, 44)) {
    setObjectName(u"nouvelEvenementSheet"_s);
    m_titre->setObjectName(u"titre"_s);
    m_titre->setPlaceholderText(u"Titre de l'événement *"_s);
    column()->addWidget(m_titre);
    m_lieu->setObjectName(u"lieu"_s);
    m_lieu->setPlaceholderText(u"Lieu (espace)"_s);
    column()->addWidget(m_lieu);
    m_dateTile->setObjectName(u"date"_s);
    m_dateTile->setProperty("variant", u"outlined"_s);
    m_dateTile->setIcon(materialQIcon(event_icons::schedule, AppColors::of(this).gold, 18));
    connect(m_dateTile, &QPushButton::clicked, this, [this] { _pickDate(); });
    column()->addWidget(m_dateTile);
    column()->addWidget(colourLabel(u"Types de tickets"_s, role(&AppColorsData::textPrimary), 15, true));
    // A quota of 0 is no quota, as an empty one is: said once for every row.
    QLabel* quotaNote =
        colourLabel(u"Quota vide ou 0 : places sans limite"_s, role(&AppColorsData::textMuted), 12);
    quotaNote->setObjectName(u"quotaNote"_s);
    quotaNote->setWordWrap(true);
    column()->addWidget(quotaNote);
    m_rowsLayout->setSpacing(8);
    column()->addLayout(m_rowsLayout);
    auto* add =
        new QPushButton(materialQIcon(event_icons::add, AppColors::of(this).gold, 18), u"Ajouter un type"_s);
    add->setObjectName(u"ajouterType"_s);
    add->setProperty("variant", u"text"_s);
    connect(add, &QPushButton::clicked, this, &_CreateSheet::_addRow);
    column()->addWidget(add, 0, Qt::AlignLeft);
    m_message->setObjectName(u"message"_s);
    m_message->setWordWrap(true);
    m_message->hide();
    column()->addWidget(m_message);
    m_creer->setObjectName(u"creer"_s);
    connect(m_creer, &QPushButton::clicked, this, [this] { _save(); });
    column()->addWidget(m_creer);
    // The sheet opens with one row ready. This comes after m_rowsLayout and the other widgets are
    // in place, since _addRow inserts into that layout.
    _addRow();
}

void _CreateSheet::_addRow() {
    auto* row = new _TypeRow;
    m_rows << row;
    m_rowsLayout->addWidget(row);
    // The last row cannot be removed: its button is hidden by updateRows, and this test holds the
    // same rule should the signal come all the same.
    connect(row->retirer, &QPushButton::clicked, this, [this, row] {
        if (m_rows.size() < 2)
            return;
        m_rows.removeOne(row);
        // Deletion is deferred because the row owns the button whose clicked signal is still being
        // handled. The row has already left m_rows, so _save and updateRows no longer see it.
        row->deleteLater();
        updateRows();
    });
    updateRows();
}

// Has to run after each addition or removal, and over all rows: adding a second row must also
// reveal the button of the first, and going back to one must hide the button of the row that
// stays.
void _CreateSheet::updateRows() {
    for (_TypeRow* row : std::as_const(m_rows))
        row->retirer->setVisible(m_rows.size() >= 2);
}

QCoro::Task<> _CreateSheet::_pickDate() {
    QPointer<_CreateSheet> self(this);
    const QDate today = QDate::currentDate();
    auto* dialog = new SheetScaffold(u"Date de l'événement"_s);
    dialog->setObjectName(u"choixDate"_s);
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(u"calendrier"_s);
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    // Selectable days run from yesterday to 730 days ahead, about two years.
    calendar->setDateRange(today.addDays(-1), today.addDays(730));
    // Opens on the date chosen earlier, or on today when there is none.
    calendar->setSelectedDate(m_date.value_or(today));
    dialog->column()->addWidget(calendar);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QPushButton* ok = dialog->addAction(u"OK"_s);
    ok->setObjectName(u"ok"_s);
    connect(ok, &QPushButton::clicked, dialog,
            [dialog, calendar] { dialog->close(calendar->selectedDate()); });
    // The sheet may be gone when the dialog answers, so self is tested first. canConvert only says
    // that the type can become a date, hence the second test on the date itself. An answer without
    // a valid date leaves the earlier choice and the button's text unchanged.
    const QVariant chosen = co_await dialog->openAsDialog();
    if (!self || !chosen.canConvert<QDate>() || !chosen.toDate().isValid())
        co_return;
    m_date = chosen.toDate();
    m_dateTile->setText(QLocale(QLocale::French, QLocale::France).toString(*m_date, u"dddd d MMMM yyyy"_s));
}

// Checks the title, then the rows, and sends one request only when nothing is refused. Nothing
// suspends between the m_busy test and the moment it is set, so a second click cannot start a
// second creation while one is running.
QCoro::Task<> _CreateSheet::_save() {
    if (m_busy)
        co_return;
    const QString titre = m_titre->text().trimmed();
    // An empty message hides the label, which is how an old refusal is cleared before sending. The
    // lambda uses this, so after the wait it may be called only once self has been tested.
    const auto say = [this](const QString& message) {
        m_message->setText(message);
        m_message->setVisible(!message.isEmpty());
    };
    // The length is counted after trimming: " A " has one character and is refused, "AB" passes
    // this test.
    if (titre.size() < 2 || showsNothing(titre)) {
        say(u"Titre de l'événement requis."_s);
        co_return;
    }
    // A row begun is complete or refused under its field, never dropped unsaid;
    // a price or quota refused (cents, a sign) is never sent as another one.
    QList<NouveauType> types;
    QString refused;
    for (_TypeRow* row : std::as_const(m_rows)) {
        if (row->blank())
            continue;
        // The loop goes on after a refusal so that every faulty row shows its errors at once; only
        // the first refusal reaches the sheet's message.
        if (const QString refusal = row->validate(); !refusal.isEmpty()) {
            if (refused.isEmpty())
                refused = refusal;
            continue;
        }
        // An empty quota has no value and becomes 0: "VIP" at 5000 without a quota is sent as
        // {"VIP", 5000, 0}.
        types << NouveauType{row->nom->text().trimmed(), double(amountIn(row->prix).value.value_or(0)),
                             int(amountIn(row->quota).value.value_or(0))};
    }
    // One refused row stops the whole creation, even when the others are complete.
    if (!refused.isEmpty()) {
        say(refused);
        co_return;
    }
    // Reached with no refusal, so an empty list here means that every row was blank.
    if (types.isEmpty()) {
        say(u"Ajoutez au moins un type de ticket."_s);
        co_return;
    }
    QPointer<_CreateSheet> self(this);
    m_busy = true;
    m_creer->setBusy(true);
    say(QString());
    try {
        // The local copy lives in the coroutine's frame. createEvent is a member coroutine that
        // holds only a pointer to its object, so the object must last until the wait is over.
        BilletterieApi api = providers().read(billetterieApiProvider);
        co_await api.createEvent(titre, m_lieu->text().trimmed(), m_date, types);
        // Done before self is tested: the event now exists, and the list must show it even if the
        // sheet was closed meanwhile.
        providers().invalidate(billetterieEventsProvider);
        if (self)
            close();
    } catch (...) {
        readAgainOnceClosed(self, std::current_exception(), billetterieEventsProvider);
        if (self) {
            QString text = failureLine(u"Échec"_s, std::current_exception(), kRefusalTextForm);
            // "Exception: " is 11 characters long, the count removed. A text such as "Échec :
            // Exception: délai" becomes "Échec : délai"; only the first occurrence goes.
            if (const qsizetype at = text.indexOf(u"Exception: "_s); at >= 0)
                text.remove(at, 11);
            say(text);
        }
    }
    if (!self)
        co_return;
    // Reached after a failure as well as a success, so that a sheet still open can be sent again.
    m_busy = false;
    m_creer->setBusy(false);
}

namespace {

// A sold ticket of an online event: a verified mark or a ticket icon, the
// buyer, the code with "entré" or "valide", the price. Names drawn:
// "acheteur", "code", "prix", "marque".
class OnlineTicketRow : public RowPainter<QJsonObject> {
public:
    // 10 pixels above and below, the two text lines and the 4 between them: the same figures as in
    // paint(), and they must change together.
    QSize size(const QFont& font) const override {
        return {300, 2 * 10 + QFontMetrics(RowCanvas::font(font, 14, QFont::DemiBold)).height() +
                         QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height() + 4};
    }

    void paint(RowCanvas& canvas, const QJsonObject& ticket) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect().adjusted(4, 10, -4, -10);
        // Only the exact status "SCANNE" counts as entered; any other value, or none, is drawn as
        // "valide".
        const bool scanned = ticket.value(u"statut"_s).toString() == u"SCANNE";
        canvas.icon("marque", QRect(row.left(), row.top(), 24, row.height()),
                    scanned ? event_icons::verified : event_icons::confirmationNumber, 22,
                    scanned ? c.success : c.textMuted);
        const QFont name = RowCanvas::font(canvas.view().font(), 14, QFont::DemiBold);
        const QFont small = canvas.font(TextStyle::BodySmall);
        const QString prix = billetterie_event::montant(ticket.value(u"prix"_s).toDouble());
        const int prixWidth = RowCanvas::textWidth(name, prix);
        const QRect prixBox(row.right() + 1 - prixWidth, row.top(), prixWidth, row.height());
        canvas.text("prix", prixBox, prix, name, c.gold, Qt::AlignRight | Qt::AlignVCenter);
        const int left = row.left() + 36;
        // The price is measured first and the buyer gets the rest. In a row 300 wide with a price
        // of 60, the price box starts at 236 and the text at 40, which leaves 236 - 12 - 40 = 184
        // pixels.
        const int width = prixBox.left() - 12 - left;
        const int nameHeight = QFontMetrics(name).height();
        const QJsonValue buyer = ticket.value(u"acheteurNom"_s);
        // The dash stands for an absent or null buyer only; an empty name is drawn empty.
        canvas.text("acheteur", QRect(left, row.top(), width, nameHeight),
                    buyer.isUndefined() || buyer.isNull() ? u"—"_s : buyer.toVariant().toString(), name,
                    c.textPrimary);
        canvas.text("code", QRect(left, row.top() + nameHeight + 4, width, row.height() - nameHeight - 4),
                    isolated(ticket.value(u"codeQr"_s).toVariant().toString()) + u" · "_s +
                        (scanned ? u"entré"_s : u"valide"_s),
                    small, c.textMuted);
    }
};

} // namespace

BilletterieEventScreen::BilletterieEventScreen(QString id, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)) {
    setWindowTitle(u"Événement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(u"Événement"_s, this));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 16, 20, 24);
    m_column->setSpacing(10);
    scroll->setWidget(body);
    m_states = new AsyncStateView(scroll, this);
    m_states->setObjectName(u"etats"_s);
    // Loading again mends only a failure without an answer (offline).
    m_states->setRetry(AsyncStateView::Retry::WhenUnanswered);
    // The loading state is set here because _load does not set it: _toggle also calls _load, and
    // there the page stays visible while it is read again.
    connect(m_states, &AsyncStateView::retry, this, [this] {
        m_states->showLoading();
        _load();
    });
    layout->addWidget(m_states, 1);
    m_states->showLoading();
    // Started last, because _load fills m_column and switches m_states, which must both exist by
    // then.
    _load();
}

QCoro::Task<> BilletterieEventScreen::_load() {
    QPointer<BilletterieEventScreen> self(this);
    try {
        BilletterieApi api = providers().read(billetterieApiProvider);
        QJsonObject event = co_await api.getEvent(m_id);
        if (!self)
            co_return;
        // The event is stored before redraw(), which reads m_event and needs it to hold a value.
        m_event = std::move(event);
        redraw();
        m_states->showContent();
    } catch (...) {
        if (self)
            m_states->showFailure(u"Erreur : "_s + textForm(std::current_exception()),
                                  std::current_exception());
    }
}

QCoro::Task<> BilletterieEventScreen::_toggle() {
    // Before a first successful load there is no state to reverse.
    if (!m_event)
        co_return;
    QPointer<BilletterieEventScreen> self(this);
    const bool next = !billetterie_event::enVente(*m_event);
    // Declared outside the try so that the steps after it, which run on success and on failure
    // alike, can see what happened.
    std::exception_ptr failure;
    try {
        BilletterieApi api = providers().read(billetterieApiProvider);
        QJsonObject event = co_await api.setActive(m_id, next);
        if (self) {
            // The page is drawn from the event the backend answered with, not from the value asked
            // for.
            m_event = std::move(event);
            redraw();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the test on self, since the list of events outlives this page. After a success,
    // failure is null.
    readAgainAfterWrite(failure, billetterieEventsProvider);
    if (!failure || !self)
        co_return;
    showSnackBar(failureLine(u"Échec"_s, failure, kRefusalTextForm), failureKind(failure), kSnackDuration,
                 this);
    // The sale may have been closed or reopened all the same: the page shows
    // the event as the backend holds it, which the user is told to check.
    if (mayHaveChanged(failure))
        _load();
}

// Empties the column and builds it anew from m_event, which must hold a value. Widgets made here
// do not survive the next call, so nothing outside keeps a pointer to them.
void BilletterieEventScreen::redraw() {
    event_widgets::clearLayout(m_column);
    const QJsonObject& e = *m_event;
    QLabel* title = colourLabel(billetterie_event::titre(e), role(&AppColorsData::textPrimary), 22, true);
    title->setObjectName(u"titre"_s);
    title->setWordWrap(true);
    m_column->addWidget(title);
    const QString lieu = lieuOf(e);
    if (!lieu.isEmpty()) {
        QLabel* place = colourLabel(u"📍 "_s + lieu, role(&AppColorsData::textMuted), 14);
        place->setObjectName(u"lieu"_s);
        m_column->addWidget(place);
    }

    auto* box = new TintedBox(role(&AppColorsData::gold), 0.10, 0.35);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    boxLayout->addWidget(colourLabel(u"Lien public de vente"_s, role(&AppColorsData::gold), 13, true));
    QLabel* link = colourLabel(billetterie_event::publicLink(e), role(&AppColorsData::textPrimary), 14);
    link->setObjectName(u"lien"_s);
    link->setWordWrap(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLayout->addWidget(link);
    auto* buttons = new QHBoxLayout;
    auto* share = new QPushButton(materialQIcon(event_icons::share, Qt::white, 18), u"Partager"_s);
    share->setObjectName(u"partager"_s);
    // The event is read at the moment of the click. The button exists only once m_event is set,
    // and m_event is replaced but never emptied afterwards.
    connect(share, &QPushButton::clicked, this, [this] { billetterie_event::share(*m_event); });
    buttons->addWidget(share);
    // The label names the action, not the state: an event without "actif" counts as on sale and so
    // offers "Fermer la vente".
    auto* toggle = new QPushButton(billetterie_event::enVente(e) ? u"Fermer la vente"_s : u"Rouvrir"_s);
    toggle->setObjectName(u"basculer"_s);
    toggle->setProperty("variant", u"outlined"_s);
    connect(toggle, &QPushButton::clicked, this, [this] { _toggle(); });
    buttons->addWidget(toggle);
    boxLayout->addLayout(buttons);
    m_column->addWidget(box);

    m_column->addWidget(colourLabel(u"Types de tickets"_s, role(&AppColorsData::textPrimary), 16, true));
    for (const QJsonValue& v : e.value(u"types"_s).toArray()) {
        const QJsonObject t = v.toObject();
        auto* row = new QWidget;
        row->setObjectName(u"type"_s);
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 4, 0, 4);
        const QJsonValue nom = t.value(u"nom"_s);
        QLabel* name = colourLabel(nom.isUndefined() || nom.isNull() ? u"—"_s : nom.toVariant().toString(),
                                   role(&AppColorsData::textPrimary), 14, true);
        name->setObjectName(u"nom"_s);
        r->addWidget(name, 1);
        const qint64 quota = qint64(t.value(u"quota"_s).toDouble());
        QString sold = QString::number(qint64(t.value(u"vendus"_s).toDouble()));
        // A quota under 1 means no limit, so only the number sold is shown: 12 sold gives "12 /
        // 100" with a quota of 100, and "12" with 0.
        if (quota >= 1)
            sold += u" / "_s + QString::number(quota);
        QLabel* ventes = colourLabel(sold, role(&AppColorsData::textMuted), 13);
        ventes->setObjectName(u"ventes"_s);
        r->addWidget(ventes);
        QLabel* prix = colourLabel(billetterie_event::montant(t.value(u"prix"_s).toDouble()),
                                   role(&AppColorsData::gold), 14, true);
        prix->setObjectName(u"prix"_s);
        r->addWidget(prix);
        m_column->addWidget(row);
    }

    const QJsonArray tickets = e.value(u"tickets"_s).toArray();
    // The count is the length of the "tickets" array received, not the event's "vendus" figure
    // that the card shows.
    QLabel* head = colourLabel(u"Tickets vendus ("_s + QString::number(tickets.size()) + u')',
                               role(&AppColorsData::textPrimary), 16, true);
    head->setObjectName(u"enteteTickets"_s);
    m_column->addWidget(head);
    if (tickets.isEmpty()) {
        QLabel* none =
            colourLabel(u"Aucun ticket vendu pour l'instant."_s, role(&AppColorsData::textMuted), 14);
        none->setObjectName(u"aucunTicket"_s);
        m_column->addWidget(none);
    } else {
        QList<QJsonObject> rows;
        rows.reserve(tickets.size());
        for (const QJsonValue& t : tickets)
            rows << t.toObject();
        auto* list = new BlockList<QJsonObject>(std::make_unique<OnlineTicketRow>(), u"tickets"_s);
        list->model().setRecords(rows);
        // Thousands of tickets scroll inside their block: a column that tall cannot be drawn.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setMaximumHeight(560);
        m_column->addWidget(list);
    }
    // The stretch takes the spare height when the content is short, which keeps the blocks
    // together at the top.
    m_column->addStretch(1);
}
