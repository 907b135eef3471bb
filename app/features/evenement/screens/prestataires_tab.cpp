/*
 * Shows the suppliers of one event with their totals, and opens the sheets that add, inspect, rate
 * or remove them. Values from prestatairesProvider reach _show(), which fills the list model, then
 * redraw() derives the banner, the empty notice and the totals from the same value. The sheets
 * store nothing themselves: they hand their result to callbacks given by the tab, and the tab
 * turns it into a change through changeAndReload(). Those callbacks hold the tab in a QPointer, so
 * a sheet that outlives the tab does nothing to it.
 */
#include "features/evenement/screens/prestataires_tab.h"

#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/evenement/event_icons.h"
#include "features/evenement/event_lists.h"
#include "features/evenement/screens/event_card_parts.h"
#include "features/evenement/screens/event_widgets.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/badges_api.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace event_widgets;

namespace {

// Fonts and line heights of a card, derived from the view's base font. size() and paint() both
// build it from that font, so the height reserved for a row and the lines drawn in it agree; a
// change to one line's height belongs here and not in paint().
struct CardMetrics {
    QFont name, chip, small;
    int nameHeight, chipHeight, smallHeight;
    static constexpr int kGap = 5;
    explicit CardMetrics(const QFont& base)
        : name(RowCanvas::font(base, 15, QFont::Bold)), chip(RowCanvas::font(base, 12, QFont::DemiBold)),
          small(RowCanvas::font(base, 12, QFont::Normal)), nameHeight(QFontMetrics(name).height()),
          chipHeight(QFontMetrics(chip).height() + 6), smallHeight(QFontMetrics(small).height()) {}
    // Padding above and below, then three lines with two gaps. The third line is counted even for
    // a supplier without an amount, so the cards keep one height whatever the record holds.
    int height() const {
        return 2 * event_card_parts::kPad + nameHeight + kGap + chipHeight + kGap + smallHeight;
    }
};

// One supplier's card, painted. Named parts: "nom", "type", "statut", "montant".
class _PrestataireCard : public RowPainter<Prestataire> {
public:
    // Depends on the font alone, not on a record, which holds only as long as paint() draws no
    // more than the three lines counted in CardMetrics.
    QSize size(const QFont& font) const override { return {300, CardMetrics(font).height()}; }

    void paint(RowCanvas& canvas, const Prestataire& p) const override {
        const CardMetrics m(canvas.view().font());
        const AppColorsData& c = canvas.colors();
        const event_card_parts::Frame f = event_card_parts::paintFrame(
            canvas, PH::typeIcon(p.type), PH::typeColor(p.type), 0.12, event_icons::chevronRight, 22);
        const int left = f.textLeft, width = f.textWidth;
        int top = f.inner.top();
        // Five stars of 14 px take 70 px, and nothing is kept for them when there is no rating.
        // With a text width of 200, a rated name gets at most 200 - 70 - 6 = 124 px and an unrated
        // one 194. The inner max() stops a very narrow card from giving a negative width.
        const int starsWidth = p.note ? 5 * 14 : 0;
        const int nameWidth =
            std::min(RowCanvas::textWidth(m.name, p.nom), std::max(0, width - starsWidth - 6));
        canvas.text("nom", QRect(left, top, nameWidth, m.nameHeight), p.nom, m.name, c.textPrimary);
        // The stars follow the end of the name instead of the card's right edge, one every 14 px
        // and centred on the name's line. A rating of 3 paints stars 1 to 3 filled and 4 and 5 as
        // outlines. Their part name is empty, so they are not among the named parts.
        if (p.note)
            for (int k = 1; k <= 5; ++k)
                canvas.icon("",
                            QRect(left + nameWidth + 6 + (k - 1) * 14, top + (m.nameHeight - 14) / 2, 14, 14),
                            k <= *p.note ? event_icons::star : event_icons::starOutline, 13, kAmber);

        top += m.nameHeight + CardMetrics::kGap;
        event_card_parts::paintChipAndStatus(
            canvas, "type", left, top, width, m.chipHeight, m.chip, PH::typeLabel(p.type),
            PH::typeColor(p.type), 0.10, PH::statutIcon(p.statutPaiement), PH::statutLabel(p.statutPaiement),
            PH::statutColor(p.statutPaiement, c));
        top += m.chipHeight + CardMetrics::kGap;
        // A quote of zero means no amount was given, so the line stays blank rather than showing a
        // zero sum.
        if (p.montantDevis > 0)
            canvas.text("montant", QRect(left, top, width, m.smallHeight), fcfa(p.montantDevis), m.small,
                        c.textMuted);
    }
};

// Adds a caption and an amount to the summary, and returns the amount's label, still empty, for
// redraw() to fill. The caption takes the stretch, which pushes the amount to the right edge.
QLabel* finRow(QVBoxLayout* column, const QString& label, const QString& name, bool boldLabel) {
    auto* row = new QHBoxLayout;
    row->addWidget(boldLabel ? colourLabel(label, role(&AppColorsData::textPrimary), 14, true)
                             : colourLabel(label, role(&AppColorsData::textMuted), 14),
                   1);
    QLabel* value = colourLabel(QString(), role(&AppColorsData::textPrimary), 14, true);
    value->setObjectName(name);
    row->addWidget(value);
    column->addLayout(row);
    return value;
}

} // namespace

