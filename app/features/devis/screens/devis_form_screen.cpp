/*
 * Builds the form that creates or edits a quote, and turns its fields back into a Devis to save.
 * The fields start from m_base, the quote given or a new one, and draft() lays what they hold over
 * that base without changing it. Each service line is a _LigneEntry that checks itself and yields
 * a LigneDevis only once complete; its changed() signal makes the screen add up the total again.
 * _save() runs the form's checks, then the lines' own, and hands the draft to saveDevis() only
 * when both pass. The date and catalogue pickers are coroutines that wait on dialogs, so they look
 * whether the screen still exists before touching it again.
 */
#include "features/devis/screens/devis_form_screen.h"

#include "core/clock.h"
#include "core/format/money_formatter.h"
#include "features/devis/devis_display.h"
#include "features/devis/devis_icons.h"
#include "features/devis/event_type_choice.h"
#include "features/devis/screens/devis_save.h"
#include "features/devis/screens/options_picker_sheet.h"
#include "features/espaces/espace_choice.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kRequis = u"Requis"_s;
// Guests and days of validity: at least one, and a bound no event or offer passes.
constexpr WholeRule kInvites{.minimum = 1, .maximum = 100'000};
constexpr WholeRule kValidite{.minimum = 1, .maximum = 365};

// Said when an amount passes the amount rule's maximum.
QString tooHigh(const QString& what) {
    return what + u" trop élevé : au plus "_s + fcfa(double(AmountRule::kMaximum));
}

// What a whole-number field holds, `fallback` while blank or refused (the form then does not save).
int wholeOr(const QLineEdit* edit, int fallback) {
    return int(amountIn(edit).value.value_or(fallback));
}

// The quote is on the device: the form edits it rather than creates it.
bool isQuoteStored(const QString& id) {
    // Decides only the title of the form: a quote passed in but absent from the store still fills
    // the fields, under "Nouveau devis".
    try {
        const QList<Devis> stored = devis_model::loadDevis();
        return std::any_of(stored.begin(), stored.end(), [&id](const Devis& d) { return d.id == id; });
    } catch (...) {
        return false; // an unreadable store holds no quote to edit
    }
}

// The edit is made without a parent, so the caller has to put it into a field or layout that takes
// it over.
QLineEdit* lineEdit(const QString& objectName, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    return edit;
}

// A start or end tile: its caption over the date-time ("dd/MM/yy HH:mm"),
// "Choisir" while none is chosen.
DateTile::Look dateTimeLook(const QString& caption) {
    return {.format = u"dd/MM/yy HH:mm"_s, .none = u"Choisir"_s, .caption = caption};
}

} // namespace

