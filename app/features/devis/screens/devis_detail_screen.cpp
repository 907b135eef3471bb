#include "features/devis/screens/devis_detail_screen.h"

#include "core/api/action_key.h"
#include "core/api/api_client.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "core/json/json_fields.h"
#include "core/notifications/notification_model.h"
#include "features/devis/devis_display.h"
#include "features/devis/devis_icons.h"
#include "features/devis/devis_pdf_generator.h"
#include "features/devis/screens/devis_form_screen.h"
#include "features/devis/screens/devis_save.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/reservations_provider.h"
#include "features/reservations/screens/signature_screen.h"
#include "features/reservations/screens/status_pill.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QLocale kFrench(QLocale::French, QLocale::France);

QCoro::Task<QString> ownerName() {
    // "Propriétaire" when "/auth/me" fails or names nobody.
    co_return co_await ReservationDetailApi(apiClient()).nomProprietaire();
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", u"true"_s);
    return frame;
}

QLabel* valueLabel(const QString& text, QWidget* parent) {
    QLabel* label = textLabel(text, TextStyle::BodyMedium, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void accentColour(QLabel* label) {
    followPalette(label,
                  [](const AppColorsData& c) { return u"QLabel { color: %1; }"_s.arg(cssColor(c.gold)); });
}

ActionTile* tile(char32_t icon, const QString& title, QColor AppColorsData::*accent, const QString& name) {
    auto* t = new ActionTile(icon, title, QString(), {accent, {}}, devis_icons::arrowForward);
    t->setObjectName(name);
    if (auto* subtitle = t->findChild<QLabel*>(u"tileSubtitle"_s))
        subtitle->hide();
    return t;
}

// The key of each quote's conversion not yet seen through, kept on the
// device: sent again after a lost answer, after the quote could not be marked,
// or after a restart, even with the quote edited meanwhile, the conversion is
// carried out once (the backend answers with the reservation it made first).
// Dropped once the quote is marked converted, so that a later conversion makes
// a new reservation, and once a read of the reservations answered after the
// loss shows the user where the conversion stands: the next one then looks
// for it first (conversionPresent) rather than sending it again.
ActionKey conversionKey(const QString& quoteId) {
    return ActionKey::kept(u"conversion/"_s + quoteId, 0, {u"/event/reservations"_s});
}

// The reservations of the quote `reference` the backend held before a
// conversion's first sending, by id, kept on the device with the conversion
// ("conversion_avant/<quote>"): never the one it makes, whatever is retried
// or restarted until its outcome is known.
QString knownName(const QString& quoteId) {
    return u"conversion_avant/"_s + quoteId;
}

// The body of a conversion's first sending, kept on the device with it
// ("conversion_envoyee/<quote>"): its retries send it again as it was, since a
// backend refuses a key with another body, whatever was edited since.
QString sentName(const QString& quoteId) {
    return u"conversion_envoyee/"_s + quoteId;
}

// The conversion's outcome is known: what was kept with it goes.
void forgetSent(const QString& quoteId) {
    platform::preferences().remove(knownName(quoteId));
    platform::preferences().remove(sentName(quoteId));
}

// Whether the reservation record `resa` names the quote `reference` as its
// conversion writes it, whatever was added to its notes since.
bool namesQuote(const QJsonObject& resa, const QString& reference) {
    const QString head = reservation_record::fromQuoteNotes(reference, 0);
    const QString notes = resa.value(u"notes"_s).toString();
    return notes == head || notes.startsWith(head + u" · "_s);
}

QCoro::Task<> rememberKnown(QString quoteId, QString reference) {
    const QJsonValue listed = co_await apiClient().get(u"/event/reservations"_s);
    QJsonArray ids;
    for (const QJsonValue& r : listed.toArray())
        if (namesQuote(r.toObject(), reference))
            ids.append(r.toObject().value(u"id"_s).toVariant().toString());
    platform::preferences().setString(knownName(quoteId),
                                      QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
}

// A text of a reservation record: the flat key `flat`, else `inner` of the
// object `object` (the backend may send either).
QString flatOrNested(const QJsonObject& resa, const QString& flat, const QString& object,
                     const QString& inner) {
    const QJsonValue value = resa.value(flat);
    return (value.isUndefined() || value.isNull() ? resa.value(object).toObject().value(inner) : value)
        .toVariant()
        .toString();
}

// Whether the reservation record `resa` is the one `sent` asked for: its
// notes, space, start and end, guests, amount and client. Another device's
// reservation naming the same quote differs in one of them at least.
bool madeAsSent(const QJsonObject& resa, const QJsonObject& sent) {
    const auto moment = [](const QJsonObject& r, const QString& key) {
        return json::LocalDateTime{}.read(r.value(key));
    };
    const auto number = [](const QJsonObject& r, const QString& key) {
        return r.value(key).toVariant().toDouble();
    };
    return resa.value(u"notes"_s) == sent.value(u"notes"_s) &&
           flatOrNested(resa, u"espaceId"_s, u"espace"_s, u"id"_s) == sent.value(u"espaceId"_s).toString() &&
           flatOrNested(resa, u"clientNom"_s, u"client"_s, u"nom"_s) ==
               sent.value(u"clientNom"_s).toString() &&
           moment(resa, u"dateDebut"_s) == moment(sent, u"dateDebut"_s) &&
           moment(resa, u"dateFin"_s) == moment(sent, u"dateFin"_s) &&
           number(resa, u"nbInvites"_s) == number(sent, u"nbInvites"_s) &&
           number(resa, u"montantTotal"_s) == number(sent, u"montantTotal"_s);
}

// Whether the backend holds the reservation this conversion writes: a lost
// answer is read back before anything is said. A reservation of the quote it
// held before the first sending is an earlier conversion's, never this one;
// one made since that is not what was sent may be another device's, or this
// one edited since: which, nothing tells, so it is UncertainWrite, lest a
// second be made. Not told either (not readable, or what was there before is
// unknown): UncertainWrite.
QCoro::Task<bool> conversionPresent(QString quoteId, QString reference, QJsonObject body) {
    const std::optional<QString> stored = platform::preferences().getString(knownName(quoteId));
    if (!stored)
        throw UncertainWrite();
    QSet<QString> known;
    for (const QJsonValue& id : QJsonDocument::fromJson(stored->toUtf8()).array())
        known.insert(id.toString());
    QJsonValue listed;
    try {
        listed = co_await apiClient().get(u"/event/reservations"_s);
    } catch (...) {
        throw UncertainWrite();
    }
    bool madeSince = false;
    for (const QJsonValue& r : listed.toArray()) {
        const QJsonObject resa = r.toObject();
        // A cancelled one is an earlier conversion of the quote, never this one.
        if (known.contains(resa.value(u"id"_s).toVariant().toString()) ||
            resa.value(u"statut"_s).toString() == reservation_record::kStatutAnnule ||
            !namesQuote(resa, reference))
            continue;
        if (madeAsSent(resa, body))
            co_return true;
        madeSince = true;
    }
    if (madeSince)
        throw UncertainWrite();
    co_return false;
}

// Whether the reservation a conversion's answer names still stands. A
// conversion sent again under an earlier attempt's key is answered with that
// attempt's reservation, which may have been deleted or cancelled since.
// Not readable: UncertainWrite.
QCoro::Task<bool> conversionStands(QJsonValue answer) {
    const QString id = answer.toObject().value(u"id"_s).toVariant().toString();
    if (id.isEmpty())
        co_return true;
    QJsonValue resa;
    try {
        resa = co_await apiClient().get(u"/event/reservations/"_s + pathSegment(id));
    } catch (const ApiException& e) {
        if (e.statusCode() == 404)
            co_return false;
        throw UncertainWrite();
    } catch (...) {
        throw UncertainWrite();
    }
    co_return resa.toObject().value(u"statut"_s).toString() != reservation_record::kStatutAnnule;
}

const QString kConversionGone = u"La réservation de la conversion précédente a été supprimée ou annulée : "
                                u"convertissez de nouveau."_s;

} // namespace

DevisDetailScreen::DevisDetailScreen(QString id, QWidget* parent)
    : QWidget(parent), m_id(std::move(id)), m_bar(new AppBar(QString(), this)),
      m_edit(iconToolButton(devis_icons::edit, u"Modifier"_s, u"modifier"_s, m_bar)),
      m_delete(iconToolButton(devis_icons::delete_, u"Supprimer"_s, u"supprimer"_s, m_bar)),
      m_pages(new QStackedWidget(this)), m_missing(new QWidget) {
    setWindowTitle(u"Devis"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setStyleProperty(m_delete, "danger", true);
    m_bar->addAction(m_edit);
    m_bar->addAction(m_delete);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_devis)
            if (Navigator* nav = Navigator::instance())
                nav->push(new DevisFormScreen(*m_devis));
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { _confirmDelete(); });
    layout->addWidget(m_bar);

    auto* missingLayout = new QVBoxLayout(m_missing);
    QLabel* missing = textLabel(u"Devis introuvable"_s, TextStyle::BodyMuted, m_missing);
    missing->setObjectName(u"introuvable"_s);
    missing->setAlignment(Qt::AlignCenter);
    missingLayout->addWidget(missing, 1);
    m_pages->addWidget(m_missing);
    layout->addWidget(m_pages, 1);

    m_list.bind(this, devisProvider, [this](const AsyncValue<QList<Devis>>& list) { _show(list); });
}

std::optional<Devis> DevisDetailScreen::current() const {
    const AsyncValue<QList<Devis>>& list = m_list.value();
    if (list.display() != AsyncDisplay::Data)
        return std::nullopt;
    for (const Devis& d : list.value())
        if (d.id == m_id)
            return d;
    return std::nullopt;
}

void DevisDetailScreen::_show(const AsyncValue<QList<Devis>>&) {
    m_devis = current();
    m_tiles.clear();
    m_infoRows.clear();
    m_amountRows.clear();
    if (m_content) {
        // Later: a tile of the old content may be the one whose tap led here.
        m_pages->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (!m_devis) {
        m_bar->setTitle(QString());
        m_edit->hide();
        m_delete->hide();
        m_pages->setCurrentWidget(m_missing);
        return;
    }
    m_bar->setTitle(m_devis->reference);
    setWindowTitle(m_devis->reference);
    m_edit->setVisible(m_devis->statut != DevisStatut::converti);
    m_delete->show();
    m_content = content(*m_devis);
    pad();
    m_pages->addWidget(m_content);
    m_pages->setCurrentWidget(m_content);
    setBusy(m_busy);
}

QWidget* DevisDetailScreen::content(const Devis& d) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    m_column = column;
    column->setSpacing(12);
    scroll->setWidget(body);

    // Status and validity.
    auto* statusRow = new QHBoxLayout;
    auto* pill = new StatusPill(body);
    pill->setObjectName(u"statut"_s);
    const devis_display::Shown shown = devis_display::shownStatut(d, app_clock::now());
    pill->setStatus(shown.label, shown.colour);
    statusRow->addWidget(pill);
    statusRow->addStretch();
    QLabel* validite = textLabel(u"Valable jusqu'au "_s + kFrench.toString(d.dateValidite(), u"dd/MM/yyyy"_s),
                                 TextStyle::BodyMuted, body);
    validite->setObjectName(u"validite"_s);
    validite->setWordWrap(false);
    statusRow->addWidget(validite);
    column->addLayout(statusRow);

    // The event.
    QLabel* event = textLabel(d.nomEvenement.isEmpty() ? u"Sans titre"_s : d.nomEvenement,
                              TextStyle::HeadlineSmall, body);
    event->setObjectName(u"nomEvenement"_s);
    column->addWidget(event);
    QLabel* type = textLabel(devis_display::typeLabel(d.typeEvenement), TextStyle::BodyMuted, body);
    type->setObjectName(u"type"_s);
    column->addWidget(type);

    // Information card.
    QFrame* info = card(body);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(16, 12, 16, 12);
    infoLayout->setSpacing(8);
    auto infoRow = [&](char32_t icon, const QString& label, const QString& value) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new IconLabel(icon, 18, &AppColorsData::textMuted, info));
        row->addWidget(textLabel(label, TextStyle::BodyMuted, info));
        row->addWidget(valueLabel(value, info), 1);
        infoLayout->addLayout(row);
        m_infoRows.append({label, value});
    };
    infoRow(devis_icons::person, u"Client"_s, d.clientNom.isEmpty() ? u"—"_s : d.clientNom);
    infoRow(devis_icons::phone, u"Téléphone"_s, d.clientTel.isEmpty() ? u"—"_s : d.clientTel);
    if (d.espaceNom)
        infoRow(devis_icons::domain, u"Espace"_s, *d.espaceNom);
    if (d.dateDebut)
        infoRow(devis_icons::event, u"Date"_s, kFrench.toString(*d.dateDebut, u"dd/MM/yyyy à HH:mm"_s));
    infoRow(devis_icons::people, u"Invités"_s, QString::number(d.nbInvites));
    column->addWidget(info);

    // Lines and amounts.
    column->addWidget(textLabel(u"PRESTATIONS"_s, TextStyle::SectionTitle, body));
    QFrame* lines = card(body);
    lines->setObjectName(u"prestations"_s);
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(16, 12, 16, 12);
    linesLayout->setSpacing(8);
    auto amountRow = [&](const QString& label, double amount, bool solde) {
        auto* row = new QHBoxLayout;
        QLabel* left = textLabel(label, solde ? TextStyle::TitleMedium : TextStyle::BodyMedium, lines);
        QLabel* right = valueLabel(fcfa(amount), lines);
        right->setWordWrap(false);
        if (solde) {
            setTextStyle(right, TextStyle::TitleMedium);
            accentColour(left);
            accentColour(right);
        }
        row->addWidget(left, 1);
        row->addWidget(right);
        linesLayout->addLayout(row);
        m_amountRows.append({label, right->text()});
    };
    // The designation isolated: an Arabic one would take the quantity after it into its run.
    for (const LigneDevis& l : d.lignes)
        amountRow(isolated(l.designation) + u"  ×"_s + devis_display::quantite(l.quantite), l.montant(),
                  false);
    auto* divider = new QFrame(lines);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    linesLayout->addWidget(divider);
    amountRow(u"Montant total"_s, d.montantTotal(), false);
    amountRow(u"Acompte ("_s + devis_display::quantite(d.acomptePct) + u"%)"_s, d.acompteMontant(), false);
    amountRow(u"Solde"_s, d.solde(), true);
    column->addWidget(lines);

    // Actions.
    column->addSpacing(4);
    const bool converti = d.statut == DevisStatut::converti;
    const bool signe = d.statut == DevisStatut::signe || d.signatureBase64.has_value();
    ActionTile* exporter =
        tile(devis_icons::send, u"Envoyer le devis (PDF)"_s, &AppColorsData::gold, u"exporter"_s);
    connect(exporter, &ActionTile::activated, this, [this] { _exportDevis(); });
    m_tiles << exporter;
    if (!converti && signe) {
        ActionTile* voir =
            tile(devis_icons::taskAlt, u"Voir le contrat signé"_s, &AppColorsData::success, u"voirContrat"_s);
        connect(voir, &ActionTile::activated, this, [this] { _voirContratSigne(); });
        m_tiles << voir;
    }
    if (!converti && !signe) {
        ActionTile* signer =
            tile(devis_icons::draw, u"Faire signer le contrat"_s, &AppColorsData::success, u"signer"_s);
        connect(signer, &ActionTile::activated, this, [this] { _signer(); });
        m_tiles << signer;
    }
    if (!converti) {
        ActionTile* convertir =
            tile(devis_icons::swapHoriz, u"Convertir en réservation"_s, &AppColorsData::info, u"convertir"_s);
        connect(convertir, &ActionTile::activated, this, [this] { _convertir(); });
        m_tiles << convertir;
    }
    for (ActionTile* t : std::as_const(m_tiles))
        column->addWidget(t);
    auto* statutBox = new QPushButton(materialQIcon(devis_icons::tune, AppColors::gold(), 18),
                                      u"Changer le statut"_s, body);
    statutBox->setObjectName(u"changerStatut"_s);
    setStyleProperty(statutBox, "variant", u"outlined"_s);
    connect(statutBox, &QPushButton::clicked, this, &DevisDetailScreen::_statutMenu);
    column->addWidget(statutBox);
    column->addStretch();
    return scroll;
}

void DevisDetailScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    pad();
}

void DevisDetailScreen::pad() {
    if (!m_content || !m_column)
        return;
    const int side = int(responsiveHPad(double(width())));
    m_column->setContentsMargins(side, 16, side, 32);
}

void DevisDetailScreen::setBusy(bool busy) {
    m_busy = busy;
    for (ActionTile* t : std::as_const(m_tiles))
        t->setBusy(busy);
}

QCoro::Task<std::optional<std::pair<Devis, QString>>> DevisDetailScreen::withOwner() {
    QPointer<QWidget> page(this);
    const QString owner = co_await ownerName();
    // After the wait, this page may be gone: nothing of it is touched then.
    if (!Submitter::isOpen(page))
        co_return std::nullopt;
    const std::optional<Devis> d = current();
    if (!d)
        co_return std::nullopt;
    co_return std::pair<Devis, QString>{*d, owner};
}

void DevisDetailScreen::_snack(const QString& text) {
    if (Submitter::isOpen(this))
        showSnackBar(text);
}

QCoro::Task<> DevisDetailScreen::_exportDevis() {
    const std::optional<std::pair<Devis, QString>> found = co_await withOwner();
    if (!found)
        co_return;
    const auto& [quote, owner] = *found;
    ReservationPdfGenerator::showExportSheet(
        this,
        [quote = quote, owner = owner]() -> QCoro::Task<Document> {
            co_return DevisPdfGenerator::devis(quote, owner);
        },
        u"Devis "_s + quote.reference,
        reservation_pdf_generator::fileName(u"devis"_s, quote.toReservationMap()), quote.toReservationMap());
    // Sent once offered, whatever the user then does in the sheet.
    if (quote.statut == DevisStatut::brouillon)
        saveDevis(quote.copyWith({.statut = DevisStatut::envoye}));
}