// Builds the whole column once, and later updates only change texts, tints and visibility. Widgets
// made without a parent get one when a layout takes them. The three total labels are set near the
// end, so redraw() must not run before the constructor is done.
PrestatairesTab::PrestatairesTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : EventTab(reservationId, record, parent), m_banner(new TintedBox(fixed(kAmber), 0.10, 0.35)),
      m_bannerText(colourLabel(QString(), fixed(kAmber), 13)), m_empty(new QWidget),
      m_list(new PrestataireList(std::make_unique<_PrestataireCard>(), u"prestataires"_s)),
      m_summary(new QFrame) {
    QVBoxLayout* column = states()->column();

    m_banner->setObjectName(u"bandeauNotation"_s);
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 10, 10, 10);
    banner->addWidget(new IconLabel(event_icons::star, 22, kAmber));
    auto* bannerTexts = new QVBoxLayout;
    bannerTexts->addWidget(colourLabel(u"Événement terminé"_s, fixed(kAmber), 14, true));
    m_bannerText->setObjectName(u"aNoter"_s);
    bannerTexts->addWidget(m_bannerText);
    banner->addLayout(bannerTexts, 1);
    auto* rate = new QPushButton(u"Noter"_s);
    rate->setObjectName(u"noter"_s);
    rate->setProperty("variant", u"text"_s);
    banner->addWidget(rate);
    connect(rate, &QPushButton::clicked, this, &PrestatairesTab::_showNotationGlobale);
    column->addWidget(m_banner);

    QPushButton* add = outlinedButton(event_icons::add, u"Ajouter un prestataire"_s, u"ajouterPrestataire"_s,
                                      role(&AppColorsData::gold));
    add->setMinimumHeight(46);
    column->addWidget(add);
    connect(add, &QPushButton::clicked, this, &PrestatairesTab::_addPrestataire);

    QVBoxLayout* empty = emptyColumn(m_empty, u"aucunPrestataire"_s, event_icons::handshake);
    for (const QString& text :
         {u"Aucun prestataire assigné"_s, u"Ajoutez vos prestataires pour suivre devis et présence."_s}) {
        QLabel* l = colourLabel(text, role(&AppColorsData::textMuted), 14);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        empty->addWidget(l);
    }
    column->addWidget(m_empty);
    column->addWidget(m_list);
    // The row is looked up at the moment of the click, so the sheet opens on the record the model
    // holds then.
    connect(m_list, &ListView::rowActivated, this, [this](int row) { _showDetail(m_list->record(row)); });

    followSurface(m_summary, u"resume"_s, u"border: 1px solid %1; border-radius: 14px;"_s);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(16, 14, 16, 14);
    summary->addWidget(colourLabel(u"Résumé financier prestataires"_s, role(&AppColorsData::gold), 15, true));
    m_totalDevis = finRow(summary, u"Total devis"_s, u"totalDevis"_s, false);
    m_totalPaye = finRow(summary, u"Total payé (soldés)"_s, u"totalPaye"_s, false);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    summary->addWidget(divider);
    m_reste = finRow(summary, u"Reste à payer"_s, u"reste"_s, true);
    column->addWidget(m_summary);
    column->addStretch(1);
}

// The comparison is exact. A record with no "statut", or with one that is not a string, reads as
// an empty string and counts as not finished, which hides the rating banner and the rating button
// of the detail sheet.
bool PrestatairesTab::_isTermine() const {
    return record().value(u"statut"_s).toString() == u"TERMINE"_s;
}

void PrestatairesTab::follow() {
    followList(m_binding, prestatairesProvider,
               [this](const AsyncValue<QList<Prestataire>>& value) { _show(value); });
}

// The banner depends on the reservation's status as well as on the suppliers, so a new record
// needs a redraw even when the list is unchanged. Before follow() has bound the list there is
// nothing to redraw.
void PrestatairesTab::recordChanged() {
    if (m_binding.isBound())
        redraw();
}

// When showState() returns false, the rows and totals stay as they were. Otherwise the model is
// filled first, then the parts around it, and the content is shown last, so it does not appear
// with the previous figures.
void PrestatairesTab::_show(const AsyncValue<QList<Prestataire>>& value) {
    if (!showState(value))
        return;
    m_list->model().setRecords(value.value());
    redraw();
    states()->showContent();
}