// The starting texts are set before textChanged is connected, so building a line emits no
// changed(); the showMontant() at the end fills in the amount instead. The three checks given to
// the fields capture this and read the edits when they run, not when they are made.
_LigneEntry::_LigneEntry(const QString& designation, const QString& quantite, const QString& prix,
                         QWidget* parent)
    : QFrame(parent), m_designation(lineEdit(u"designation"_s, designation)),
      m_quantite(lineEdit(u"quantite"_s, quantite)), m_prix(lineEdit(u"prixUnitaire"_s, prix)),
      m_montant(textLabel(QString(), TextStyle::BodyMedium, this)),
      m_remove(iconToolButton(devis_icons::close, u"Retirer la ligne"_s, u"retirer"_s, this)) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 10);
    layout->setSpacing(6);
    auto* first = new QHBoxLayout;
    m_designation->setFrame(false);
    m_designation->setPlaceholderText(u"Désignation (ex : Location salle)"_s);
    // The name is required only once the line holds something else: a line left blank passes its
    // checks, so it does not block saving.
    m_designationField = new CaptionedField(QString(), m_designation, [this] {
        return !isBlank() && m_designation->text().trimmed().isEmpty() ? kRequis : QString();
    });
    m_designation->setAccessibleName(u"Désignation"_s);
    first->addWidget(m_designationField, 1);
    setStyleProperty(m_remove, "danger", true);
    first->addWidget(m_remove);
    layout->addLayout(first);

    acceptQuantity(m_quantite);
    acceptAmount(m_prix);
    // textChanged also fires when code sets the text, so lines filled by showStored() refresh
    // their amount and the screen's total like typed ones.
    for (QLineEdit* edit : {m_designation, m_quantite, m_prix})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            showMontant();
            emit changed();
        });
    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    m_quantiteField = new CaptionedField(u"Qté"_s, m_quantite, [this]() -> QString {
        if (isBlank())
            return {};
        if (m_quantite->text().trimmed().isEmpty())
            return kRequis;
        // An empty optional is not equal to 0.0, so this message answers a real zero and not a
        // text without a readable quantity.
        return quantityIn(m_quantite).value == 0.0 ? u"La quantité doit être supérieure à 0"_s : QString();
    });
    // Room for the longest quantity the rule reads ("1000000,00"), with the
    // frame and padding the style gives a line edit (its size hint holds 17 "x").
    m_quantite->ensurePolished();
    const QFontMetrics metrics = m_quantite->fontMetrics();
    // A line edit's size hint is 17 "x" wide plus its frame and padding, so taking the 17 away
    // leaves the frame: with an "x" of 7 pixels and a hint of 137, 137 - 119 = 18. The style must
    // be applied beforehand, or the font and padding measured would not be those shown.
    const int frame = m_quantite->sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    m_quantiteField->setFixedWidth(metrics.horizontalAdvance(u"0000000,00"_s) + frame + 2);
    second->addWidget(m_quantiteField, 0, Qt::AlignTop);
    m_prixField = new CaptionedField(u"Prix unitaire (FCFA)"_s, m_prix, [this]() -> QString {
        if (isBlank())
            return {};
        if (m_prix->text().trimmed().isEmpty())
            return kRequis;
        // The limit is on quantity and price taken together, not on the unit price, though the
        // message stands under the price. While either figure is missing montant() is empty, which
        // compares as not greater, so nothing is said here.
        return montant() > double(AmountRule::kMaximum) ? tooHigh(u"Montant de la ligne"_s) : QString();
    });
    second->addWidget(m_prixField, 1, Qt::AlignTop);
    // The line's amount, level with the fields.
    auto* montantColumn = new QVBoxLayout;
    montantColumn->setSpacing(4);
    QLabel* montantCaption = textLabel(u"Montant"_s, TextStyle::BodySmall, this);
    montantCaption->setAlignment(Qt::AlignRight);
    montantColumn->addWidget(montantCaption);
    m_montant->setObjectName(u"montantLigne"_s);
    m_montant->setWordWrap(false);
    m_montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As tall as the price field asks to be, so that the vertically centred figure sits level with
    // the text typed beside it.
    m_montant->setMinimumHeight(m_prix->sizeHint().height());
    montantColumn->addWidget(m_montant);
    second->addLayout(montantColumn);
    second->setAlignment(montantColumn, Qt::AlignTop);
    layout->addLayout(second);
    // The quantity's word runs under the whole line: its column is narrow.
    QLabel* quantiteError = m_quantiteField->errorLine();
    // Taken out of the field's own layout first, as a widget belongs to one layout at a time.
    m_quantiteField->layout()->removeWidget(quantiteError);
    layout->addWidget(quantiteError);
    connect(m_remove, &QToolButton::clicked, this, &_LigneEntry::removeRequested);
    showMontant();
}

// A quantity of "1" does not count as something typed, so a line holding only that is still blank.
// The text itself is compared: "2", but also "1,0", makes the line a started one, whose name and
// price are then required.
bool _LigneEntry::isBlank() const {
    const QString quantite = m_quantite->text().trimmed();
    return m_designation->text().trimmed().isEmpty() && m_prix->text().trimmed().isEmpty() &&
           (quantite.isEmpty() || quantite == u"1");
}

std::optional<double> _LigneEntry::prixUnitaire() const {
    return amountFigureIn(m_prix);
}

std::optional<double> _LigneEntry::montant() const {
    const std::optional<double> quantite = quantityIn(m_quantite).value;
    const std::optional<double> prix = prixUnitaire();
    if (!quantite || !prix)
        return std::nullopt;
    // The amount comes from LigneDevis itself, with an empty name, so that the figure checked here
    // and the one of the saved line follow the same calculation.
    return LigneDevis{{}, *quantite, *prix}.montant();
}

// The single gate from the widgets to a line of the quote: showMontant(), the total and draft()
// all go through it, so they agree on which lines count. It wants a name, a quantity other than 0,
// a price, and an amount no higher than AmountRule::kMaximum; an amount exactly at the maximum
// passes.
std::optional<LigneDevis> _LigneEntry::toLigne() const {
    const QString designation = m_designation->text().trimmed();
    const std::optional<double> quantite = quantityIn(m_quantite).value;
    const std::optional<double> total = montant();
    if (designation.isEmpty() || !quantite || *quantite == 0 || !total ||
        *total > double(AmountRule::kMaximum))
        return std::nullopt;
    // The price can be dereferenced unchecked: total has a value only when montant() found a
    // price.
    return LigneDevis{designation, *quantite, *prixUnitaire()};
}

