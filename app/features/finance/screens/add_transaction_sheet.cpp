/*
 * Builds the form that records one income or expense and sends it. The type buttons, category list
 * and date row write to `m_type`, `m_category` and `m_date`, while the other inputs are read from
 * their widgets when entry() takes its snapshot. _save() checks the fields, then hands that
 * snapshot to the submitter, whose task turns it into JSON and passes it to FinanceApi::creer. The
 * asynchronous steps must allow for the sheet being closed while they wait.
 */
#include "features/finance/screens/add_transaction_sheet.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/session/session_providers.h"
#include "features/finance/finance_api.h"
#include "features/finance/screens/finance_icons.h"
#include "features/finance/screens/finance_widgets.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/grab_bar.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kQueued = u"Transaction enregistrée hors-ligne — synchronisation au retour du réseau."_s;

// The locale is fixed, so the text does not follow the system language: 5 March 2024 gives "05
// mars 2024".
QString dayText(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when.date(), u"dd MMMM yyyy"_s);
}

// A type button: tinted with its colour at 12 % and a thicker border in it
// while selected, else the surface with a thin border and muted text. Painted
// in the palette of the moment.
class TypeButton : public QPushButton {
public:
    // The object name is more than a test handle: _setType() compares it with "type_" plus the
    // type to decide which button is checked.
    TypeButton(const QString& type, const QString& label, char32_t icon, PaletteRole color, QWidget* parent)
        : QPushButton(label, parent), m_icon(icon), m_color(color) {
        setObjectName(u"type_"_s + type);
        setCheckable(true);
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorsData c = AppColors::of(this);
        // The role is a pointer to a member of the palette, resolved at each paint, so a change of
        // theme needs no update of the button.
        const QColor tone = c.*m_color;
        const bool on = isChecked();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal pen = on ? 2 : 1;
        p.setPen(QPen(on ? tone : c.border, pen));
        p.setBrush(on ? withAlpha(tone, 0.12) : c.surface);
        // A stroke is centred on its path, so the rectangle shrinks by half the pen on each side;
        // otherwise the border would be cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 12, 12);
        QFont text = font();
        text.setPixelSize(14);
        text.setWeight(on ? QFont::Bold : QFont::Normal);
        // Measured after the weight is set, because bold text is wider and the centring depends on
        // it.
        const int textWidth = QFontMetrics(text).horizontalAdvance(this->text());
        // Centres icon, gap and text as one block: with a width of 150 and a text of 42, left is
        // (150 - 70) / 2 = 40 and the text starts at 68.
        const int left = (width() - (20 + 8 + textWidth)) / 2;
        const QColor ink = on ? tone : c.textMuted;
        p.setPen(ink);
        p.setFont(materialIconFont(20));
        p.drawText(QRect(left, 0, 20, height()), Qt::AlignCenter, materialIcon(m_icon));
        p.setFont(text);
        p.drawText(QRect(left + 28, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   this->text());
    }

private:
    char32_t m_icon;
    PaletteRole m_color;
};

// Replaces the items with signals blocked, so listeners do not see the empty and half-filled
// states. The code goes in as item data, which findData() and currentData() rely on later.
void fill(DropDown* box, const QList<finance::Choice>& choices) {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const finance::Choice& choice : choices)
        box->addItem(choice.label, choice.code);
}

// The day picker as a dialog: OK answers the chosen day, anything else none.
QCoro::Task<std::optional<QDate>> pickDay(QDate initial, QDate first, QDate last) {
    auto* dialog = new SheetScaffold(u"Date du paiement"_s);
    dialog->setObjectName(u"datePicker"_s);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(u"calendrier"_s);
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dialog->column()->addWidget(calendar);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    QPushButton* ok = dialog->addAction(u"OK"_s);
    ok->setObjectName(u"ok"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    QObject::connect(ok, &QPushButton::clicked, dialog,
                     [dialog, calendar] { dialog->close(calendar->selectedDate()); });
    // Activating a day in the calendar, by double click or Enter, answers at once without the OK
    // button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog,
                     [dialog](const QDate& day) { dialog->close(day); });
    const QVariant picked = co_await dialog->openAsDialog();
    // Only the paths that pass a day to close() leave a QDate in the variant; a cancelled dialog
    // fails this test and gives none.
    if (picked.typeId() != QMetaType::QDate)
        co_return std::nullopt;
    co_return picked.toDate();
}

} // namespace