// Reads the list from the binding instead of taking it as an argument, so that both _show() and
// recordChanged() can call it. With no value yet it works on an empty list: the empty notice is
// visible, and the banner, the list and the summary are hidden.
void PrestatairesTab::redraw() {
    const QList<Prestataire> list =
        m_binding.value().hasValue() ? m_binding.value().value() : QList<Prestataire>();
    const prestataires_tab::Totaux t = prestataires_tab::totaux(list);
    // Three conditions must hold: the event is finished, there are suppliers, and at least one has
    // no rating. Rating the last one makes nonNotes 0, and the banner goes away at the next
    // redraw.
    m_banner->setVisible(_isTermine() && !list.isEmpty() && t.nonNotes > 0);
    m_bannerText->setText(QString::number(t.nonNotes) + u" prestataire(s) à noter"_s);
    m_empty->setVisible(list.isEmpty());
    m_list->setVisible(!list.isEmpty());
    // Suppliers whose quotes add up to zero leave the summary hidden, since every figure in it
    // would say nothing.
    m_summary->setVisible(!list.isEmpty() && t.devis > 0);
    m_totalDevis->setText(fcfa(t.devis));
    m_totalPaye->setText(fcfa(t.paye));
    setLabelTint(m_totalPaye, role(&AppColorsData::success), 14, true);
    m_reste->setText(fcfa(t.reste()));
    // The tint is chosen again at each redraw because the balance can change sides: above zero it
    // takes the error colour, at zero or below the success colour.
    setLabelTint(m_reste, role(t.reste() > 0 ? &AppColorsData::error : &AppColorsData::success), 14, true);
}

namespace {

// Starts the sheet and returns without waiting for it to close. The lambda captures nothing and
// takes the sheet as a parameter, because a coroutine keeps copies of its parameters while
// captures would live in the temporary lambda, gone after this statement.
template <class Sheet> void openSheet(Sheet* sheet) {
    [](SheetScaffold* s) -> QCoro::Task<> { co_await s->openAsSheet(); }(sheet);
}

} // namespace

// The four changes below share one shape. The id is read once, so the write and the reload concern
// the same reservation. The inner lambda captures by reference, so it is valid only until this
// method returns and must not be kept for later.
void PrestatairesTab::_ajouter(const Prestataire& p) {
    const QString id = reservationId();
    changeAndReload(prestatairesProvider(id), [&] { prestataires_tab::ajouter(id, p); });
}

void PrestatairesTab::_marquerSolde(const QString& pid) {
    const QString id = reservationId();
    changeAndReload(prestatairesProvider(id), [&] { prestataires_tab::marquerSolde(id, pid); });
}

void PrestatairesTab::_supprimer(const QString& pid) {
    const QString id = reservationId();
    changeAndReload(prestatairesProvider(id), [&] { prestataires_tab::supprimer(id, pid); });
}

// Serves both ways of rating: the detail sheet sends a hash with one entry, the global sheet one
// with an entry for each supplier that was given stars. The keys are supplier ids.
void PrestatairesTab::_noter(const QHash<QString, prestataires_tab::Notation>& notes) {
    const QString id = reservationId();
    changeAndReload(prestatairesProvider(id), [&] { prestataires_tab::noter(id, notes); });
}

void PrestatairesTab::_addPrestataire() {
    QPointer<PrestatairesTab> self(this);
    openSheet(new _AddPrestataireSheet(reservationId(), [self](const Prestataire& p) {
        if (self)
            self->_ajouter(p);
    }));
}

