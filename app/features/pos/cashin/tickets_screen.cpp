/*
 * Turns the lines of a sale into single tickets, shows them as cards with QR codes, and lets the
 * seller send the codes by WhatsApp or go on to the receipt. The lines are expanded once, in the
 * constructor, and the count, the cards and the message all read that list, so their numbers
 * agree. Cards are painted directly instead of being built from widgets, and their QR images are
 * kept between repaints.
 */
#include "features/pos/cashin/tickets_screen.h"
#include "features/pos/pos_icons.h"

#include "core/format/bidi_text.h"
#include "features/pos/cashin/cashin_style.h"
#include "features/pos/cashin/pos_recu_generator.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/plain_text.h"
#include "ui/list/list_view.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/app_bar.h"
#include "ui/widgets/icon_label.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kCheckCircle = 0xe86c;
constexpr char32_t kReceipt = 0xe8b0;
constexpr int kQr = 80;

// A card per ticket: the QR code on a white square at the left, then the
// number, the product and the code.
class TicketPainter : public RowPainter<_TicketItem> {
public:
    // The height is the QR square plus 12 pixels above and below, 104 in all; paint() uses the
    // same 12 as its inset, so the two must change together.
    QSize size(const QFont&) const override { return {260, kQr + 24}; }

    void paint(RowCanvas& canvas, const _TicketItem& item) const override {
        const AppColorsData& c = canvas.colors();
        const QRect card = canvas.rect();
        QColor edge = c.gold;
        edge.setAlphaF(0.3f);
        canvas.panel(card, 16, c.card, edge);
        const QRect qr(card.left() + 12, card.top() + 12, kQr, kQr);
        canvas.panel(qr, 8, Qt::white);
        QPainter& p = canvas.painter();
        p.drawImage(qr.adjusted(4, 4, -4, -4), qrImage(item.code));
        // QRect::right() is the last pixel inside the square, so the text starts 105 pixels from
        // the card's left edge and 13 clear of the square. On a card 260 wide this leaves 259 - 12
        // - 105 = 142 for the text.
        const int left = qr.right() + 14;
        const int width = card.right() - 12 - left;
        const QFont small = RowCanvas::font(canvas.view().font(), 11, QFont::Normal);
        const QFont name = RowCanvas::font(canvas.view().font(), 14, QFont::Bold);
        const QFont code = RowCanvas::font(canvas.view().font(), 9, QFont::Normal);
        int y = card.top() + 14;
        const int hs = QFontMetrics(small).height();
        canvas.text("numero", QRect(left, y, width, hs), u"Ticket #"_s + QString::number(item.numero), small,
                    c.textMuted);
        y += hs + 4;
        const int hn = QFontMetrics(name).height();
        canvas.text("nom", QRect(left, y, width, hn), RowCanvas::oneLine(item.nom), name, c.textPrimary);
        y += hn + 4;
        const int hc = QFontMetrics(code).height();
        // At most two lines, cut with an ellipsis.
        const QString oneLine = RowCanvas::oneLine(RowCanvas::shownPart(item.code));
        const QFontMetrics fm(code);
        // Finds the longest beginning of the code that fits the width, one character at a time. If
        // 28 of 40 characters fit, the first line takes 28 and the second gets the other 12; a
        // code that fits whole draws no second line.
        int cut = 0;
        while (cut < oneLine.size() && fm.horizontalAdvance(oneLine.left(cut + 1)) <= width)
            ++cut;
        canvas.text("code", QRect(left, y, width, hc), oneLine.left(cut), code, c.textMuted);
        if (cut < oneLine.size())
            canvas.text("codeSuite", QRect(left, y + hc, width, hc), oneLine.mid(cut), code, c.textMuted);
    }

private:
    // Encodes a code the first time it is painted and reuses the image afterwards, since paint()
    // runs again on scrolling and redrawing. The reference points into the hash and may be
    // invalidated by a later insert, so it has to be used at once, as paint() does.
    const QImage& qrImage(const QString& code) const {
        auto it = m_cache.find(code);
        if (it == m_cache.end())
            it = m_cache.insert(code, QrCode::encode(code.toUtf8(), QrCode::Level::M).image(4, 0));
        return *it;
    }
    // Mutable because paint() is const. Entries are not removed, so the images stay until the
    // painter is destroyed.
    mutable QHash<QString, QImage> m_cache;
};

} // namespace

