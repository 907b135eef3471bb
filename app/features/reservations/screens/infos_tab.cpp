/*
 * Shows one reservation as sections of labelled rows, with buttons to change its status and tiles
 * for its documents and the staff invitation. setRecord() stores two views of the reservation: the
 * fiche, which the rows read, and the JSON record, which the documents, the signature and the
 * invitation use; rebuild() then redraws the page. The status change and the contract wait on the
 * server, so each has a busy flag against a second press and checks that the tab is still open
 * before touching it again. A successful status change ends by calling the refresh function given
 * at construction.
 */
#include "features/reservations/screens/infos_tab.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "core/format/money_formatter.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_fiche.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "features/reservations/screens/signature_screen.h"
#include "features/reservations/screens/tab_column.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kWhatsAppGreen(0x25, 0xD3, 0x66);

// The locale is fixed to French whatever the system uses, giving for instance a month written
// "mars".
QString dateTime(const QDateTime& when) {
    return QLocale(QLocale::French, QLocale::France).toString(when, u"dd MMM yyyy · HH:mm"_s);
}

} // namespace

// The tiles are created once, without a parent; the closing rebuild() places them in the page and
// draws it from a default fiche until setRecord() is called.
_InfosTab::_InfosTab(std::function<void()> refresh, QWidget* parent)
    : QWidget(parent), m_refresh(std::move(refresh)), m_page(new TabColumn(this)),
      m_contrat(new ActionTile(icons::description, u"Contrat de location"_s, u"Générer le contrat PDF A4"_s,
                               {&AppColorsData::gold, {}}, icons::pictureAsPdf)),
      m_facture(new ActionTile(icons::receipt, u"Facture"_s, u"Générer la facture PDF A4"_s,
                               {&AppColorsData::info, {}}, icons::pictureAsPdf)),
      m_signature(new SignatureScreenLauncher),
      m_personnel(new ActionTile(icons::group, u"Inviter du personnel"_s,
                                 u"Envoyer les identifiants provisoires via WhatsApp"_s,
                                 {nullptr, kWhatsAppGreen}, icons::chat)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    m_contrat->setObjectName(u"contrat"_s);
    m_facture->setObjectName(u"facture"_s);
    m_signature->setObjectName(u"signature"_s);
    m_personnel->setObjectName(u"inviterPersonnel"_s);
    connect(m_contrat, &ActionTile::activated, this, [this] { _openContrat(); });
    connect(m_facture, &ActionTile::activated, this, &_InfosTab::_openFacture);
    connect(m_personnel, &ActionTile::activated, this, &_InfosTab::_inviterPersonnelWhatsApp);
    rebuild();
}

// Both arguments must describe the same reservation: the rows show the fiche while the PDFs print
// the record, so a mismatched pair would display one and export the other.
void _InfosTab::setRecord(const QJsonObject& record, const ReservationFiche& fiche) {
    // The documents state the deposit a quote asked for beside what was paid.
    m_record = reservation_record::withAcompteDemande(record);
    m_fiche = fiche;
    m_signature->setRecord(m_record);
    rebuild();
}

// The label and value pairs in the order drawn by the last rebuild(), with the section in the key,
// as in "Finances.Total".
QList<std::pair<QString, QString>> _InfosTab::rows() const {
    return m_rows;
}

void _InfosTab::addSection(QVBoxLayout* column, const QString& title, int gapBefore) {
    column->addSpacing(gapBefore);
    QLabel* label = textLabel(title.toUpper(), TextStyle::SectionTitle);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    column->addWidget(label);
    column->addSpacing(8);
}

// The section is part of the object name and of the key in m_rows because labels repeat: "Nom"
// exists as "Événement.Nom", "Client.Nom" and "Espace.Nom". The fixed label width lines up the
// values from row to row.
void _InfosTab::addRow(QVBoxLayout* column, const QString& section, const QString& label,
                       const QString& value, bool highlight) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel* name = textLabel(label, TextStyle::BodyMuted);
    name->setFixedWidth(110);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel* shown = textLabel(value, TextStyle::BodyMedium);
    shown->setObjectName(section + u'.' + label);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (highlight)
        followPalette(shown, [](const AppColorsData& colors) {
            return u"QLabel { color: %1; font-weight: bold; }"_s.arg(cssColor(colors.gold));
        });
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(shown, 1);
    column->addLayout(row);
    column->addSpacing(6);
    m_rows.append({section + u'.' + label, value});
}

