/*
 * Builds the form that creates a reservation, checks it and sends it. Both create buttons lead to
 * _submit, which takes a snapshot of the fields and hands it to the Submitter; createReservation
 * then asks about an excessive deposit, sends or queues the draft and closes the page with true.
 * The spaces load on the side, and sending is refused until that load has ended. The page can be
 * closed during these waits, so the coroutines test that it is still there before touching it.
 */
#include "features/reservations/screens/reservation_form_screen.h"

#include "core/api/api_client.h"
#include "core/offline/offline_queue.h"
#include "features/espaces/espaces_provider.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_api.h"
#include "features/reservations/screens/date_time_picker.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/async_state_view.h"
#include "ui/kit/excess_confirmation.h"
#include "ui/kit/form.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/page_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/snack_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using checks::chosen;
using checks::required;

namespace {

constexpr qint64 kInvitesMaximum = 100'000;

const QString kQueued = QStringLiteral("Réservation enregistrée hors-ligne — "
                                       "synchronisation au retour du réseau.");

// Sends the creation, or queues it when the backend cannot be reached; then,
// when the form is still open, closes it (and a picker left open over it).
QCoro::Task<> createReservation(Submitter::Guard guard, ReservationDraft draft, qint64 total,
                                qint64 acompte) {
    // A deposit above the total is kept only once the user says so.
    if (acompte > total) {
        // Made outside the co_await: GCC 12 destroys a temporary argument of an awaited call twice.
        QCoro::Task<bool> asking = confirmExcess(
            u"Acompte supérieur au total"_s,
            excessText(u"L'acompte"_s, double(acompte - total), u"le montant total"_s, double(total)) +
                u" Créer la réservation quand même ?"_s,
            u"Créer quand même"_s);
        // Only a strict excess asks: with a total of 500000 and a deposit of 600000 the text is
        // given an excess of 100000, while equal amounts go straight on.
        const bool go = co_await std::move(asking);
        // Nothing has been sent at this point, so a refusal, or a page closed during the question,
        // creates nothing.
        if (!go || !guard.pageOpen())
            co_return;
    }
    ReservationsApi api(apiClient());
    const offline_queue::SendResult result = co_await api.creer(std::move(draft));
    // The creation is already sent or queued here, and closing the page does not undo it. An
    // exception from creer would leave before this line, skipping closePage.
    if (!guard.pageOpen())
        co_return;
    if (result.queued)
        showSnackBar(kQueued);
    // ReservationsScreen::_openForm reads this true and reloads its list.
    guard.closePage(true);
}

} // namespace

ReservationFormScreen::ReservationFormScreen(QWidget* parent)
    : QWidget(parent), m_page(new PageScaffold(this, u"Nouvelle réservation"_s, {.states = true})),
      m_form(new Form(this)), m_submit(new Submitter(this)),
      m_espace(new DropDown(u"espace"_s, u"Espace événementiel"_s)),
      m_type(new DropDown(u"typeEvenement"_s, u"Type d'événement"_s)),
      m_clientNom(iconLineEdit(u"clientNom"_s, icons::person)),
      m_telephone(iconLineEdit(u"clientTelephone"_s, icons::phone)),
      m_email(iconLineEdit(u"clientEmail"_s, icons::email)),
      m_nomEvenement(iconLineEdit(u"nomEvenement"_s, icons::celebration)),
      m_nbInvites(iconLineEdit(u"nbInvites"_s, icons::people)),
      m_montant(iconLineEdit(u"montantTotal"_s, icons::payments)),
      m_acompte(iconLineEdit(u"acompteVerse"_s, icons::payments)), m_notes(new QPlainTextEdit),
      m_debut(new DateTimeTile(u"debut"_s, reservation_draft::pickerRange)),
      m_fin(new DateTimeTile(u"fin"_s, reservation_draft::pickerRange)) {
    AppBar* bar = m_page->appBar();
    bar->setLeading(icons::close, [this] { m_submit->closePage(); });
    bar->leadingButton()->setAccessibleName(u"Fermer"_s);
    BusyButton* createAction = m_page->addBusyAction(u"Créer"_s, u"creer"_s);
    QVBoxLayout* column = m_page->column();
    const QString champRequis = u"Champ requis"_s;
    const QString requis = u"Requis"_s;
    acceptPhone(m_telephone);
    acceptWhole(m_nbInvites, {.minimum = 1, .maximum = kInvitesMaximum});
    acceptAmount(m_montant);
    acceptAmount(m_acompte);
    for (const auto& type : reservation_record::typesEvenement())
        m_type->addItem(materialQIcon(type.icon, AppColors::textMuted(), 18), type.label, type.key);
    // No type is preselected, so the chosen check below can stop a form where the user never
    // picked one.
    m_type->setCurrentIndex(-1);
    m_notes->setObjectName(u"notes"_s);
    m_notes->setPlaceholderText(u"Notes internes (optionnel)"_s);
    setVisibleLines(m_notes, 3, 5);

    m_page->addSection(u"Espace"_s);
    column->addWidget(
        m_form->field(u"Espace événementiel"_s, m_espace, chosen(m_espace, u"Sélectionnez un espace"_s)));
    m_page->addSection(u"Client"_s);
    column->addWidget(m_form->field(u"Nom du client"_s, m_clientNom, required(m_clientNom, champRequis)));
    column->addWidget(m_form->field(u"Téléphone"_s, m_telephone, required(m_telephone, champRequis)));
    column->addWidget(m_form->field(u"Email (optionnel)"_s, m_email, checks::email(m_email)));
    m_page->addSection(u"Événement"_s);
    column->addWidget(
        m_form->field(u"Type d'événement"_s, m_type, chosen(m_type, u"Sélectionnez un type"_s)));
    column->addWidget(
        m_form->field(u"Nom de l'événement"_s, m_nomEvenement, required(m_nomEvenement, champRequis)));
    m_page->addSection(u"Dates & horaires"_s);
    // The dates carry no check of their own: they are judged together by datesProblem, through the
    // check given to the Submitter.
    m_page->addRow(m_form->field(u"Début"_s, m_debut), m_form->field(u"Fin"_s, m_fin));
    // Picking a start recomputes the end from that start and the present end. Nothing here ties
    // the start to the end, so the adjustment runs one way.
    connect(m_debut, &DateTimeTile::picked, this, [this](const QDateTime& start) {
        m_fin->setValue(reservation_draft::endForStart(start, m_fin->value()));
    });
    m_page->addSection(u"Participants & finances"_s);
    column->addWidget(m_form->field(u"Nombre d'invités"_s, m_nbInvites, required(m_nbInvites, requis)));
    m_page->addRow(m_form->field(u"Montant total (FCFA)"_s, m_montant, required(m_montant, requis)),
                   m_form->field(u"Acompte (FCFA, optionnel)"_s, m_acompte));
    m_page->addSection(u"Notes"_s);
    column->addWidget(m_form->field(u"Notes internes (optionnel)"_s, m_notes));

    auto* error = new InlineError(u"erreur"_s, InlineError::Look::Plain);
    column->addWidget(error);
    auto* createButton = new BusyButton(u"Créer la réservation"_s, u"creerReservation"_s,
                                        materialQIcon(icons::check, Qt::white, 18));
    column->addSpacing(8);
    column->addWidget(createButton);
    column->addStretch();

    m_submit->setForm(m_form);
    m_submit->setErrorView(error);
    // A new draft is built at each check, so the dates tested are those on screen; an empty text
    // means no problem.
    m_submit->setCheck([this] { return draft().datesProblem().value_or(QString()); });
    for (BusyButton* button : {createAction, createButton}) {
        m_submit->addButton(button);
        connect(button, &QPushButton::clicked, this, [this] { _submit(); });
    }
    // Must come last: the coroutine starts running inside this call and, if the spaces are at
    // hand, could fill m_espace and show the content before the constructor returns.
    _loadEspaces();
}