QCoro::Task<> DevisDetailScreen::_signer() {
    const std::optional<std::pair<Devis, QString>> found = co_await withOwner();
    if (!found)
        co_return;
    const auto& [quote, owner] = *found;
    Navigator* nav = Navigator::instance();
    if (!nav)
        co_return;
    nav->push(new SignatureScreen(quote.toReservationMap(), owner, [id = quote.id](const QByteArray& png) {
        // The quote as stored now: the page beneath may have seen other changes.
        std::optional<Devis> latest;
        for (const Devis& q : providers().read(devisProvider).valueOr({}))
            if (q.id == id)
                latest = q;
        if (!latest)
            return;
        const Devis signedQuote = latest->copyWith({.statut = DevisStatut::signe,
                                                    .signatureBase64 = QString::fromLatin1(png.toBase64()),
                                                    .signeLe = app_clock::now(),
                                                    .signeParNom = latest->clientNom});
        // Told only once the signed quote is stored.
        saveDevis(signedQuote, [signedQuote] {
            notification_model::pousserNotif(
                providers(), {.titre = u"Devis signé ✍️"_s,
                              .message = isolated(signedQuote.clientNom) + u" a signé le devis "_s +
                                         isolated(signedQuote.reference) + u"."_s,
                              .type = NotifType::devis,
                              .route = u"devis:"_s + signedQuote.id});
        });
    }));
}