// The dash stands for any line toLigne() refuses, so a line with quantity and price but no name
// shows no figure yet, just as it adds nothing to the total.
void _LigneEntry::showMontant() {
    const std::optional<LigneDevis> ligne = toLigne();
    m_montant->setText(ligne ? fcfa(ligne->montant()) : u"—"_s);
}

// The three results are stored before being combined: chaining the calls with && would stop at the
// first refusal and leave the later fields without their message.
bool _LigneEntry::checkLine() {
    const bool designation = m_designationField->validate();
    const bool quantite = m_quantiteField->validate();
    const bool prix = m_prixField->validate();
    return designation && quantite && prix;
}

// The leading :: is needed, because inside this class a plain showStored would find this method
// and not the free function that fills a field.
void _LigneEntry::showStored(const LigneDevis& ligne) {
    m_designation->setText(ligne.designation);
    ::showStored(m_quantite, ligne.quantite, quantityText(ligne.quantite));
    ::showStored(m_prix, ligne.prixUnitaire, quantityText(ligne.prixUnitaire));
}

// m_base has to be set before the widgets that read their first text from it. The check of
// m_finField calls draft(), which reads fields created later in this list, so it must not run
// until they all exist.
DevisFormScreen::DevisFormScreen(std::optional<Devis> devis, QWidget* parent)
    : QWidget(parent), m_base(devis.value_or(Devis::nouveau())),
      m_page(new PageScaffold(this, devis && isQuoteStored(devis->id) ? u"Modifier le devis"_s
                                                                      : u"Nouveau devis"_s)),
      m_form(new Form(this)), m_clientNom(lineEdit(u"clientNom"_s, m_base.clientNom)),
      m_clientTel(lineEdit(u"clientTel"_s, m_base.clientTel)),
      m_clientEmail(lineEdit(u"clientEmail"_s, m_base.clientEmail)),
      m_nomEvenement(lineEdit(u"nomEvenement"_s, m_base.nomEvenement)),
      m_type(new DropDown(u"typeEvenement"_s, u"Type d'événement"_s)),
      m_nbInvites(lineEdit(u"nbInvites"_s, QString::number(m_base.nbInvites))),
      m_espace(new EspaceDropDown(u"Espace (optionnel)"_s, u"Aucun (à définir)"_s,
                                  {m_base.espaceId, m_base.espaceNom})),
      m_debut(new DateTile(u"debut"_s, dateTimeLook(u"Début"_s))),
      m_fin(new DateTile(u"fin"_s, dateTimeLook(u"Fin"_s))),
      m_finField(m_form->field(QString(), m_fin,
                               [this] { return draft().finAvantDebut() ? kFinAvantDebut : QString(); })),
      m_lines(new QVBoxLayout), m_total(plainLabel()), m_acompte(lineEdit(u"acomptePct"_s)),
      m_validite(lineEdit(u"validiteJours"_s, QString::number(m_base.validiteJours))),
      m_conditions(new QPlainTextEdit(m_base.conditions)),
      m_saveButton(new QPushButton(u"Enregistrer le devis"_s)) {
    QVBoxLayout* column = m_page->column();
    // A number or an address kept before the rule is shown and kept as it is
    // while untouched.
    acceptPhone(m_clientTel);
    if (!m_base.clientTel.isEmpty())
        showStoredPhone(m_clientTel, m_base.clientTel);
    showStoredText(m_clientEmail, m_base.clientEmail);
    m_clientEmail->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    acceptWhole(m_nbInvites, kInvites);
    acceptWhole(m_validite, kValidite);
    acceptPercent(m_acompte);
    ::showStored(m_acompte, m_base.acomptePct, quantityText(m_base.acomptePct));

    column->addWidget(sectionHeading(u"Client"_s));
    column->addWidget(m_form->field(u"Nom du client"_s, m_clientNom, checks::required(m_clientNom, kRequis)));
    column->addWidget(m_form->field(u"Téléphone"_s, m_clientTel, checks::required(m_clientTel, kRequis)));
    column->addWidget(m_form->field(u"Email (optionnel)"_s, m_clientEmail, checks::email(m_clientEmail)));

    column->addWidget(sectionHeading(u"Événement"_s));
    column->addWidget(m_form->field(u"Intitulé de l'événement"_s, m_nomEvenement,
                                    checks::required(m_nomEvenement, kRequis)));
    // draft() reads the choice back through currentData(), so the data of each entry has to be the
    // event type to store, whatever its label says.
    event_type_choice::fill(m_type, m_base.typeEvenement);
    column->addWidget(m_form->field(u"Type d'événement"_s, m_type));
    column->addWidget(
        m_form->field(u"Nombre d'invités"_s, m_nbInvites, checks::required(m_nbInvites, kRequis)));
    column->addWidget(m_form->field(u"Espace (optionnel)"_s, m_espace));
    m_finField->setErrorName(u"finErreur"_s);
    m_page->addRow(m_debut, m_finField);
    // The tiles are set directly and not through setDebut(), which would give a quote without an
    // end one 8 hours after its start, and would move an end stored before the start.
    m_debut->setValue(m_base.dateDebut);
    m_fin->setValue(m_base.dateFin);
    // The task returned is dropped; a QCoro coroutine runs on without it, which is why _pickDate()
    // has to guard against the screen closing.
    connect(m_debut, &QPushButton::clicked, this, [this] { _pickDate(true); });
    connect(m_fin, &QPushButton::clicked, this, [this] { _pickDate(false); });

    column->addWidget(sectionHeading(u"Prestations"_s));
    m_lines->setSpacing(8);
    column->addLayout(m_lines);
    for (const LigneDevis& ligne : std::as_const(m_base.lignes))
        addEntry()->showStored(ligne);
    // A quote without lines starts with one empty line ready to type in.
    if (m_entries.isEmpty())
        addEntry();
    auto* ligne = new QPushButton(materialQIcon(devis_icons::add, AppColors::gold(), 18), u"Ligne"_s);
    ligne->setObjectName(u"ajouterLigne"_s);
    setStyleProperty(ligne, "variant", u"outlined"_s);
    // A lambda is used because a direct connection to addEntry() could not fall back on its
    // default arguments.
    connect(ligne, &QPushButton::clicked, this, [this] { addEntry(); });
    auto* catalogue = new QPushButton(materialQIcon(devis_icons::playlistAdd, AppColors::gold(), 18),
                                      u"Depuis le catalogue"_s);
    catalogue->setObjectName(u"depuisCatalogue"_s);
    setStyleProperty(catalogue, "variant", u"outlined"_s);
    connect(catalogue, &QPushButton::clicked, this, [this] { _pickOptions(); });
    m_page->addRow(ligne, catalogue);
    auto* totalBox = new QFrame;
    totalBox->setProperty("card", true);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(14, 12, 14, 12);
    totalRow->addWidget(textLabel(u"Montant total"_s, TextStyle::BodyMedium, totalBox), 1);
    m_total->setObjectName(u"total"_s);
    followPalette(m_total,
                  [](const AppColorsData& c) { return u"QLabel { color: %1; }"_s.arg(cssColor(c.gold)); });
    QFont totalFont = m_total->font();
    totalFont.setPixelSize(18);
    totalFont.setBold(true);
    m_total->setFont(totalFont);
    totalRow->addWidget(m_total);
    // The sum needs a check of its own: two lines at 60 % of the maximum each pass alone, yet make
    // 120 % together.
    CaptionedField* totalField = m_form->field(QString(), totalBox, [this] {
        return _total() > double(AmountRule::kMaximum) ? tooHigh(u"Montant total"_s) : QString();
    });
    totalField->setErrorName(u"totalErreur"_s);
    column->addWidget(totalField);

    column->addWidget(sectionHeading(u"Conditions"_s));
    m_page->addRow(
        m_form->field(u"Acompte (%)"_s, m_acompte, checks::required(m_acompte, u"Requis : 0 sans acompte"_s)),
        m_form->field(u"Validité (jours)"_s, m_validite, checks::required(m_validite, kRequis)));
    m_conditions->setObjectName(u"conditions"_s);
    setVisibleLines(m_conditions, 4, 4);
    column->addWidget(m_form->field(u"Conditions particulières"_s, m_conditions));
    column->addStretch();

    m_saveButton->setObjectName(u"enregistrer"_s);
    addSaveBar(this, m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, &DevisFormScreen::_save);
    showTotal();
}

