/*
 * Lets the tenant sign a rental contract by hand and offers the signed PDF for export. The
 * launcher tile holds the reservation's JSON, fetches the owner's name and pushes the page with
 * both. On the page, the validate button needs two things at once, a drawing on the pad and no run
 * in progress, so both the pad's signal and `setBusy` work out its state. `_validate` takes the
 * PNG, copies what the contract needs, closes the page and then opens the export sheet, which gets
 * its document from a coroutine.
 */
#include "features/reservations/screens/signature_screen.h"

#include "core/api/api_client.h"
#include "features/reservations/reservation_detail.h"
#include "features/reservations/reservation_fiche.h"
#include "features/reservations/reservation_pdf_generator.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/signature_pad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Fixed here, unlike the gold and error colours of the signing page, which are taken from the
// palette.
const QColor kViolet(0x8B, 0x5C, 0xF6);

} // namespace

// The button and the text labels are created without a parent; Qt gives them one when their layout
// is attached to a widget's layout. One left out of the layouts would have no owner and would not
// show on the page.
SignatureScreen::SignatureScreen(QJsonObject record, QString ownerName, OnSigned onSigned, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)), m_ownerName(std::move(ownerName)),
      m_onSigned(std::move(onSigned)), m_pad(new SignaturePad(this)),
      m_validate(new BusyButton(u"Valider la signature"_s, u"valider"_s,
                                materialQIcon(icons::check, Qt::white, 20))) {
    setWindowTitle(u"Signature électronique"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new AppBar(u"Signature électronique"_s, this);
    auto* clear = new QPushButton(u"Effacer"_s, bar);
    clear->setObjectName(u"effacer"_s);
    clear->setProperty("variant", u"text"_s);
    followPalette(clear, [clear](const AppColorsData& c) {
        clear->setIcon(materialQIcon(icons::refresh, c.error, 18));
        return u"QPushButton { color: %1; }"_s.arg(cssColor(c.error));
    });
    connect(clear, &QPushButton::clicked, m_pad, &SignaturePad::clear);
    bar->addAction(clear);
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(12);

    // Who signs, and for which event.
    auto* card = new QFrame(this);
    card->setProperty("card", u"true"_s);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 12, 14, 12);
    cardRow->setSpacing(14);
    auto* square = new QFrame(card);
    square->setObjectName(u"signataireIcone"_s);
    square->setFixedSize(44, 44);
    // The object name in the selector keeps the gold square to this one frame. A bare QFrame rule
    // would also match frames placed inside it, QLabel included, since that class derives from
    // QFrame.
    followPalette(square, [](const AppColorsData& c) {
        return u"QFrame#signataireIcone { background: %1; border: none; border-radius: 12px; }"_s.arg(
            cssColor(withAlpha(c.gold, 0.12)));
    });
    auto* squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new IconLabel(icons::person, 24, &AppColorsData::gold, square), 0,
                            Qt::AlignCenter);
    cardRow->addWidget(square);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(textLabel(u"Signature du locataire"_s, TextStyle::BodySmall));
    const ReservationFiche fiche = ReservationFiche::fromJson(m_record);
    // A reservation without a client or event name shows the `kNone` text, so the card keeps its
    // two lines.
    QLabel* nom = textLabel(fiche.clientNom.value_or(reservation_record::kNone), TextStyle::TitleLarge);
    nom->setObjectName(u"signataire"_s);
    who->addWidget(nom);
    QLabel* event = textLabel(fiche.nomEvenement.value_or(reservation_record::kNone), TextStyle::BodyMuted);
    event->setObjectName(u"evenement"_s);
    who->addWidget(event);
    // A name of one long word must not widen the window past the screen: the
    // labels take the card's width and cut what does not fit.
    for (QLabel* label : {nom, event})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardRow->addLayout(who, 1);
    body->addWidget(card);

    body->addWidget(textLabel(u"Signez ci-dessous avec votre doigt"_s, TextStyle::BodyMuted));
    m_pad->setObjectName(u"pad"_s);
    // The pad takes what the window leaves, so the button stays in view.
    body->addWidget(m_pad, 1);

    m_validate->setFixedHeight(54);
    m_validate->setLook(BusyButton::Look::Leading);
    m_validate->setEnabled(false);
    body->addWidget(m_validate);
    layout->addLayout(body, 1);

    // The busy flag is checked too, so that a change on the pad during a run cannot switch the
    // button back on.
    connect(m_pad, &SignaturePad::emptyChanged, this,
            [this](bool empty) { m_validate->setEnabled(!empty && !m_busy); });
    connect(m_validate, &QPushButton::clicked, this, &SignatureScreen::_validate);
}