QCoro::Task<> DevisDetailScreen::_voirContratSigne() {
    if (!m_devis || !m_devis->signatureBase64)
        co_return;
    const std::optional<std::pair<Devis, QString>> found = co_await withOwner();
    if (!found)
        co_return;
    const auto& [quote, owner] = *found;
    if (!quote.signatureBase64)
        co_return;
    const QByteArray signature = QByteArray::fromBase64(quote.signatureBase64->toLatin1());
    const QJsonObject map = quote.toReservationMap();
    ReservationPdfGenerator::showExportSheet(
        this,
        [map, owner = owner, signature]() -> QCoro::Task<Document> {
            co_return ReservationPdfGenerator::contrat(map, owner, signature);
        },
        u"Contrat signé"_s, reservation_pdf_generator::fileName(u"contrat"_s, map), map);
}

void DevisDetailScreen::_statutMenu() {
    if (!m_devis)
        return;
    auto* box = findChild<QPushButton*>(u"changerStatut"_s);
    auto* menu = new QMenu(this);
    menu->setObjectName(u"menuStatut"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (DevisStatut statut : {DevisStatut::brouillon, DevisStatut::envoye, DevisStatut::refuse}) {
        QAction* action = menu->addAction(u"Marquer : "_s + devisStatutLabel(statut));
        connect(action, &QAction::triggered, this, [this, statut] {
            if (const std::optional<Devis> d = current())
                saveDevis(d->copyWith({.statut = statut}));
        });
    }
    m_menu = menu;
    menu->popup(box ? box->mapToGlobal(QPoint(0, box->height())) : QCursor::pos());
}

QCoro::Task<> DevisDetailScreen::_convertir() {
    const std::optional<Devis> found = current();
    if (!found)
        co_return;
    const Devis d = *found;
    if (!d.espaceId || !d.dateDebut || !d.dateFin) {
        _snack(u"Renseignez un espace et les dates de début/fin avant de convertir."_s);
        co_return;
    }
    if (d.finAvantDebut()) {
        _snack(kFinAvantDebut);
        co_return;
    }
    if (m_busy)
        co_return;
    setBusy(true);
    QPointer<DevisDetailScreen> self(this);
    QJsonObject body{
        {u"espaceId"_s, QJsonValue(*d.espaceId)},
        {u"clientNom"_s, d.clientNom},
        {u"clientTelephone"_s, d.clientTel},
        {u"typeEvenement"_s, d.typeEvenement},
        {u"nomEvenement"_s, d.nomEvenement},
        {u"dateDebut"_s, d.dateDebut->toUTC().toString(Qt::ISODateWithMs)},
        {u"dateFin"_s, d.dateFin->toUTC().toString(Qt::ISODateWithMs)},
        {u"nbInvites"_s, QJsonValue(d.nbInvites)},
        {u"montantTotal"_s, d.montantTotal()},
        // Nothing is paid yet: payments are recorded in "Paiements", which adds
        // them to it. The deposit asked for is kept in the notes.
        {u"acompteVerse"_s, 0.0},
        {u"notes"_s, reservation_record::fromQuoteNotes(d.reference, d.acompteMontant())},
    };
    if (!d.clientEmail.isEmpty())
        body.insert(u"clientEmail"_s, d.clientEmail);

    std::exception_ptr failure;
    bool created = false;
    bool gone = false;
    ActionKey key = conversionKey(d.id);
    try {
        const bool again = key.pending();
        std::optional<QString> sent = platform::preferences().getString(sentName(d.id));
        // A conversion whose key a read answered after its loss let go: that
        // read showed where it stood, which a read now tells again. There, it
        // is this one's; not there, nothing of it landed, and the quote as it
        // stands now is converted, under a new key. Not readable, or another
        // reservation of the quote made since: nothing is sent, lest a second
        // reservation be made.
        if (!again && sent) {
            created = co_await conversionPresent(d.id, d.reference,
                                                 QJsonDocument::fromJson(sent->toUtf8()).object());
            if (!created) {
                forgetSent(d.id);
                sent.reset();
            }
        }
        if (!created) {
            std::exception_ptr lost;
            // Read before the first sending only: a retry reads back against
            // what was there when the action began.
            if (!again)
                co_await rememberKnown(d.id, d.reference);
            if (again && sent)
                body = QJsonDocument::fromJson(sent->toUtf8()).object();
            else
                platform::preferences().setString(
                    sentName(d.id), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
            QJsonValue answer;
            try {
                answer = co_await apiClient().post(u"/event/reservations"_s, body, ApiClient::kDefaultTimeout,
                                                   key.take());
            } catch (...) {
                // Turned away after a sending that may have landed: as lost as it.
                lost = key.settleAfter(std::current_exception());
                if (!mayHaveLanded(lost)) {
                    if (!key.pending())
                        forgetSent(d.id);
                    std::rethrow_exception(lost);
                }
            }
            // A lost answer: the reservation is looked for before anything is
            // said. The read lets the key go: not there, the next conversion
            // looks again before it sends anything.
            if (lost && !(co_await conversionPresent(d.id, d.reference, body)))
                throw UncertainWrite();
            // Its outcome is known now: the next conversion is another action.
            if (!lost && again && !(co_await conversionStands(answer))) {
                key.settle();
                forgetSent(d.id);
                gone = true;
                throw ApiException(410, kConversionGone);
            }
            created = true;
        }
        const std::shared_ptr<DevisNotifier> notifier = providers().read(devisProvider.notifier());
        co_await notifier->enregistrer(d.copyWith({.statut = DevisStatut::converti}));
        key.settle();
        forgetSent(d.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (created)
        providers().invalidate(reservationsProvider(std::nullopt));
    if (!failure) {
        notification_model::pousserNotif(providers(), {.titre = u"Devis converti en réservation"_s,
                                                       .message = u"Le devis "_s + isolated(d.reference) +
                                                                  u" est devenu une réservation."_s,
                                                       .type = NotifType::reservation,
                                                       .route = u"devis:"_s + d.id});
        if (self)
            self->_snack(u"Réservation créée depuis le devis ✓"_s);
    } else if (created) {
        // The reservation exists, so a retry would make a second one: told even
        // when the page has closed meanwhile.
        showSnackBar(u"Réservation créée, mais le devis n'a pas pu être marqué converti : "_s +
                         userMessage(failure),
                     SnackKind::Error);
    } else if (uncertainWrite(failure)) {
        // The reservation may exist: converting again sends the same key, and
        // makes it at most once. Told even when the page has closed.
        providers().invalidate(reservationsProvider(std::nullopt));
        showSnackBar(kUncertainWrite, SnackKind::Warning);
    } else if (gone) {
        providers().invalidate(reservationsProvider(std::nullopt));
        if (self)
            self->_snack(kConversionGone);
    } else if (self) {
        self->_snack(u"Échec de la conversion : "_s +
                     userMessage(failure, {.refusal = FailureTexts::Refusal::TextForm}));
    }
    if (self)
        self->setBusy(false);
}

QCoro::Task<> DevisDetailScreen::_confirmDelete() {
    QPointer<DevisDetailScreen> self(this);
    auto* dialog = new SheetScaffold(u"Supprimer le devis ?"_s);
    dialog->setObjectName(u"confirmerSuppression"_s);
    dialog->column()->addWidget(
        textLabel(u"Cette action est irréversible."_s, TextStyle::BodyMedium, dialog));
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* confirm = dialog->addAction(u"Supprimer"_s, u"danger"_s);
    confirm->setObjectName(u"confirmer"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    const QString id = m_id;
    connect(confirm, &QPushButton::clicked, dialog, [self, dialog, id, confirm] {
        confirm->setEnabled(false);
        [](QPointer<DevisDetailScreen> screen, QPointer<SheetScaffold> shown,
           QString quoteId) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                const std::shared_ptr<DevisNotifier> notifier = providers().read(devisProvider.notifier());
                co_await notifier->supprimer(quoteId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (shown)
                shown->close();
            if (failure) {
                showSnackBar(erreurMessage(failure), SnackKind::Error);
                co_return;
            }
            if (Submitter::isOpen(QPointer<QWidget>(screen.data())))
                if (Navigator* nav = Navigator::instance())
                    nav->close(screen);
        }(self, dialog, id);
    });
    co_await dialog->openAsDialog();
}