// Opens the sheet of one supplier and wires its buttons to the tab. The reference may point into
// the list model, which a reload refills, so the sheet and the callbacks take copies of what they
// need and keep no reference to p.
void PrestatairesTab::_showDetail(const Prestataire& p) {
    QPointer<PrestatairesTab> self(this);
    // The callbacks must close a sheet that does not exist yet when they are made. They share this
    // pointer, which is empty now and filled once the sheet is built. As it holds a QPointer, it
    // does not own the sheet, so the sheet and its own callbacks form no ownership cycle.
    auto shown = std::make_shared<QPointer<_PrestataireDetailSheet>>();
    // Wraps a change so that the sheet closes first and the change then runs on the tab, if each
    // still exists. The order matters because the sheet shows a snapshot that the change makes out
    // of date.
    const auto closing = [shown](std::function<void(PrestatairesTab*)> then, QPointer<PrestatairesTab> tab) {
        return [shown, then = std::move(then), tab] {
            if (*shown)
                (*shown)->close();
            if (tab)
                then(tab.data());
        };
    };
    _PrestataireDetailSheet::Actions actions;
    // Left empty for a supplier already paid in full, and the sheet then offers no button for it.
    if (p.statutPaiement != StatutPaiement::solde)
        actions.markPaid = closing([id = p.id](PrestatairesTab* t) { t->_marquerSolde(id); }, self);
    // Not wrapped in closing(), because _showNotation() closes the sheet itself before it calls
    // this.
    actions.rate = [self, id = p.id](int note, std::optional<QString> comment) {
        if (self)
            self->_noter({{id, {note, std::move(comment)}}});
    };
    actions.remove = closing([id = p.id](PrestatairesTab* t) { t->_supprimer(id); }, self);
    const QJsonObject resa = record();
    actions.badge = closing(
        [p, resa](PrestatairesTab* t) {
            // A supplier's badge is described with the keys used for a guest: the name goes under
            // "nomInvite" and the label of the supplier's type under "tableAssignee". The code is
            // the one the detail sheet shows as a QR code, so both must keep coming from codeQr.
            const QJsonObject badge{{u"nomInvite"_s, p.nom},
                                    {u"typeBadge"_s, u"PRESTATAIRE"_s},
                                    {u"codeQr"_s, p.codeQr},
                                    {u"tableAssignee"_s, PH::typeLabel(p.type)}};
            // The generator lambda owns copies of the badge and the reservation, so the export
            // does not depend on the detail sheet, which is closed by then.
            BadgePdfGenerator::showExportSheet(
                t,
                [badge, resa]() -> QCoro::Task<Document> {
                    co_return BadgePdfGenerator::single(badge, resa);
                },
                _PrestataireDetailSheet::badgeFileName(p.nom));
        },
        self);
    auto* sheet = new _PrestataireDetailSheet(p, record(), _isTermine(), std::move(actions));
    *shown = sheet;
    openSheet(sheet);
}

// Collects the unrated suppliers from the rows now in the model. The banner that leads here is
// hidden when there are none, but the method is public, so an empty selection is caught here too
// instead of opening an empty sheet.
void PrestatairesTab::_showNotationGlobale() {
    QList<Prestataire> unrated;
    for (const Prestataire& p : m_list->model().records())
        if (!p.note)
            unrated << p;
    if (unrated.isEmpty())
        return;
    QPointer<PrestatairesTab> self(this);
    openSheet(
        new _NotationGlobaleSheet(unrated, [self](const QHash<QString, prestataires_tab::Notation>& notes) {
            if (self)
                self->_noter(notes);
        }));
}

// Builds the form, then applies the default type and payment status. In the button's text "&&"
// shows a single "&", since Qt reads a lone one as a shortcut mark.
_AddPrestataireSheet::_AddPrestataireSheet(QString reservationId, Add add, QWidget* parent)
    : SheetScaffold(u"Ajouter un prestataire"_s, parent), m_reservationId(std::move(reservationId)),
      m_add(std::move(add)), m_nom(new QLineEdit), m_telephone(new QLineEdit), m_email(new QLineEdit),
      m_montant(new QLineEdit), m_arrivee(new QLineEdit), m_notes(new QPlainTextEdit),
      m_submit(
          new QPushButton(materialQIcon(event_icons::qrCode, Qt::white, 20), u"Ajouter && générer QR"_s)) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"ajoutPrestataire"_s);
    const auto field = [](QLineEdit* edit, const QString& name, const QString& caption, char32_t icon) {
        edit->setToolTip(caption);
        return iconField(edit, name, caption, icon);
    };
    body->addWidget(field(m_nom, u"nom"_s, u"Nom / Entreprise *"_s, event_icons::business));
    body->addWidget(textLabel(u"Type"_s, TextStyle::TitleSmall));
    const QList<TypePrestataire>& types = PH::types();
    // The builder may use the local reference because the chips are made during this call. The
    // click handler runs long after the constructor, so it asks PH::types() again instead of
    // capturing the local.
    body->addWidget(chipFlow(
        types.size(),
        [&types](qsizetype i) {
            auto* chip =
                new Chip(PH::typeLabel(types[i]), fixed(PH::typeColor(types[i])), PH::typeIcon(types[i]));
            chip->setObjectName(u"type_"_s + PH::typeName(types[i]));
            return chip;
        },
        [this](qsizetype i) { chooseType(PH::types()[i]); }, m_typeChips));
    auto* contact = new QHBoxLayout;
    m_telephone->setToolTip(u"Téléphone"_s);
    m_telephoneField = phoneField(m_telephone, u"telephone"_s, u"Téléphone"_s);
    contact->addWidget(m_telephoneField, 1, Qt::AlignTop);
    m_emailField = new CaptionedField({}, field(m_email, u"email"_s, u"Email"_s, event_icons::email),
                                      checks::email(m_email));
    contact->addWidget(m_emailField, 1, Qt::AlignTop);
    body->addLayout(contact);
    auto* money = new QHBoxLayout;
    acceptAmount(m_montant);
    money->addWidget(
        new CaptionedField(
            {}, field(m_montant, u"montant"_s, u"Montant devis (FCFA, 0 si vide)"_s, event_icons::payments)),
        1, Qt::AlignTop);
    money->addWidget(field(m_arrivee, u"arriveePrevue"_s, u"Arrivée prévue (HH:mm)"_s, event_icons::schedule),
                     1, Qt::AlignTop);
    // The time cannot be typed, so its text comes from the picker alone. A QLineEdit has no
    // clicked signal, hence the event filter that watches for a mouse release on it.
    m_arrivee->setReadOnly(true);
    m_arrivee->installEventFilter(this);
    body->addLayout(money);
    body->addWidget(textLabel(u"Statut paiement"_s, TextStyle::TitleSmall));
    auto* statuts = new QHBoxLayout;
    for (StatutPaiement s : PH::statuts()) {
        auto* chip =
            new Chip(PH::statutLabel(s), [s](const AppColorsData& c) { return PH::statutColor(s, c); });
        chip->setObjectName(u"statut_"_s + PH::statutName(s));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        statuts->addWidget(chip, 1);
        m_statutChips << chip;
        connect(chip, &QAbstractButton::clicked, this, [this, s] { chooseStatut(s); });
    }
    body->addLayout(statuts);
    m_notes->setObjectName(u"notes"_s);
    m_notes->setPlaceholderText(u"Notes (optionnel)"_s);
    m_notes->setFixedHeight(64);
    body->addWidget(m_notes);
    addSubmit(body, m_submit, u"ajouterPrestataire"_s, m_nom);
    // Called once the chips exist, so that the defaults, "autre" and "nonPaye", are checked on
    // screen and match what _submit() would store if nothing is touched.
    chooseType(m_type);
    chooseStatut(m_statut);
    connect(m_submit, &QPushButton::clicked, this, &_AddPrestataireSheet::_submit);
}