// Keeps the flag, the button's look and its enabled state in step. Leaving the busy state does not
// simply enable the button: with an empty pad it stays off.
void SignatureScreen::setBusy(bool busy) {
    m_busy = busy;
    m_validate->setBusy(busy);
    m_validate->setLabel(busy ? u"Génération du PDF…"_s : u"Valider la signature"_s,
                         busy ? QIcon() : materialQIcon(icons::check, Qt::white, 20));
    m_validate->setEnabled(!busy && !m_pad->isEmpty());
}

void SignatureScreen::_validate() {
    // This method is public and can be called without the button, so it repeats the button's two
    // conditions itself.
    if (m_pad->isEmpty() || m_busy)
        return;
    setBusy(true);
    // `onSigned` is the caller's code and may close the page. The guarded pointer tells afterwards
    // whether members can still be touched.
    QPointer<QWidget> self(this);
    try {
        const std::optional<QByteArray> png = m_pad->toPng();
        if (!png) {
            // With no image there is nothing to sign with: the page stays open, `onSigned` is not
            // called and the button is freed for another try.
            setBusy(false);
            return;
        }
        if (m_onSigned)
            m_onSigned(*png);
        if (!Submitter::isOpen(self))
            return;
        // Copied before the page closes, because the document is built from them later, when the
        // page and its members may be gone.
        const QJsonObject resa = m_record;
        const QString owner = m_ownerName;
        const QByteArray signature = *png;
        Navigator::instance()->close(this);
        // Over the page that opened this one.
        ReservationPdfGenerator::showExportSheet(
            nullptr,
            [resa, owner, signature]() -> QCoro::Task<Document> {
                // Works on the captured copies alone and never reaches back into the page.
                co_return ReservationPdfGenerator::contrat(resa, owner, signature);
            },
            u"Contrat signé"_s, reservation_pdf_generator::fileName(u"contrat_signe"_s, resa), resa);
    } catch (...) {
        // No message: the page stays (when still open) and can be validated again.
    }
    // Reached after an exception as well as after a normal run, hence the second check: the page
    // may be gone by now.
    if (Submitter::isOpen(self))
        setBusy(false);
}

SignatureScreenLauncher::SignatureScreenLauncher(QWidget* parent)
    : QWidget(parent),
      m_tile(new ActionTile(icons::draw, u"Faire signer le contrat"_s, u"Signature tactile + PDF signé"_s,
                            {nullptr, kViolet}, icons::draw, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tile);
    m_tile->setObjectName(u"signatureTile"_s);
    connect(m_tile, &ActionTile::activated, this, [this] { _open(); });
}

bool SignatureScreenLauncher::isBusy() const {
    return m_tile->isBusy();
}

QCoro::Task<> SignatureScreenLauncher::_open() {
    // A second tap while the owner's name is being fetched would otherwise push a second signing
    // page.
    if (m_tile->isBusy())
        co_return;
    m_tile->setBusy(true);
    QPointer<QWidget> self(this);
    // Taken before the wait, so a `setRecord` call in the meantime does not change which
    // reservation gets signed.
    const QJsonObject record = m_record;
    const QString owner = co_await ReservationDetailApi(apiClient()).nomProprietaire();
    // The tile is a child of this widget, so it must not be touched once the widget has gone
    // during the wait.
    if (!Submitter::isOpen(self))
        co_return;
    m_tile->setBusy(false);
    if (Navigator* nav = Navigator::instance())
        nav->push(new SignatureScreen(record, owner));
}