// Creates a line at the end of the list and wires it to the total. The new entry joins m_entries
// before the buttons are updated, so that the second line makes the remove button appear on both;
// a lone line has none and cannot be removed by hand.
_LigneEntry* DevisFormScreen::addEntry(const QString& designation, const QString& quantite,
                                       const QString& prix) {
    auto* entry = new _LigneEntry(designation, quantite, prix, this);
    m_entries.append(entry);
    m_lines->addWidget(entry);
    connect(entry, &_LigneEntry::changed, this, &DevisFormScreen::showTotal);
    connect(entry, &_LigneEntry::removeRequested, this, [this, entry] { removeEntry(entry); });
    for (_LigneEntry* e : std::as_const(m_entries))
        e->removeButton()->setVisible(m_entries.size() >= 2);
    showTotal();
    return entry;
}

// An entry no longer in the list is ignored, so a second request for the same line changes
// nothing. The list may end up empty here, as when _pickOptions() replaces the blank line.
void DevisFormScreen::removeEntry(_LigneEntry* entry) {
    if (!m_entries.removeOne(entry))
        return;
    entry->hide();
    // Deletion waits for the event loop because this usually runs inside the clicked signal of the
    // entry's own button; deleting at once would destroy the sender while it is still emitting.
    // Hiding it first takes it off the screen right away.
    entry->deleteLater();
    for (_LigneEntry* e : std::as_const(m_entries))
        e->removeButton()->setVisible(m_entries.size() >= 2);
    showTotal();
}