void _AddPrestataireSheet::chooseType(TypePrestataire t) {
    m_type = t;
    checkChosen(m_typeChips, PH::types(), t);
}

// m_statutChips was filled in the order of PH::statuts(), the list passed along here. Chips added
// in another order would no longer line up with their status.
void _AddPrestataireSheet::chooseStatut(StatutPaiement s) {
    m_statut = s;
    checkChosen(m_statutChips, PH::statuts(), s);
}

// Opens the picker and still passes the event on to the base class, so the field handles its own
// release as usual.
bool _AddPrestataireSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_arrivee && event->type() == QEvent::MouseButtonRelease)
        _pickTime();
    return SheetScaffold::eventFilter(watched, event);
}

void _AddPrestataireSheet::_pickTime() {
    pickTimeInto(m_arrivee, u"Arrivée prévue"_s);
}

// Checks the form, builds the supplier and hands it over, then closes. On any refusal it returns
// before that, so the sheet stays open with the input kept. A name made of spaces alone is trimmed
// to nothing and refused.
void _AddPrestataireSheet::_submit() {
    const QString nom = m_nom->text().trimmed();
    const AmountReading montant = amountIn(m_montant);
    // A refused number or address is said under it; the amount's refusal stands under the amount.
    const bool telephone = m_telephoneField->validate();
    // Both checks are stored before the test below. Written inside the condition, the first
    // failure would skip the second, and a form with a wrong number and a wrong address would
    // point out only one of them.
    const bool email = m_emailField->validate();
    if (nom.isEmpty() || !telephone || !email || !montant.refusal.isEmpty())
        return;
    Prestataire p = prestataires_tab::nouveau(m_reservationId);
    p.nom = nom;
    p.type = m_type;
    p.telephone = optionalText(m_telephone->text());
    p.email = optionalText(m_email->text());
    p.heureArriveePrev = optionalText(m_arrivee->text());
    p.notes = optionalText(m_notes->toPlainText());
    // An amount left empty without a refusal is stored as 0, as the field's caption promises, and
    // 0 is what the card and the summary treat as no quote.
    p.montantDevis = double(montant.value.value_or(0));
    p.statutPaiement = m_statut;
    m_add(p);
    close();
}

