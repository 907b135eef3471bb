/*
 * Builds the narrow receipt of one sale as a document, turns it into PDF bytes, and offers it in a
 * bottom sheet to share or print. The layout is put together block by block from top to bottom,
 * and the byte output and the sheet both go through the same builder, so they give the same
 * receipt. Building needs two Noto faces, which the callers here ask for just before. The sheet
 * starts its export while it is being constructed, and its two actions do nothing until that
 * export is ready.
 */
#include "features/pos/cashin/pos_recu_generator.h"

#include "core/format/bidi_text.h"
#include "core/format/money_formatter.h"
#include "features/pos/payment_text.h"
#include "platform/file_name.h"
#include "ui/documents/document_colors.h"
#include "ui/documents/document_export.h"
#include "ui/documents/document_fonts.h"
#include "ui/kit/grab_bar.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"
#include "ui/widgets/action_tile.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// In points, 72 to the inch: 5 / 25.4 * 72 = 14.17.
constexpr qreal kMargin = 14.17; // 5 mm

constexpr char32_t kShare = 0xe80d;
constexpr char32_t kPrint = 0xe8ad;
constexpr char32_t kChevron = 0xe5cc;

// A text at the left edge, taking the room left, and one at the right edge.
doc::BlockPtr ligne(const QString& left, const doc::TextStyle& leftStyle, const QString& right,
                    const doc::TextStyle& rightStyle) {
    return doc::row(
        {doc::flex(doc::text(left, leftStyle)), doc::natural(doc::text(right, rightStyle, Qt::AlignRight))},
        6);
}

// The locale is fixed to French, so the receipt reads the same whatever language the device is set
// to. Text that does not parse as an ISO date is printed as it stands, so a sale with an odd date
// still gets a receipt.
QString dateRecu(const QString& createdAt) {
    const QDateTime t = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    return t.isValid() ? QLocale(QLocale::French, QLocale::France).toString(t, u"dd/MM/yyyy HH:mm"_s)
                       : createdAt;
}

} // namespace

QString PosRecuGenerator::numero(const Vente& vente) {
    // An installation's id and its counter: the id's first characters tell the
    // device, the counter the sale.
    const QStringList segments = vente.id.split(QLatin1Char('-'));
    // Six parts with a first one of eight characters mark the id-and-counter form:
    // 3f2a9c1e-11aa-22bb-33cc-445566778899-42 becomes 3F2A-42.
    if (segments.size() == 6 && segments.first().size() == 8)
        return segments.first().left(4).toUpper() + QLatin1Char('-') + segments.last();
    // Any other shape is cut to its tail. A plain UUID lands here, since it splits into five parts
    // and not six.
    return vente.id.size() <= 8 ? vente.id : vente.id.right(8);
}

QString PosRecuGenerator::fileName(const Vente& vente) {
    return readableFileName(u"recu_"_s, vente.id, u".pdf"_s);
}

// Checks no fonts itself: NotoBold and NotoRegular must have been required before the call, as
// pdf() and the sheet's builder do. Blocks are appended to c in reading order, so moving a
// statement moves that part of the receipt.
Document PosRecuGenerator::document(const Vente& v) {
    const MoneyFormatter fcfa = moneyFormatter(u"FCFA"_s);
    doc::TextStyle brand = doc::notoBold(14, Qt::white);
    brand.letterSpacing = 1.5;
    QList<doc::BlockPtr> c{
        doc::box(
            doc::column({doc::text(u"TAVIK EVENT"_s, brand, Qt::AlignHCenter),
                         doc::text(u"Caisse / POS"_s, doc::notoRegular(8, Qt::white), Qt::AlignHCenter)}),
            {.padding = {0, 10, 0, 10}, .fill = doc::colors::accent}),
        doc::space(8),
        doc::text(u"REÇU N° "_s + numero(v), doc::notoBold(9, doc::colors::ink), Qt::AlignHCenter),
        doc::space(3),
        doc::text(dateRecu(v.createdAt), doc::notoRegular(8, doc::colors::muted), Qt::AlignHCenter),
    };
    // The name decides whether there is a client line at all: a phone number without a name is not
    // printed. Name and number are isolated one by one, so that a right-to-left name cannot
    // reorder the label or the digits beside it.
    if (v.clientNom && !v.clientNom->isEmpty()) {
        QString client = u"Client : "_s + isolated(*v.clientNom);
        if (v.clientTel && !v.clientTel->isEmpty())
            client += u" · "_s + isolated(*v.clientTel);
        c << doc::space(3) << doc::text(client, doc::notoBold(8, doc::colors::ink), Qt::AlignHCenter);
    }
    c << doc::space(8) << doc::rule(doc::colors::rule) << doc::space(6);
    for (const LigneVente& l : v.lignes)
        c << ligne(QString::number(l.quantite) + u"x "_s + isolated(l.nomProduit),
                   doc::notoRegular(9, doc::colors::ink), fcfa.format(l.montant()),
                   doc::notoBold(9, doc::colors::ink))
          << doc::space(5);
    c << doc::space(6) << doc::rule(doc::colors::rule) << doc::space(6);
    // The discount is worked out from the gross total, not from the total shown below it. Ten
    // percent of 20000 is 2000, while ten percent of the reduced 18000 would print 1800 and the
    // receipt would no longer add up.
    if (v.remise)
        c << doc::space(4)
          << ligne(u"Remise ("_s + pos_models::enumLabel(v.remise->motif) + u")"_s,
                   doc::notoRegular(8, doc::colors::muted),
                   u"-"_s + fcfa.format(v.remise->calculer(v.totalBrut)),
                   doc::notoBold(9, doc::colors::settled));
    c << ligne(u"TOTAL"_s, doc::notoBold(11, doc::colors::ink), fcfa.format(v.shownTotal()),
               doc::notoBold(11, doc::colors::accent))
      << doc::space(4);
    c << ligne(u"Paiement"_s, doc::notoRegular(8, doc::colors::muted), payment_text::label(v),
               doc::notoBold(8, doc::colors::ink));
    // A sale without a split gives an empty list here, so neither the gap nor the detail lines are
    // added under the payment label.
    const QList<PaiementLigne> parts = v.paiementsMixtes.value_or(QList<PaiementLigne>());
    if (!parts.isEmpty())
        c << doc::space(3);
    for (const PaiementLigne& p : parts)
        c << ligne(u"  "_s + pos_models::enumLabel(p.mode), doc::notoRegular(7, doc::colors::muted),
                   fcfa.format(p.montant), doc::notoBold(7, doc::colors::ink))
          << doc::space(2);
    c << doc::space(10) << doc::rule(doc::colors::rule) << doc::space(8)
      << doc::text(u"Merci pour votre achat !"_s, doc::notoBold(9, doc::colors::accent), Qt::AlignHCenter)
      << doc::space(3)
      << doc::text(u"Tavik Event"_s, doc::notoRegular(7, doc::colors::muted), Qt::AlignHCenter);
    // The title carries the full id, whereas the number printed on the receipt is the short form
    // from numero().
    return Document(PageSpec::roll80(kMargin), u"Reçu — "_s + v.id, doc::column(c));
}