double DevisFormScreen::_total() const {
    // Only what saving keeps: a line incomplete or refused counts for nothing until mended.
    double total = 0;
    // With one line worth 10 000 and another worth 3 000 but still unnamed, the total is 10 000,
    // and becomes 13 000 once the name is typed.
    for (const _LigneEntry* entry : m_entries)
        if (const std::optional<LigneDevis> ligne = entry->toLigne())
            total += ligne->montant();
    return total;
}

void DevisFormScreen::showTotal() {
    m_total->setText(fcfa(_total()));
}

// Moves the end along only when there is none or it would fall before the new start. A start at
// 14:00 with no end gives 22:00 the same day; with an end at 20:00, a start moved to 18:00 leaves
// the end alone. An end equal to the start is also kept.
void DevisFormScreen::setDebut(const QDateTime& debut) {
    m_debut->setValue(debut);
    const std::optional<QDateTime> fin = m_fin->value();
    if (!fin || *fin < debut)
        m_fin->setValue(debut.addSecs(8 * 3600));
    // The end may have been refused against the previous start, so its check is looked at again.
    m_finField->recheck();
}

// Unlike setDebut(), this leaves the other date alone: an end before the start is kept and refused
// with a message.
void DevisFormScreen::setFin(const QDateTime& fin) {
    m_fin->setValue(fin);
    // Said at once: the end is what was just picked.
    checkDates();
}

bool DevisFormScreen::checkDates() {
    return m_finField->validate();
}

// Asks for a day, then a time, and sets the start when debut is true, else the end. Nothing is
// written to the tiles until both dialogs are done, so dismissing the first leaves the date as it
// was.
QCoro::Task<> DevisFormScreen::_pickDate(bool debut) {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    QPointer<DevisFormScreen> self(this);
    const QDateTime now = app_clock::now();
    const QDateTime initial = (debut ? m_debut : m_fin)->value().value_or(now);
    // The choice runs from 1 January of last year to 1 January three years ahead: during 2030,
    // from 01/01/2029 to 01/01/2033.
    const int year = now.date().year();
    const QVariant day = co_await nav->showDialog(
        new DatePickerPanel(initial.date(), QDate(year - 1, 1, 1), QDate(year + 3, 1, 1)));
    // The screen and the navigator may both have gone while the dialog was open, so the navigator
    // is fetched again instead of reusing nav. An invalid day means none was chosen.
    if (!self || !day.isValid() || !Navigator::instance())
        co_return;
    const QVariant time = co_await Navigator::instance()->showDialog(new TimePickerPanel(initial.time()));
    if (!self)
        co_return;
    // A dismissed time picker keeps the day, at midnight.
    const QTime t = time.isValid() ? time.toTime() : QTime(0, 0);
    // Only hours and minutes are kept, so seconds that the form does not show cannot make an end
    // look earlier than a start of the same minute.
    const QDateTime chosen(day.toDate(), QTime(t.hour(), t.minute()), Qt::LocalTime);
    if (debut)
        setDebut(chosen);
    else
        setFin(chosen);
}