namespace {

// One line of the details: icon, caption, value. It overwrites the value's object name with
// "valeur", and names the caption "legende", the name by which alignCaptions() finds it.
QWidget* infoRow(char32_t icon, const QString& label, QWidget* value) {
    auto* row = new QWidget;
    row->setObjectName(u"ligne_"_s + label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(new IconLabel(icon, 16, &AppColorsData::textMuted));
    QLabel* caption = colourLabel(label + u" :"_s, role(&AppColorsData::textMuted), 13);
    caption->setObjectName(u"legende"_s);
    layout->addWidget(caption);
    value->setObjectName(u"valeur"_s);
    layout->addWidget(value, 1);
    return row;
}

// The captions of `card`'s rows as one column, as wide as the widest whole caption.
void alignCaptions(QWidget* card) {
    // Finds captions among the card's descendants, so it must run after the last row is added.
    // Widths of 70, 85 and 120 all become 120; if none goes beyond 90, all become 90.
    const QList<QLabel*> captions = card->findChildren<QLabel*>(u"legende"_s);
    int widest = 90;
    for (QLabel* caption : captions)
        widest = std::max(widest, caption->sizeHint().width());
    for (QLabel* caption : captions)
        caption->setFixedWidth(widest);
}

QLabel* infoText(const QString& text, Tint tint = role(&AppColorsData::textPrimary)) {
    QLabel* l = colourLabel(text, std::move(tint), 14, true);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Shows the supplier as it was when the sheet opened. Optional details get a row only when
// present, and the buttons depend on the data too: calling and WhatsApp need a telephone number,
// marking as paid needs its callback, and rating needs a finished event and no rating yet.
_PrestataireDetailSheet::_PrestataireDetailSheet(const Prestataire& p, const QJsonObject& reservation,
                                                 bool termine, Actions actions, QWidget* parent)
    : SheetScaffold(QString(), parent), m_p(p), m_reservation(reservation), m_actions(std::move(actions)) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"detailPrestataire"_s);
    detailHeader(body, PH::typeColor(p.type), PH::typeIcon(p.type), PH::typeLabel(p.type), p.nom, u"nom"_s);
    body->addWidget(new QrView(p.codeQr, 180), 0, Qt::AlignHCenter);

    auto* info = new QFrame;
    info->setObjectName(u"infos"_s);
    info->setProperty("card", u"true"_s);
    auto* rows = new QVBoxLayout(info);
    rows->addWidget(infoRow(event_icons::payments, u"Devis"_s, infoText(fcfa(p.montantDevis))));
    const Tint statusTint = [s = p.statutPaiement](const AppColorsData& c) { return PH::statutColor(s, c); };
    rows->addWidget(infoRow(PH::statutIcon(p.statutPaiement), u"Paiement"_s,
                            infoText(PH::statutLabel(p.statutPaiement), statusTint)));
    if (p.telephone)
        rows->addWidget(infoRow(event_icons::phone, u"Téléphone"_s, infoText(*p.telephone)));
    if (p.email)
        rows->addWidget(infoRow(event_icons::email, u"Email"_s, infoText(*p.email)));
    if (p.heureArriveePrev)
        rows->addWidget(infoRow(event_icons::schedule, u"Arrivée prévue"_s, infoText(*p.heureArriveePrev)));
    if (p.arriveeReelle)
        rows->addWidget(
            infoRow(event_icons::checkCircle, u"Arrivée réelle"_s,
                    infoText(event_lists::hourOf(*p.arriveeReelle), role(&AppColorsData::success))));
    if (p.notes && !p.notes->isEmpty())
        rows->addWidget(infoRow(event_icons::edit, u"Notes"_s, infoText(*p.notes)));
    // Needs all the rows in place, so a new row belongs above this call.
    alignCaptions(info);
    body->addWidget(info);

    if (p.note) {
        auto* rated = new TintedBox(fixed(kAmber), 0.10, 0.35);
        rated->setObjectName(u"votreNote"_s);
        auto* box = new QVBoxLayout(rated);
        box->setContentsMargins(14, 12, 14, 12);
        auto* line = new QHBoxLayout;
        line->addWidget(new IconLabel(event_icons::star, 18, kAmber));
        line->addWidget(colourLabel(u"Votre note"_s, fixed(kAmber), 14, true), 1);
        line->addWidget(new Stars(*p.note, 18, false));
        box->addLayout(line);
        if (p.commentaireNote && !p.commentaireNote->isEmpty()) {
            QLabel* comment = colourLabel(*p.commentaireNote, role(&AppColorsData::textPrimary), 13);
            QFont italic = comment->font();
            italic.setItalic(true);
            comment->setFont(italic);
            comment->setWordWrap(true);
            box->addWidget(comment);
        }
        body->addWidget(rated);
    }

    // Adds one full-width button below the details, so the order of the calls is the order on
    // screen. The sheet is the context of the connection, which ends with it.
    const auto action = [this, body](char32_t icon, const QString& text, const QString& name, Tint tint,
                                     std::function<void()> run) {
        auto* button = new ColourButton(icon, text, std::move(tint));
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, std::move(run));
        body->addWidget(button);
    };
    if (p.telephone) {
        // The click handlers read m_p, the sheet's own copy, because the constructor's p may be
        // gone by the time of a click. The optional can be read without a test since the button
        // exists only when it holds a number.
        action(event_icons::phone, u"Appeler"_s, u"appeler"_s, role(&AppColorsData::success),
               [this] { _call(*m_p.telephone); });
        action(event_icons::chat, u"WhatsApp"_s, u"whatsapp"_s, fixed(kWhatsApp), [this] { _whatsapp(m_p); });
    }
    action(event_icons::pictureAsPdf, u"Badge PDF"_s, u"badgePdf"_s, fixed(QColor::fromRgba(0xFFFF6600)),
           [this] {
               if (m_actions.badge)
                   m_actions.badge();
           });
    // The button exists only when the callback is set, so its handler calls it without testing
    // again.
    if (m_actions.markPaid)
        action(event_icons::check, u"Marquer comme soldé"_s, u"marquerSolde"_s, role(&AppColorsData::success),
               [this] { m_actions.markPaid(); });
    if (termine && !p.note)
        action(event_icons::star, u"Noter ce prestataire"_s, u"noter"_s, fixed(kAmber),
               [this] { _showNotation(); });
    body->addSpacing(8);
    QPushButton* remove = outlinedButton(event_icons::delete_, u"Supprimer ce prestataire"_s, u"supprimer"_s,
                                         role(&AppColorsData::error));
    body->addWidget(remove);
    connect(remove, &QPushButton::clicked, this, &_PrestataireDetailSheet::_confirmSupprimer);
}