void _InfosTab::rebuild() {
    using reservation_record::kNone;
    QVBoxLayout* page = m_page->column();
    // The rows and the status buttons are drawn anew from each record; the
    // tiles stay, with their busy state.
    for (ActionTile* tile : {m_contrat, m_facture, m_personnel})
        tile->setParent(nullptr);
    m_signature->setParent(nullptr);
    // Deleting a widget deletes its children, and the tiles were placed inside this one by the
    // previous rebuild; that is why they are detached first.
    delete m_details;
    m_details = new QWidget;
    m_rows.clear();
    // The buttons have just been deleted with m_details, so their pointers must not stay in the
    // list that _changeStatut() goes through.
    m_statusButtons.clear();
    auto* column = new QVBoxLayout(m_details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const ReservationFiche& r = m_fiche;
    const MoneyFormatter money = moneyFormatter(u"FCFA"_s);

    addSection(column, u"Événement"_s, 0);
    addRow(column, u"Événement"_s, u"Type"_s,
           r.typeEvenement ? reservation_record::typeLabel(*r.typeEvenement) : kNone);
    addRow(column, u"Événement"_s, u"Nom"_s, r.nomEvenement.value_or(kNone));
    addRow(column, u"Événement"_s, u"Invités"_s, QString::number(r.nbInvites) + u" personnes"_s);
    // Optional facts such as dates, notes and email lose their row when absent, while names, type
    // and telephone keep theirs and show kNone.
    if (r.dateDebut)
        addRow(column, u"Événement"_s, u"Début"_s, dateTime(*r.dateDebut));
    if (r.dateFin)
        addRow(column, u"Événement"_s, u"Fin"_s, dateTime(*r.dateFin));
    if (r.notes)
        addRow(column, u"Événement"_s, u"Notes"_s, *r.notes);

    addSection(column, u"Client"_s, 20);
    addRow(column, u"Client"_s, u"Nom"_s, r.clientNom.value_or(kNone));
    addRow(column, u"Client"_s, u"Téléphone"_s, r.clientTelephone.value_or(kNone));
    if (r.clientEmail)
        addRow(column, u"Client"_s, u"Email"_s, *r.clientEmail);

    addSection(column, u"Espace"_s, 20);
    addRow(column, u"Espace"_s, u"Nom"_s, r.espaceNom.value_or(kNone));
    addRow(column, u"Espace"_s, u"Commune"_s, r.espaceCommune.value_or(kNone));

    addSection(column, u"Finances"_s, 20);
    addRow(column, u"Finances"_s, u"Total"_s, money.format(r.montantTotal), true);
    addRow(column, u"Finances"_s, u"Acompte versé"_s, money.format(r.acompteVerse));
    // An over-payment leaves nothing to pay and is owed back, as the contract
    // and the invoice say: the figures add up.
    const reservation_record::Balance left = reservation_record::balance(r.montantTotal, r.acompteVerse);
    addRow(column, u"Finances"_s, u"Reste à payer"_s, money.format(left.due));
    // Present only when money is owed back: with a total of 100 000 and 120 000 paid, the rest to
    // pay is 0 and this row shows 20 000.
    if (left.over > 0)
        addRow(column, u"Finances"_s, reservation_record::kTropPercu, money.format(left.over));
    if (r.cautionVersee > 0)
        addRow(column, u"Finances"_s, u"Caution versée"_s, money.format(r.cautionVersee));

    addSection(column, u"Statut"_s, 24);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons, 8);
    for (const QString& code : reservation_detail::statuts()) {
        // The current status gets no button, so a press is a request for a different one.
        if (code == r.statut)
            continue;
        auto* button = new QPushButton(reservation_record::statutStyle(code).label, buttons);
        button->setObjectName(u"statut_"_s + code);
        button->setProperty("variant", u"outlined"_s);
        // A new record can arrive while a status change is still waiting; buttons built at that
        // time must start disabled like the ones they replace.
        button->setEnabled(!m_statusBusy);
        connect(button, &QPushButton::clicked, this, [this, code] { _changeStatut(code); });
        flow->addWidget(button);
        m_statusButtons << button;
    }
    column->addWidget(buttons);

    addSection(column, u"Documents"_s, 24);
    column->addWidget(m_contrat);
    column->addSpacing(10);
    column->addWidget(m_facture);
    column->addSpacing(10);
    column->addWidget(m_signature);

    addSection(column, u"Personnel"_s, 24);
    column->addWidget(m_personnel);
    column->addSpacing(32);
    column->addStretch();

    page->addWidget(m_details);
}