// The amount is parsed first, so an unreadable one throws before any JSON is built.
QJsonObject TransactionEntry::body() const {
    bool ok = false;
    const double amount = montant.toDouble(&ok);
    if (!ok)
        throw FormatError(u"Montant invalide : « %1 »"_s.arg(isolated(montant)));
    QJsonObject body{
        {u"libelle"_s, libelle.trimmed()},
        {u"type"_s, type},
        {u"categorie"_s, categorie},
        {u"montant"_s, amount},
        {u"modePaiement"_s, modePaiement},
        {u"datePaiement"_s, datePaiement.toUTC().toString(Qt::ISODateWithMs)},
    };
    if (!notes.isEmpty())
        body.insert(u"notes"_s, notes.trimmed());
    return body;
}

_AddTransactionSheet::_AddTransactionSheet(std::function<void()> afterSave, QWidget* parent)
    : SheetScaffold(u"Nouvelle transaction"_s, parent), m_afterSave(std::move(afterSave)),
      m_date(app_clock::now()), m_libelle(iconLineEdit(u"libelle"_s, finance_icons::label)),
      m_montant(iconLineEdit(u"montant"_s, finance_icons::payments)), m_categorie(new DropDown(this)),
      m_mode(new DropDown(this)), m_dateRow(new QPushButton(this)), m_notes(new QPlainTextEdit(this)),
      m_enregistrer(new BusyButton(u"Enregistrer"_s, u"enregistrer"_s,
                                   materialQIcon(finance_icons::check, Qt::white, 20))),
      m_submit(new Submitter(this)) {
    setObjectName(u"_AddTransactionSheet"_s);
    // The grab bar goes above everything the scaffold has laid out; the cast needs the scaffold's
    // own layout to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, sheetGrabBar(40, this), 0, Qt::AlignHCenter);
    // A refusal under a field makes the form taller: the form scrolls, its fields keep their height.
    QVBoxLayout* column = scrollingColumn(this->column());

    auto* types = new QHBoxLayout;
    types->setSpacing(12);
    m_typeButtons[0] = new TypeButton(finance::kEntree, u"Entrée"_s, finance_icons::arrowDownward,
                                      &AppColorsData::success, this);
    m_typeButtons[1] = new TypeButton(finance::kSortie, u"Sortie"_s, finance_icons::arrowUpward,
                                      &AppColorsData::error, this);
    for (QPushButton* button : m_typeButtons) {
        types->addWidget(button, 1);
        // Each button's handler captures its own type value. A click on the button already checked
        // would uncheck it, and _setType() checks it again.
        const QString value = button == m_typeButtons[0] ? finance::kEntree : finance::kSortie;
        connect(button, &QPushButton::clicked, this, [this, value] { _setType(value); });
    }
    column->addLayout(types);

    m_libelleField =
        new CaptionedField(u"Libellé *"_s, m_libelle, checks::required(m_libelle, u"Requis"_s), this);
    column->addWidget(m_libelleField);
    acceptAmount(m_montant);
    m_montantField =
        new CaptionedField(u"Montant (FCFA) *"_s, m_montant, checks::amountAboveZero(m_montant), this);
    column->addWidget(m_montantField);

    m_categorie->setObjectName(u"categorie"_s);
    m_mode->setObjectName(u"mode"_s);
    // The modes do not depend on the type, so they are filled once; the first, "wave", becomes the
    // current one.
    fill(m_mode, _modes());
    auto* choices = new QHBoxLayout;
    choices->setSpacing(12);
    choices->addWidget(new CaptionedField(u"Catégorie"_s, m_categorie, this), 1);
    choices->addWidget(new CaptionedField(u"Mode"_s, m_mode, this), 1);
    column->addLayout(choices);
    // `activated` comes only from the user's choice, so the index set by fillCategories() does not
    // come back through here.
    connect(m_categorie, &QComboBox::activated, this,
            [this](int index) { m_category = m_categorie->itemData(index).toString(); });

    // The date row: calendar icon, the day, a chevron.
    m_dateRow->setObjectName(u"date"_s);
    m_dateRow->setProperty("addTile", true);
    m_dateRow->setMinimumHeight(46);
    auto* dateLayout = new QHBoxLayout(m_dateRow);
    dateLayout->setContentsMargins(12, 0, 12, 0);
    dateLayout->addWidget(
        new IconLabel(finance_icons::calendarToday, 18, &AppColorsData::textMuted, m_dateRow));
    m_dateText = plainLabel(QString(), m_dateRow);
    m_dateText->setObjectName(u"dateTexte"_s);
    dateLayout->addWidget(m_dateText, 1);
    dateLayout->addWidget(
        new IconLabel(finance_icons::chevronRight, 18, &AppColorsData::textMuted, m_dateRow));
    connect(m_dateRow, &QPushButton::clicked, this, [this] { _pickDate(); });
    column->addWidget(m_dateRow);

    m_notes->setObjectName(u"notes"_s);
    m_notes->setTabChangesFocus(true);
    setVisibleLines(m_notes, 2, 2);
    column->addWidget(new CaptionedField(u"Notes (optionnel)"_s, m_notes, this));

    m_enregistrer->setMinimumHeight(48);
    column->addWidget(m_enregistrer);
    m_submit->addButton(m_enregistrer);
    failuresInSnackBar(m_submit);
    m_submit->setReadAgain(m_afterSave);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { _save(); });

    // These two come last because they need the category box, both type buttons and the date label
    // to exist.
    _setType(finance::kEntree);
    showDate();
}