void _PrestataireDetailSheet::_call(const QString& phone) {
    // The stored text as typed, encoded so that it stays one telephone link.
    platform::urlLauncher().openBuiltUrl(
        QUrl(u"tel:"_s + QString::fromLatin1(QUrl::toPercentEncoding(phone, "+")), QUrl::StrictMode));
}

// Static and free of side effects: the text depends only on its arguments. An event name that is
// missing or not a string gives an empty name, and the line itself stays. The asterisks and
// underscores around the first and last lines are WhatsApp's marks for bold and italic.
QString _PrestataireDetailSheet::whatsAppText(const Prestataire& p, const QJsonObject& reservation) {
    const QJsonValue event = reservation.value(u"nomEvenement"_s);
    return QStringList{
        u"*Prestataire — Tavik Event*"_s,
        QString(),
        u"Bonjour "_s + isolated(p.nom) + u',',
        QString(),
        u"Vous êtes prestataire pour :"_s,
        u"Événement : "_s + isolated(event.isString() ? event.toString() : QString()),
        u"Votre rôle : "_s + PH::typeLabel(p.type),
        QString(),
        u"Votre code d'accès : "_s + p.codeQr,
        QString(),
        u"_Tavik Event_"_s,
    }
        .join(u'\n');
}

void _PrestataireDetailSheet::_whatsapp(const Prestataire& p) {
    platform::urlLauncher().openBuiltUrl(whatsAppUrl(whatsAppText(p, m_reservation)));
}

QString _PrestataireDetailSheet::badgeFileName(const QString& nom) {
    return badges::guestBadgeFileName(nom);
}

void _PrestataireDetailSheet::_confirmSupprimer() {
    // The sheet can disappear while the question is open, so it is passed as a QPointer and tested
    // again after the wait. The name is copied for the same reason. The remove callback is tested
    // last, as it may be empty.
    [](QPointer<_PrestataireDetailSheet> self, QString nom) -> QCoro::Task<> {
        const bool yes =
            co_await confirm(u"Supprimer ce prestataire ?"_s,
                             isolated(nom) + u" sera supprimé définitivement."_s, u"Supprimer"_s);
        if (yes && self && self->m_actions.remove)
            self->m_actions.remove();
    }(this, m_p.nom);
}

_NotationDialog::_NotationDialog(const QString& nom, QWidget* parent)
    : SheetScaffold(nom, parent), m_stars(new Stars(0, 36, true)) {
    setObjectName(u"notation"_s);
    column()->addWidget(colourLabel(u"Note de 1 à 5 étoiles"_s, role(&AppColorsData::textMuted), 13));
    column()->addWidget(m_stars, 0, Qt::AlignHCenter);
    auto* comment = new QPlainTextEdit;
    comment->setObjectName(u"commentaire"_s);
    comment->setPlaceholderText(u"Commentaire optionnel…"_s);
    comment->setFixedHeight(60);
    column()->addWidget(comment);
    QPushButton* cancel = addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    auto* ok = new QPushButton(u"Valider"_s);
    ok->setObjectName(u"valider"_s);
    followPalette(ok, [](const AppColorsData&) {
        return u"QPushButton { background: %1; color: #ffffff; } QPushButton:disabled { background: %2; }"_s
            .arg(cssColor(kAmber), cssColor(withAlpha(kAmber, 0.4)));
    });
    // Valider stays disabled until at least one star is chosen, so a result from this dialog
    // carries a rating of 1 or more.
    ok->setEnabled(false);
    addAction(ok);
    connect(m_stars, &Stars::ratingChanged, ok, [ok](int r) { ok->setEnabled(r >= 1); });
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ok, &QPushButton::clicked, this, [this, comment] {
        // The keys "note" and "commentaire" are read back by _showNotation() and must change
        // together with it. The comment is trimmed here, so one made of spaces arrives empty.
        close(QVariantMap{{u"note"_s, m_stars->rating()},
                          {u"commentaire"_s, comment->toPlainText().trimmed()}});
    });
}

