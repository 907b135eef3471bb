/*
 * Builds the form on a base prospect, the one given or a blank one, and turns its inputs back into
 * a prospect. The constructor fills each input from the base and wires the date tile and the save
 * button. Saving takes a draft, which is a copy of the base with the form's values laid over it,
 * so what the form does not show is carried along. The submitter then runs the write through the
 * prospects' notifier and closes the page with the saved id.
 */
#include "features/crm/screens/prospect_form_screen.h"

#include "core/clock.h"
#include "core/errors.h"
#include "features/crm/crm_icons.h"
#include "features/devis/devis.h"
#include "features/devis/event_type_choice.h"
#include "features/espaces/espace_choice.h"
#include "features/reservations/screens/date_time_picker.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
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

QLineEdit* prospectField(const QString& objectName, char32_t icon, const QString& text) {
    QLineEdit* edit = iconLineEdit(objectName, icon);
    edit->setText(text);
    return edit;
}

} // namespace

// The field initialisers read m_base, so it must stay declared ahead of the widgets: members are
// initialised in declaration order. A budget above 0 is shown rounded to a whole number, 1500.6 as
// 1501, and any other leaves the field empty.
ProspectFormScreen::ProspectFormScreen(std::optional<Prospect> prospect, QWidget* parent)
    : QWidget(parent), m_base(prospect.value_or(Prospect::nouveau())),
      m_page(new PageScaffold(this, prospect ? u"Modifier"_s : u"Nouveau prospect"_s)),
      m_form(new Form(this)), m_nom(prospectField(u"nom"_s, crm_icons::person, m_base.nom)),
      m_telephone(prospectField(u"telephone"_s, crm_icons::phone, m_base.telephone)),
      m_email(prospectField(u"email"_s, crm_icons::email, m_base.email)),
      m_nomEvenement(prospectField(u"nomEvenement"_s, crm_icons::event, m_base.nomEvenement)),
      m_type(new DropDown(u"typeEvenement"_s, u"Type d'événement"_s)),
      m_espace(new EspaceDropDown(u"Espace visé (optionnel)"_s, u"À définir"_s,
                                  {m_base.espaceId, m_base.espaceNom})),
      m_date(new DateTile(u"dateSouhaitee"_s, {.format = u"dd/MM/yyyy"_s,
                                               .none = u"Date souhaitée (optionnel)"_s,
                                               .chosenStyle = TextStyle::BodyLarge,
                                               .clearable = true})),
      m_budget(prospectField(u"budget"_s, crm_icons::payments,
                             m_base.budgetEstime > 0 ? QString::number(std::llround(m_base.budgetEstime))
                                                     : QString())),
      m_source(new DropDown(u"source"_s, u"Source du prospect"_s)), m_notes(new QPlainTextEdit(m_base.notes)),
      m_saveButton(
          new BusyButton(u"Enregistrer"_s, u"enregistrer"_s, materialQIcon(crm_icons::check, Qt::white, 20))),
      m_submit(new Submitter(this)) {
    QVBoxLayout* column = m_page->column();
    // The hint steers the on-screen keyboard and checks nothing by itself; the number gets no
    // check when its field is added below either.
    m_telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // An address kept before the rule is kept as it is while untouched.
    showStoredText(m_email, m_base.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    acceptAmount(m_budget);
    m_budget->setPlaceholderText(u"Non estimé si vide"_s); // empty is a budget of 0: none known

    column->addWidget(sectionHeading(u"Contact"_s));
    column->addWidget(m_form->field(u"Nom du contact"_s, m_nom, checks::required(m_nom, u"Requis"_s)));
    column->addWidget(m_form->field(u"Téléphone (WhatsApp)"_s, m_telephone));
    column->addWidget(m_form->field(u"Email (optionnel)"_s, m_email, checks::email(m_email)));

    column->addWidget(sectionHeading(u"Demande"_s));
    column->addWidget(m_form->field(u"Événement souhaité"_s, m_nomEvenement));
    event_type_choice::fill(m_type, m_base.typeEvenement);
    column->addWidget(m_form->field(u"Type d'événement"_s, m_type));
    column->addWidget(m_form->field(u"Espace visé (optionnel)"_s, m_espace));
    m_date->setValue(m_base.dateSouhaitee);
    // The returned task is dropped here. A QCoro coroutine starts at once and runs on without its
    // task, so _pickDate has to watch for the form's destruction itself.
    connect(m_date, &QPushButton::clicked, this, [this] { _pickDate(); });
    column->addWidget(m_date);
    column->addWidget(m_form->field(u"Budget estimé (FCFA)"_s, m_budget));

    column->addWidget(sectionHeading(u"Suivi"_s));
    // Each item carries the source's name as data next to its label; draft() reads that name back,
    // so a label can be reworded without touching what is stored.
    for (const auto& [source, label] : sourceLabels())
        m_source->addItem(label, prospect_model::sourceName(source));
    // Needs the items added above: findData gives -1 when nothing matches, which would leave no
    // source selected.
    m_source->setCurrentIndex(m_source->findData(prospect_model::sourceName(m_base.source)));
    column->addWidget(m_form->field(u"Source du prospect"_s, m_source));
    m_notes->setObjectName(u"notes"_s);
    setVisibleLines(m_notes, 3, 3);
    column->addWidget(m_form->field(u"Notes"_s, m_notes));
    column->addStretch();

    QFont bold = m_saveButton->font();
    bold.setBold(true);
    m_saveButton->setFont(bold);
    addSaveBar(this, m_saveButton);

    m_submit->addButton(m_saveButton);
    m_submit->setForm(m_form);
    // The form stays open with what was typed when the list cannot be written.
    m_submit->setFailureWord(u"Erreur"_s);
    m_submit->setOnFailure(
        [](const QString& text, std::exception_ptr) { showSnackBar(text, SnackKind::Error); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _save(); });
}

// Changes only the tile. The chosen day reaches the prospect when draft() reads the tile at
// saving.
QCoro::Task<> ProspectFormScreen::_pickDate() {
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    // The form can be destroyed while the dialog is open. The pointer then reads null, and m_date
    // must not be touched after the wait.
    QPointer<ProspectFormScreen> self(this);
    const QDate today = app_clock::now().date();
    // The range runs from 1 January of last year to 1 January three years ahead: on 10 June 2025,
    // from 2024-01-01 to 2028-01-01.
    const QDate first(today.year() - 1, 1, 1);
    const QDate last(today.year() + 3, 1, 1);
    // A set date outside the range opens the picker on the nearest end of it.
    const QDate initial = std::clamp(m_date->value() ? m_date->value()->date() : today, first, last);
    const QVariant day = co_await nav->showDialog(new DatePickerPanel(initial, first, last));
    // An invalid answer means no day was chosen, and the tile keeps the date it had.
    if (!self || !day.isValid())
        co_return;
    m_date->setValue(QDateTime(day.toDate(), QTime(0, 0), Qt::LocalTime));
}

// Collects the inputs into a set of changes and applies it to m_base, without running the form's
// checks or storing anything. m_base itself never changes, so a second try after a failed write
// starts from the same prospect.
Prospect ProspectFormScreen::draft() const {
    Prospect::Changes c;
    c.nom = m_nom->text().trimmed();
    c.telephone = m_telephone->text().trimmed();
    c.email = m_email->text().trimmed();
    c.nomEvenement = m_nomEvenement->text().trimmed();
    c.notes = m_notes->toPlainText().trimmed();
    c.typeEvenement = m_type->currentData().toString();
    c.source = prospect_model::sourceFrom(m_source->currentData().toString());
    c.dateSouhaitee = m_date->value();
    // Set exactly when the tile is empty, to tell a removed date from a change that leaves the
    // date alone.
    c.clearDateSouhaitee = !m_date->value();
    // A field that yields no amount counts as 0, the same value that the constructor shows as an
    // empty field.
    c.budgetEstime = double(amountIn(m_budget).value.value_or(0));
    // Both space fields go first, so a chosen space without a name keeps none.
    c.clearEspace = true;
    Prospect prospect = m_base.copyWith(c);
    // Fills the space in again after the clearing. If the base held space A named "Salle" and the
    // choice is B without a name, the result is B with no name rather than B named "Salle". With
    // no choice, both fields stay empty.
    if (const EspaceChoice& espace = m_espace->choice(); espace.id) {
        prospect.espaceId = espace.id;
        prospect.espaceNom = espace.nom;
    }
    return prospect;
}

namespace {

// A free coroutine taking its arguments by value, so the guard and the prospect live in its own
// frame across the wait and do not depend on the form or on the lambda that called it.
QCoro::Task<> storeProspect(Submitter::Guard guard, Prospect prospect) {
    // Held through a shared pointer so that the notifier outlives the wait below.
    const std::shared_ptr<ProspectsNotifier> notifier = providers().read(prospectsProvider.notifier());
    co_await notifier->enregistrer(prospect);
    // Comes after the wait and before the page is closed, as the form may have gone meanwhile. A
    // write that throws skips both lines, and the page stays open.
    guard.check();
    guard.closePage(prospect.id);
}

} // namespace

QCoro::Task<bool> ProspectFormScreen::_save() {
    // The draft is taken while the lambda is being built, before run() starts, so later typing
    // does not alter what is written.
    return m_submit->run(
        [guard = m_submit->guard(), prospect = draft()] { return storeProspect(guard, prospect); });
}