// Any type other than "SORTIE" gets the income list. Neither list is empty, which _setType() needs
// in order to take the first entry.
const QList<finance::Choice>& _AddTransactionSheet::categoriesFor(const QString& type) {
    static const QList<finance::Choice> entrees{{u"acompte"_s, u"Acompte"_s}, {u"solde"_s, u"Solde"_s}};
    static const QList<finance::Choice> sorties{{u"depense"_s, u"Dépense"_s}, {u"salaire"_s, u"Salaire"_s}};
    return type == finance::kSortie ? sorties : entrees;
}

const QList<finance::Choice>& _AddTransactionSheet::_modes() {
    // Takes the first five of the shared list, "wave" to "virement", so reordering modesPaiement()
    // changes what this form offers.
    static const QList<finance::Choice> modes = finance::modesPaiement().first(5);
    return modes;
}

// Changing the type resets the category to the first of the new list: "SORTIE" selects "depense",
// and going back selects "acompte" whatever was chosen before. `m_category` must be set before
// fillCategories(), which looks it up.
void _AddTransactionSheet::_setType(const QString& type) {
    m_type = type;
    m_category = categoriesFor(type).first().code;
    for (QPushButton* button : m_typeButtons)
        button->setChecked(button->objectName() == u"type_"_s + type);
    fillCategories();
}

void _AddTransactionSheet::fillCategories() {
    fill(m_categorie, categoriesFor(m_type));
    const int index = m_categorie->findData(m_category);
    // Falls back to the first item when the code is not in the list, since an index of -1 would
    // leave the box without a selection.
    m_categorie->setCurrentIndex(index >= 0 ? index : 0);
}