// The fonts are required first, so a missing file raises its exception before any block is built.
QByteArray PosRecuGenerator::pdf(const Vente& vente) {
    document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
    return document(vente).toPdf();
}

// The sale is taken by value so that the coroutine frame owns it and does not depend on the
// caller's object. Nothing is awaited inside, so the PDF is made in one go, and a failure travels
// in the task to whoever awaits it.
QCoro::Task<QByteArray> PosRecuGenerator::generate(Vente vente) {
    co_return pdf(vente);
}

void PosRecuGenerator::showExportSheet(const Vente& vente) {
    Navigator* nav = Navigator::instance();
    // Tested before the sheet is created, so that no sheet is left behind with nobody to show it.
    if (!nav)
        return;
    auto* sheet = new _RecuSheet(vente);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine frame. Captures would live in the temporary lambda, which is gone at the end of
    // this statement while the coroutine may still be waiting for the sheet.
    [](Navigator* n, QWidget* shown) -> QCoro::Task<> { co_await n->showBottomSheet(shown); }(nav, sheet);
}

// ---- _RecuSheet

_RecuSheet::_RecuSheet(Vente vente, QWidget* parent)
    : QFrame(parent), m_vente(std::move(vente)), m_states(new QStackedWidget(this)), m_error(plainLabel()) {
    setObjectName(u"_RecuSheet"_s);
    // The builder below gets its own copy of the sale and does not capture this, so making the
    // document never reads the sheet.
    const Vente forDocument = m_vente;
    m_export = new DocumentExport(
        [forDocument]() -> QCoro::Task<Document> {
            // Thrown inside the coroutine, a missing font reaches the export through the task
            // instead of leaving this constructor.
            document_fonts::require({DocFace::NotoBold, DocFace::NotoRegular});
            co_return PosRecuGenerator::document(forDocument);
        },
        PosRecuGenerator::fileName(m_vente), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(0);
    layout->addWidget(sheetGrabBar(36, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    QLabel* titre = plainLabel(u"Reçu"_s, this);
    titre->setObjectName(u"titreRecu"_s);
    layout->addWidget(titre);
    layout->addSpacing(16);
    // The rules find their labels by object name, so titreRecu and erreurRecu must stay the same
    // here and in the setObjectName() calls.
    followPalette(this, [](const AppColorsData& c) {
        return uR"(QLabel#titreRecu { color: %1; font-size: 16px; font-weight: 800; }
QLabel#erreurRecu { color: %2; font-size: 13px; })"_s.arg(cssColor(c.textPrimary), cssColor(c.error));
    });

    auto* busy = new QWidget;
    busy->setObjectName(u"generation"_s);
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new ProgressRing(32, 3, QColor(), busy), 0, Qt::AlignHCenter);

    m_error->setObjectName(u"erreurRecu"_s);
    m_error->setWordWrap(true);

    const auto [actions, actionsLayout, look] = exportActionsPage();
    auto* partager =
        new ActionTile(kShare, u"Partager"_s, {}, {&AppColorsData::info, {}}, kChevron, look, actions);
    partager->setObjectName(u"partager"_s);
    connect(partager, &ActionTile::activated, this, &_RecuSheet::_share);
    actionsLayout->addWidget(partager);
    auto* imprimer =
        new ActionTile(kPrint, u"Imprimer"_s, {}, {&AppColorsData::gold, {}}, kChevron, look, actions);
    imprimer->setObjectName(u"imprimer"_s);
    connect(imprimer, &ActionTile::activated, this, &_RecuSheet::_print);
    actionsLayout->addWidget(imprimer);

    // Comes after the pages are filled and the tiles connected, because the export is started with
    // all of them in hand.
    startExportIn(m_export, m_states, busy, m_error, m_error, actions, this);
    layout->addWidget(m_states);
}

void _RecuSheet::closeSheet() {
    if (Navigator* nav = Navigator::instance())
        nav->close(this);
}

// A failure while saving or printing is not reported.
void _RecuSheet::_share() {
    if (m_export->state() != DocumentExport::State::Ready)
        return;
    closeSheet();
    m_export->share();
}

void _RecuSheet::_print() {
    if (m_export->state() != DocumentExport::State::Ready)
        return;
    closeSheet();
    m_export->print(u"Reçu"_s);
}