// The code is taken by value because the button whose lambda holds it may be deleted by a rebuild
// during the wait.
QCoro::Task<> _InfosTab::_changeStatut(QString code) {
    if (m_statusBusy)
        co_return;
    m_statusBusy = true;
    for (QPushButton* button : std::as_const(m_statusButtons))
        button->setEnabled(false);
    QPointer<QWidget> self(this);
    // The id and the refresh function are copied before the wait, so the request and the final
    // call do not depend on members that may change or vanish.
    const QString id = m_fiche.id;
    const std::function<void()> refresh = m_refresh;
    // The exception is kept rather than reported in the handler, so that success and failure both
    // pass the check that the tab is still open.
    std::exception_ptr failure;
    try {
        co_await ReservationDetailApi(apiClient()).changerStatut(id, code);
    } catch (...) {
        failure = std::current_exception();
    }
    // Left the tab meanwhile: nothing more to show.
    if (!Submitter::isOpen(self))
        co_return;
    if (failure)
        showSnackBar(erreurMessage(failure), SnackKind::Error);
    m_statusBusy = false;
    // Goes through the list as it is now: after a rebuild during the wait it holds the new
    // buttons, not those disabled above.
    for (QPushButton* button : std::as_const(m_statusButtons))
        button->setEnabled(true);
    // Called last, with m_statusBusy already cleared, so that a rebuild it leads to creates
    // enabled buttons.
    if (!failure && refresh)
        refresh();
}

QCoro::Task<> _InfosTab::_openContrat() {
    if (m_contractBusy)
        co_return;
    m_contractBusy = true;
    m_contrat->setBusy(true);
    QPointer<QWidget> self(this);
    // Copied before the wait, so the contract is made from the record as it was at the press even
    // if setRecord() runs meanwhile.
    const QJsonObject resa = m_record;
    const QString owner = co_await ReservationDetailApi(apiClient()).nomProprietaire();
    if (!Submitter::isOpen(self))
        co_return;
    // The busy state covers only the fetching of the owner's name; it ends before the export sheet
    // appears.
    m_contractBusy = false;
    m_contrat->setBusy(false);
    // The sheet receives a function that builds the PDF, not the PDF itself. It holds its own
    // copies of the record and the owner's name.
    ReservationPdfGenerator::showExportSheet(
        this,
        [resa, owner]() -> QCoro::Task<Document> { co_return ReservationPdfGenerator::contrat(resa, owner); },
        u"Contrat de location"_s, reservation_pdf_generator::fileName(u"contrat"_s, resa), resa);
}

// Needs nothing from the server before the sheet opens, hence no wait and no busy flag, unlike the
// contract.
void _InfosTab::_openFacture() {
    const QJsonObject resa = m_record;
    ReservationPdfGenerator::showExportSheet(
        this, [resa]() -> QCoro::Task<Document> { co_return ReservationPdfGenerator::facture(resa); },
        u"Facture"_s, reservation_pdf_generator::fileName(u"facture"_s, resa), resa);
}

void _InfosTab::_inviterPersonnelWhatsApp() {
    // A new PIN at each tap; the login and the PIN live only in the message.
    const QString message = reservation_detail::staffInvitation(
        m_record, reservation_detail::staffLogin(m_record), reservation_detail::staffPin());
    // Only a failure to open the link is reported; whether the message is then sent is not known
    // here.
    if (!platform::urlLauncher().openBuiltUrl(whatsAppUrl(message)))
        showSnackBar(u"WhatsApp non disponible sur cet appareil"_s, SnackKind::Error);
}