// Asks for a rating in a dialog over the sheet, then closes the sheet and reports the choice. Four
// stars with a blank comment end as rate(4, nullopt), so that no empty comment is passed on.
void _PrestataireDetailSheet::_showNotation() {
    [](QPointer<_PrestataireDetailSheet> self, QString nom) -> QCoro::Task<> {
        auto* dialog = new _NotationDialog(nom);
        const QVariant result = co_await dialog->openAsDialog();
        // Stops when the sheet has gone during the wait or when the dialog gave no valid result,
        // as on Annuler; in the second case the detail sheet stays open.
        if (!self || !result.isValid())
            co_return;
        const QVariantMap chosen = result.toMap();
        const QString comment = chosen.value(u"commentaire"_s).toString();
        // Copied out before close(), so the call below does not depend on the sheet still being
        // there.
        auto rate = self->m_actions.rate;
        self->close();
        if (rate)
            rate(chosen.value(u"note"_s).toInt(), comment.isEmpty() ? std::nullopt : std::optional(comment));
    }(this, m_p.nom);
}

// Builds one box per supplier, with stars starting at 0 and a comment line. The ids, stars and
// comments go into three lists at the same index, which _validate() relies on to match them up
// again.
_NotationGlobaleSheet::_NotationGlobaleSheet(const QList<Prestataire>& unrated, Submit submit,
                                             QWidget* parent)
    : SheetScaffold(QString(), parent), m_submit(std::move(submit)) {
    QVBoxLayout* body = scrollingColumn(column());
    setObjectName(u"notationGlobale"_s);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconLabel(event_icons::star, 22, kAmber));
    top->addWidget(textLabel(u"Noter les prestataires"_s, TextStyle::TitleLarge), 1);
    body->addLayout(top);
    body->addWidget(colourLabel(QString::number(unrated.size()) + u" prestataire(s) à noter"_s,
                                role(&AppColorsData::textMuted), 13));
    for (const Prestataire& p : unrated) {
        auto* box = new QFrame;
        box->setObjectName(u"notation_"_s + p.id);
        box->setProperty("card", u"true"_s);
        auto* boxColumn = new QVBoxLayout(box);
        auto* head = new QHBoxLayout;
        auto* chip = new Chip(PH::typeLabel(p.type), fixed(PH::typeColor(p.type)));
        // Checked so that it shows the type in its chosen look, and disabled because here it is
        // only a label and must not be switched by a click.
        chip->setChecked(true);
        chip->setEnabled(false);
        head->addWidget(chip);
        head->addWidget(colourLabel(p.nom, role(&AppColorsData::textPrimary), 14, true), 1);
        boxColumn->addLayout(head);
        auto* stars = new Stars(0, 30, true);
        boxColumn->addWidget(stars, 0, Qt::AlignHCenter);
        auto* comment = new QLineEdit;
        comment->setObjectName(u"commentaire"_s);
        comment->setPlaceholderText(u"Commentaire (optionnel)"_s);
        boxColumn->addWidget(comment);
        body->addWidget(box);
        m_ids << p.id;
        m_stars << stars;
        m_comments << comment;
    }
    auto* validate = new ColourButton(event_icons::check, u"Valider les notes"_s, fixed(kAmber));
    validate->setObjectName(u"validerNotes"_s);
    body->addWidget(validate);
    connect(validate, &QAbstractButton::clicked, this, &_NotationGlobaleSheet::_validate);
}

// Gathers the ratings and sends them as one change. Zero stars means the supplier was left out:
// ratings of 4, 0 and 2 for a, b and c send only a and c, and a comment typed for b is dropped
// with it.
void _NotationGlobaleSheet::_validate() {
    QHash<QString, prestataires_tab::Notation> notes;
    for (qsizetype i = 0; i < m_ids.size(); ++i)
        if (m_stars[i]->rating() > 0)
            notes.insert(m_ids[i], {m_stars[i]->rating(), optionalText(m_comments[i]->text())});
    // The callback is copied before close() so that it stays usable whatever happens to the sheet.
    // With no rating at all the sheet just closes, and no change or reload is started.
    const Submit submit = m_submit;
    close();
    if (!notes.isEmpty() && submit)
        submit(notes);
}