// Until this is called, `m_date` holds the moment the sheet was opened, time of day included.
void _AddTransactionSheet::_setDay(const QDate& day) {
    m_date = QDateTime(day, QTime(0, 0), Qt::LocalTime);
    showDate();
}

void _AddTransactionSheet::showDate() {
    m_dateText->setText(dayText(m_date));
}

std::pair<QDate, QDate> _AddTransactionSheet::pickableDays(const QDateTime& now) {
    return {QDate(2020, 1, 1), now.addDays(1).date()};
}

QCoro::Task<> _AddTransactionSheet::_pickDate() {
    // The sheet can be destroyed while the dialog is open, so after the wait no member may be
    // touched unless this pointer is still set. The values the picker needs are read before it.
    QPointer<_AddTransactionSheet> self(this);
    const std::pair<QDate, QDate> days = pickableDays(app_clock::now());
    QCoro::Task<std::optional<QDate>> picking = pickDay(m_date.date(), days.first, days.second);
    const std::optional<QDate> day = co_await std::move(picking);
    if (self && day)
        self->_setDay(*day);
}

// Copies the form's state into a plain value, so later edits, or the end of the sheet, do not
// affect a write in progress.
TransactionEntry _AddTransactionSheet::entry() const {
    TransactionEntry e;
    e.libelle = m_libelle->text();
    e.type = m_type;
    e.categorie = m_category;
    e.montant = amountDigits(m_montant);
    e.modePaiement = m_mode->currentData().toString();
    e.datePaiement = m_date;
    e.notes = m_notes->toPlainText();
    return e;
}

bool _AddTransactionSheet::isSaving() const {
    return m_submit->isBusy();
}

// Checks run from the field messages to the summary message, and each failure returns before
// anything is submitted. Once the form passes, the submitter's task does the sending.
QCoro::Task<bool> _AddTransactionSheet::_save() {
    if (m_submit->isBusy())
        return Submitter::refused();
    // Each field says what it lacks or refuses under it ("Requis", a refused
    // amount, a transaction of 0).
    const bool libelleRead = m_libelleField->validate();
    // Both fields are validated into variables before either result is tested, so a bad label does
    // not hide the message under the amount.
    const bool montantRead = m_montantField->validate();
    // A refused amount already has its message under the field, so this returns before the snack
    // bar could call it missing.
    if (!amountIn(m_montant).refusal.isEmpty())
        return Submitter::refused();
    const TransactionEntry e = entry();
    // The message names what is missing, and only that.
    const bool noLibelle = e.libelle.trimmed().isEmpty();
    const bool noMontant = e.montant.trimmed().isEmpty();
    if (noLibelle || noMontant) {
        showSnackBar(noLibelle && noMontant ? u"Libellé et montant requis"_s
                     : noLibelle            ? u"Libellé requis"_s
                                            : u"Montant requis"_s,
                     SnackKind::Error);
        return Submitter::refused();
    }
    // Catches what is filled in but still not valid, such as an amount of 0; the field shows the
    // reason, so no snack bar is added.
    if (!libelleRead || !montantRead)
        return Submitter::refused();
    // Captures copies and a guard instead of `this`, because the sheet may be gone when the
    // request ends.
    return m_submit->run([guard = m_submit->guard(), e, afterSave = m_afterSave]() -> QCoro::Task<> {
        // An unreadable amount throws here, before creer() is reached, so nothing is sent or
        // queued.
        const QJsonObject body = e.body();
        FinanceApi api(*providers().read(apiClientProvider));
        // A refusal is thrown from this line and skips everything below: `afterSave` does not run
        // and the page is not closed by this task. A queued write carries on like a sent one.
        const offline_queue::SendResult result = co_await api.creer(body, e.libelle.trimmed());
        // Said, and the list read again, even once the sheet has closed meanwhile.
        if (result.queued)
            showSnackBar(kQueued);
        if (afterSave)
            afterSave();
        guard.closePage(true);
    });
}