// Adds the options picked from the catalogue as lines of quantity 1. The screen may close during
// either wait, hence a look at self after each one, before any member is used.
QCoro::Task<> DevisFormScreen::_pickOptions() {
    QPointer<DevisFormScreen> self(this);
    QList<OptionAdditionnelle> options;
    try {
        options = co_await providers().readFuture(optionsProvider);
    } catch (...) {
        // An unreadable catalogue counts as an empty one.
    }
    if (!self)
        co_return;
    if (options.isEmpty()) {
        showSnackBar(u"Aucune option dans le catalogue. Créez-en depuis « Ventes additionnelles »."_s,
                     SnackKind::Neutral, std::chrono::milliseconds(4000));
        co_return;
    }
    auto* sheet = new OptionsPickerSheet(options);
    const QVariant picked = co_await sheet->openAsSheet();
    if (!self)
        co_return;
    const QStringList ids = picked.toStringList();
    if (ids.isEmpty())
        co_return;
    // A lone blank line gives way to the picked options, and only once something has been picked,
    // so closing the sheet with no choice leaves the form as it was.
    if (m_entries.size() == 1 && m_entries.first()->isBlank())
        removeEntry(m_entries.first());
    // Going through the options and not the ids puts the new lines in catalogue order, whatever
    // order the ids come back in.
    for (const OptionAdditionnelle& option : std::as_const(options))
        if (ids.contains(option.id))
            // The option's price as stored, as a stored line's is: never rounded in unseen.
            addEntry()->showStored(LigneDevis{option.nom, 1, option.prixClient});
}

// Reads the form as it stands, valid or not, and changes nothing, so the end date's check can call
// it at any time as well as _save(). Lines that toLigne() refuses are left out, which is why
// _save() checks them before relying on the result.
Devis DevisFormScreen::draft() const {
    QList<LigneDevis> lignes;
    for (const _LigneEntry* entry : m_entries)
        if (const std::optional<LigneDevis> l = entry->toLigne())
            lignes.append(*l);
    Devis::Changes c;
    c.clientNom = m_clientNom->text().trimmed();
    c.clientTel = m_clientTel->text().trimmed();
    c.clientEmail = m_clientEmail->text().trimmed();
    c.nomEvenement = m_nomEvenement->text().trimmed();
    // Both space fields go first, so a chosen space without a name keeps none.
    c.clearEspace = true;
    c.typeEvenement = m_type->currentData().toString();
    c.dateDebut = m_debut->value();
    c.dateFin = m_fin->value();
    // A field blank or refused keeps the stored figure here: the form does not save then.
    c.nbInvites = wholeOr(m_nbInvites, m_base.nbInvites);
    c.lignes = lignes;
    c.acomptePct = percentIn(m_acompte).value.value_or(m_base.acomptePct);
    c.validiteJours = wholeOr(m_validite, m_base.validiteJours);
    c.conditions = m_conditions->toPlainText().trimmed();
    // Done in two steps: this copy drops the stored space, and the next sets the chosen one if
    // there is one. Going from a named space to one without a name thus leaves the new id with no
    // name, not with the old one.
    Devis devis = m_base.copyWith(c);
    if (const EspaceChoice& espace = m_espace->choice(); espace.id)
        devis = devis.copyWith({.espaceId = espace.id, .espaceNom = espace.nom});
    return devis;
}

void DevisFormScreen::_save() {
    // Every refusal is said at once; the form's first one is scrolled to, else the first line's.
    const bool fields = m_form->validate();
    // Lines are checked even when the form's own fields were refused, so all messages appear
    // together. checkLine() comes first in the condition on purpose: with !refused ahead of it,
    // the lines after the first refused one would not be checked.
    _LigneEntry* refused = nullptr;
    for (_LigneEntry* entry : std::as_const(m_entries))
        if (!entry->checkLine() && !refused)
            refused = entry;
    if (!fields)
        return;
    if (refused) {
        Form::scrollTo(refused);
        return;
    }
    const Devis devis = draft();
    // Reached when the lines are all blank: they pass checkLine(), but toLigne() yields nothing
    // for them.
    if (devis.lignes.isEmpty()) {
        showSnackBar(u"Ajoutez au moins une ligne de prestation."_s, SnackKind::Neutral,
                     std::chrono::milliseconds(4000));
        return;
    }
    // The form stays open with what was typed when the save fails.
    saveDevis(devis, [page = QPointer<QWidget>(this), id = devis.id] {
        // The page may have been closed by the time the save ends, so it is held by a QPointer and
        // tested first. The quote's id is handed to close() as the page's result.
        if (Submitter::isOpen(page))
            Navigator::instance()->close(page, id);
    });
}