// One ticket per unit sold; a line with a quantity of 0 or less gives none. The number runs on
// over all lines, while the suffix of the code starts again at 0 on each line. Two units with the
// code A7 followed by one with B3 give A7_0, A7_1 and B3_0, numbered 1, 2 and 3.
QList<_TicketItem> _TicketsScreen::items(const Vente& vente, const QList<LigneVente>& lignes) {
    QList<_TicketItem> out;
    for (const LigneVente& l : lignes)
        for (int j = 0; j < l.quantite; ++j) {
            // A line without a code of its own falls back on the sale's id: the first unit of sale
            // S1 gets TKT_S1_0.
            const QString base = l.qrCode ? *l.qrCode : u"TKT_"_s + vente.id;
            out.append({l.nomProduit, base + u"_"_s + QString::number(j), int(out.size()) + 1});
        }
    return out;
}

// The stars and underscores around the text are WhatsApp's marks for bold and italic. Empty
// strings in the list become blank lines once joined, which sets each ticket apart from the next.
QString _TicketsScreen::message(const QList<_TicketItem>& items) {
    QStringList lines{u"*Vos tickets Tavik Event*"_s, QString()};
    for (const _TicketItem& t : items)
        lines << u"🎫 *Ticket "_s + QString::number(t.numero) + u"* — "_s + isolated(t.nom)
              << u"Code : "_s + t.code << QString();
    lines << u"_Présentez ce code à l'entrée_"_s;
    return lines.join(u'\n');
}

// The tickets are built from m_vente because the parameter has already been moved from. Members
// are initialized in the order they are declared, so m_vente must stay declared before m_items.
_TicketsScreen::_TicketsScreen(Vente vente, QList<LigneVente> lignes, QWidget* parent)
    : QWidget(parent), m_vente(std::move(vente)), m_items(items(m_vente, lignes)) {
    setObjectName(u"_TicketsScreen"_s);
    setWindowTitle(u"Tickets générés"_s);
    cashin::followCashinStyle(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(u"Tickets générés"_s, this);
    auto* whatsapp =
        new QPushButton(materialQIcon(pos_icons::chat, QColor(0x25, 0xD3, 0x66), 18), u"WhatsApp"_s, bar);
    whatsapp->setObjectName(u"whatsappTickets"_s);
    whatsapp->setProperty("cashin", u"whatsappText"_s);
    connect(whatsapp, &QPushButton::clicked, this, &_TicketsScreen::_shareWhatsApp);
    bar->addAction(whatsapp);
    column->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(12);
    auto* banner = new QFrame(this);
    banner->setProperty("cashin", u"banner"_s);
    auto* bannerLine = new QHBoxLayout(banner);
    bannerLine->setContentsMargins(12, 10, 12, 10);
    bannerLine->addWidget(new IconLabel(kCheckCircle, 20, &AppColorsData::success, banner));
    QLabel* count = plainLabel(QString::number(m_items.size()) + u" ticket(s) générés"_s, banner);
    count->setObjectName(u"nombreTickets"_s);
    count->setProperty("tone", u"success"_s);
    bannerLine->addWidget(count, 1);
    body->addWidget(banner);

    auto* list = new RecordList<_TicketItem>(std::make_unique<TicketPainter>(), this);
    list->setObjectName(u"tickets"_s);
    list->setFrameShape(QFrame::NoFrame);
    list->setRowGap(10);
    list->model().setRecords(m_items);
    // The stretch gives the list the spare height, while the banner and the button keep theirs.
    body->addWidget(list, 1);

    auto* recu = new QPushButton(materialQIcon(kReceipt, Qt::white, 18), u"Voir le reçu PDF"_s, this);
    recu->setObjectName(u"voirRecu"_s);
    recu->setProperty("cashin", u"gold"_s);
    recu->setFixedHeight(48);
    connect(recu, &QPushButton::clicked, this, &_TicketsScreen::_voirRecu);
    body->addWidget(recu);
    column->addLayout(body, 1);
}

// Only text is sent: the message holds each ticket's code, not its QR image.
void _TicketsScreen::_shareWhatsApp() {
    // Nothing is said when WhatsApp cannot be opened.
    platform::urlLauncher().openBuiltUrl(whatsAppUrl(message(m_items)));
}

void _TicketsScreen::_voirRecu() {
    // Copied before the screen is closed, so that the receipt does not depend on this object still
    // being there.
    const Vente vente = m_vente;
    if (Navigator* nav = Navigator::instance())
        nav->close(this);
    // Asked for after the close, so that the sheet is not opened on top of this screen. Without a
    // Navigator both steps do nothing.
    PosRecuGenerator::showExportSheet(vente);
}