bool ReservationFormScreen::isBusy() const {
    return m_submit->isBusy();
}

QString ReservationFormScreen::errorText() const {
    return m_submit->errorText();
}

std::optional<QDateTime> ReservationFormScreen::debut() const {
    return m_debut->value();
}

std::optional<QDateTime> ReservationFormScreen::fin() const {
    return m_fin->value();
}

QCoro::Task<> ReservationFormScreen::_loadEspaces() {
    QPointer<ReservationFormScreen> self(this);
    QList<EspaceRecord> espaces;
    try {
        // Read afresh unless a screen holds them; offline, the last good copy,
        // so that a reservation can still be queued.
        espaces = co_await providers().readFuture(espacesProvider);
    } catch (...) {
        // No space to choose: the form cannot be sent, which says enough.
    }
    if (!self)
        co_return;
    for (const EspaceRecord& espace : std::as_const(espaces))
        m_espace->addItem(espace.nom, espace.id);
    m_espace->setCurrentIndex(-1);
    // Reached after a failed load too, with an empty list: the page still opens, and the form then
    // stops on the missing choice of a space instead of loading without end.
    m_loadingEspaces = false;
    m_page->states()->showContent();
}

// The values are matched to ReservationDraft by position, and many neighbours are texts, so two
// swapped lines could still compile. The two drop-downs give their item data, the space's id and
// the type's key, not the labels shown.
ReservationDraft ReservationFormScreen::draft() const {
    // A refused amount stays as typed: the form stops on it before sending.
    return {m_espace->currentData().toString(),
            m_clientNom->text(),
            phoneToSend(m_telephone),
            m_email->text(),
            m_type->currentData().toString(),
            m_nomEvenement->text(),
            m_debut->value(),
            m_fin->value(),
            amountDigits(m_nbInvites),
            amountDigits(m_montant),
            amountDigits(m_acompte).trimmed(), // blanks: no deposit
            m_notes->toPlainText()};
}

QCoro::Task<bool> ReservationFormScreen::_submit() {
    if (m_loadingEspaces)
        return Submitter::refused();
    // Everything is captured when _submit runs, so later edits do not change what is sent. The
    // amounts are read again as numbers for the comparison only; a blank deposit counts as 0, so
    // with a total of 500000 no question is asked.
    return m_submit->run([guard = m_submit->guard(), d = draft(),
                          total = amountIn(m_montant).value.value_or(0),
                          acompte = amountIn(m_acompte).value.value_or(0)] {
        // createReservation takes its arguments by value, so its coroutine owns copies and does
        // not depend on this lambda living through the waits.
        return createReservation(guard, d, total, acompte);
    });
}
