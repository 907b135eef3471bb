/*
 * Draws one guest badge as a bottom sheet and runs its actions. The constructor reads the badge
 * and reservation JSON once and stacks a painted header, a QR block, a panel of detail rows and
 * the buttons. The PDF and revoke buttons call functions set from outside after construction,
 * while the WhatsApp button builds its message here. Revoking first passes through a confirmation
 * dialog awaited in a coroutine. The painted widgets measure and draw their text with the same
 * fonts, so a font changed in one place has to change in the other.
 */
#include "features/reservations/screens/badge_detail_sheet.h"

#include "core/format/bidi_text.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/badges_api.h"
#include "features/reservations/screens/badge_look.h"
#include "features/reservations/screens/icons.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "ui/documents/document_error.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/row_canvas.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using badge_look::tint;

namespace {

// Letter spacing is in pixels and is set only when positive; the default of 0 leaves the font's
// own spacing.
QFont sized(const QFont& base, int pixels, QFont::Weight weight, qreal spacing = 0) {
    QFont font = RowCanvas::font(base, pixels, weight);
    if (spacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// A tag in the type's colour, for the details.
class TypeTag : public QWidget {
public:
    TypeTag(const QString& text, const QColor& colour, QWidget* parent = nullptr)
        : QWidget(parent), m_text(text), m_colour(colour) {
        setObjectName(u"typeTag"_s);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString& text() const { return m_text; }
    // Leaves 20 px of width and 8 px of height beyond the text. The font must be the one
    // paintEvent passes on, or the text no longer fits the tag.
    QSize sizeHint() const override {
        const QFont f = sized(font(), 12, QFont::Bold);
        return {RowCanvas::textWidth(f, m_text) + 20, QFontMetrics(f).height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        badge_look::paintTag(p, rect(), m_text, sized(font(), 12, QFont::Bold), m_colour, 0.15, 0.40);
    }

private:
    QString m_text;
    QColor m_colour;
};

// The details' panel: the surface colour, outlined, rounded.
class DetailsPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColorsData c = AppColors::of(this);
        p.setBrush(c.surface);
        p.setPen(QPen(c.border, 1));
        // The half-pixel inset centres the 1 px outline on the edge pixels; on the bare rectangle
        // half of the line would fall outside the widget and be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// Sides in pixels. The 250 px symbol box is centred in the 282 px card, which leaves 16 px of
// white on each side; with 10 px around the card for the shadow, the whole block is 302 px square.
constexpr int kQrSide = 250;
constexpr int kQrCard = 282;
constexpr int kShadow = 10;

} // namespace

// Takes over the value widget by reparenting it. The object name carries the label, as in
// "ligne_Table", and _BadgeDetailSheet::rows reads the label back from it.
_InfoLine::_InfoLine(char32_t icon, const QString& label, QWidget* value, QWidget* parent) : QWidget(parent) {
    setObjectName(u"ligne_"_s + label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 5, 0, 5);
    row->setSpacing(8);
    row->addWidget(new IconLabel(icon, 16, &AppColorsData::textMuted, this), 0, Qt::AlignVCenter);
    QLabel* caption = textLabel(label + u" :"_s, TextStyle::BodyMuted, this);
    caption->setObjectName(u"libelle"_s);
    caption->setWordWrap(false);
    // The same width in every row lines the values up in one column, whatever the length of the
    // label.
    caption->setFixedWidth(80);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    value->setParent(this);
    row->addWidget(value, 1, Qt::AlignVCenter | Qt::AlignLeft);
}

// The object name is what _BadgeDetailSheet::rows searches for, so a text value built some other
// way would be missing from its result.
QWidget* _InfoLine::textValue(const QString& text) {
    QLabel* value = textLabel(text, TextStyle::TitleMedium);
    value->setObjectName(u"valeur"_s);
    return value;
}

_ActionButton::_ActionButton(char32_t icon, const QString& text, const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_colour(colour) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Delegates with an invalid colour that is not painted: once m_field is set, colour() reads the
// palette instead.
_ActionButton::_ActionButton(char32_t icon, const QString& text, QColor AppColorsData::*colour,
                             QWidget* parent)
    : _ActionButton(icon, text, QColor(), parent) {
    m_field = colour;
}

// The palette member wins over the stored colour and is looked up at each call, so the button
// holds no copy that could go stale.
QColor _ActionButton::colour() const {
    return m_field ? AppColors::of(this).*m_field : m_colour;
}

// Adds 20 px for the icon, 10 px between icon and text and 40 px of side room: a label 100 px wide
// asks for 170 by 50.
QSize _ActionButton::sizeHint() const {
    return {RowCanvas::textWidth(sized(font(), 15, QFont::Bold), text()) + 20 + 10 + 40, 50};
}

void _ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colour();
    // Pressed is tested before hovered, because the pointer is normally still over the button
    // while it is held down.
    if (isDown())
        fill = fill.darker(115);
    else if (underMouse())
        fill = fill.lighter(108);
    p.setPen(hasFocus() ? QPen(AppColors::of(this).textPrimary, 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    const QFont label = sized(font(), 15, QFont::Bold);
    // The 60 px kept back are the icon, the gap and 15 px on each side. At a width of 300 the text
    // gets at most 240 px, the group is 270 px wide and starts at x = 15; a longer label is
    // elided.
    const int textWidth = std::min(RowCanvas::textWidth(label, text()), width() - 60);
    const int left = (width() - (20 + 10 + textWidth)) / 2;
    p.setFont(materialIconFont(20));
    p.setPen(Qt::white);
    p.drawText(QRect(left, 0, 20, height()), Qt::AlignCenter, materialIcon(m_icon));
    p.setFont(label);
    p.drawText(QRect(left + 30, 0, textWidth, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(label).elidedText(text(), Qt::ElideRight, textWidth));
}

BadgeSheetHeader::BadgeSheetHeader(const QColor& colour, const QString& type, const QString& name,
                                   QWidget* parent)
    : QWidget(parent), m_colour(colour), m_type(type), m_name(name) {
    setObjectName(u"entete"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The name may wrap to a second line, so the height depends on the width; the policy tells the
    // layout so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

QFont headerTypeFont(const QFont& base) {
    return sized(base, 12, QFont::Black, 2.5);
}
QFont headerNameFont(const QFont& base) {
    return sized(base, 24, QFont::ExtraBold);
}
constexpr int kHeaderPad = 20;

} // namespace

// Measuring and painting both wrap the name here, so the height reserved matches the lines drawn.
// The floor of 40 px keeps the wrapping width positive when the widget is still very narrow.
QStringList BadgeSheetHeader::linesFor(int width) const {
    return linesWithin(RowCanvas::oneLine(shownPart(m_name)), headerNameFont(font()),
                       std::max(40, width - 2 * kHeaderPad), 2);
}

QStringList BadgeSheetHeader::nameLines() const {
    return linesFor(width());
}

// An empty name still counts as one line. From the top, the terms are 12 px above the handle, the
// 4 px handle, 16 px below it, the type label, a 6 px gap, the name's lines and 22 px at the
// bottom. With a 15 px label and two 30 px lines that makes 32 + 15 + 6 + 60 + 22 = 135.
// paintEvent steps down by the same figures, so change both together.
int BadgeSheetHeader::heightForWidth(int width) const {
    const int lines = std::max<int>(1, int(linesFor(width).size()));
    return 12 + 4 + 16 + QFontMetrics(headerTypeFont(font())).height() + 6 +
           lines * QFontMetrics(headerNameFont(font())).height() + 22;
}

// The height has to be worked out for some width, so 600 is assumed while the widget has none.
QSize BadgeSheetHeader::sizeHint() const {
    return {320, heightForWidth(width() > 0 ? width() : 600)};
}

void BadgeSheetHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // Top corners rounded only.
    p.setClipRect(rect());
    // The shape reaches 20 px below the widget, so its lower rounded corners fall in the clipped
    // part and the bottom edge comes out straight.
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 20, 20);
    p.setBrush(QColor(255, 255, 255, int(255 * 0.45)));
    // The drag handle, centred: in a header 400 px wide it starts at x = 180.
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, 12, 40, 4), 2, 2);

    int y = 12 + 4 + 16;
    const QFont type = headerTypeFont(font());
    p.setPen(Qt::white);
    p.setFont(type);
    const int typeHeight = QFontMetrics(type).height();
    const QRect typeBox(kHeaderPad, y, width() - 2 * kHeaderPad, typeHeight);
    p.drawText(typeBox, Qt::AlignCenter | Qt::TextSingleLine,
               elidedWithin(shownPart(m_type), QFontMetrics(type), typeBox.width()));
    y += typeHeight + 6;
    const QFont name = headerNameFont(font());
    p.setFont(name);
    const int lineHeight = QFontMetrics(name).height();
    for (const QString& line : nameLines()) {
        p.drawText(QRect(kHeaderPad, y, width() - 2 * kHeaderPad, lineHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

BadgeQrBlock::BadgeQrBlock(const QString& code, bool revoked, QWidget* parent)
    : QWidget(parent), m_revoked(revoked) {
    setObjectName(u"qrCode"_s);
    // An empty code is not encoded. m_symbol then stays empty, which is what drawsCode() reports
    // and what makes paintEvent fall back to the sign.
    if (!code.isEmpty()) {
        try {
            m_symbol = QrCode::encode(code.toUtf8(), QrCode::Level::M);
        } catch (const DocumentException&) {
            // Too long for a symbol: the grey sign stands in.
        }
    }
    setFixedSize(sizeHint());
}

QSize BadgeQrBlock::sizeHint() const {
    return {kQrCard + 2 * kShadow, kQrCard + 2 * kShadow};
}

void BadgeQrBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(kShadow, kShadow, kQrCard, kQrCard);
    // A soft shadow under the card.
    p.setPen(Qt::NoPen);
    // Four faint shapes, each 1 px larger all round than the one before and all moved 3 px down,
    // add up to a shadow that fades outwards. The largest ends 4 + 3 = 7 px below the card, inside
    // the 10 px margin; a wider shadow needs a larger kShadow.
    for (int i = 1; i <= 4; ++i) {
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 18 + i, 18 + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, 18, 18);
    const qreal inset = (kQrCard - kQrSide) / 2.0;
    const QRectF target = card.adjusted(inset, inset, -inset, -inset);
    // The module size follows from the symbol: 21 modules a side give 250 / 25 = 10 px each, so 20
    // px of white on every side and 210 px of symbol.
    if (m_symbol) {
        // Two modules of white inside the box keep the symbol readable.
        const qreal module = kQrSide / qreal(m_symbol->size() + 4);
        // Smoothing would blend the edges of the modules into grey; it is turned on again
        // afterwards for the rounded cover.
        p.setRenderHint(QPainter::Antialiasing, false);
        m_symbol->paint(p, target.adjusted(2 * module, 2 * module, -2 * module, -2 * module), Qt::black);
        p.setRenderHint(QPainter::Antialiasing);
    } else {
        p.setFont(materialIconFont(200));
        p.setPen(QColor(0x9E, 0x9E, 0x9E));
        p.drawText(target, Qt::AlignCenter, materialIcon(icons::qrCode));
    }
    // Painted last so that it lies over the symbol and the grey sign alike.
    if (m_revoked) {
        p.setPen(Qt::NoPen);
        p.setBrush(tint(AppColors::of(this).error, 0.82));
        p.drawRoundedRect(card, 18, 18);
        p.setPen(Qt::white);
        p.setFont(sized(font(), 32, QFont::Black, 4));
        p.drawText(card, Qt::AlignCenter, u"RÉVOQUÉ"_s);
    }
}

_BadgeDetailSheet::_BadgeDetailSheet(const QJsonObject& badge, const QJsonObject& resa, bool revoked,
                                     QWidget* parent)
    : QFrame(parent), m_badge(badge), m_resa(resa), m_revoked(revoked), m_content(new QWidget) {
    setObjectName(u"badgeSheet"_s);
    badge_look::scrollingBody(this, m_content);

    // The type code gives both the label and the colour, which the header and the "Type" row
    // share.
    const QString code = badges::typeCode(badge);
    const QString typeLabel = badge_look::typeLabel(code);
    const QColor headerColour = _headerColors(code);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(20);
    m_header = new BadgeSheetHeader(headerColour, typeLabel, badges::guestName(badge));
    column->addWidget(m_header);

    // A badge without "codeQr" passes an empty code, which the block accepts.
    m_qr = new BadgeQrBlock(badges::text(badge, "codeQr"_L1).value_or(QString()), revoked);
    column->addWidget(m_qr, 0, Qt::AlignHCenter);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 0, 20, 0);
    body->setSpacing(12);
    column->addLayout(body);

    m_details = new DetailsPanel;
    m_details->setObjectName(u"details"_s);
    auto* rows = new QVBoxLayout(m_details);
    rows->setContentsMargins(16, 10, 16, 10);
    rows->setSpacing(0);
    rows->addWidget(
        new _InfoLine(icons::person, u"Invité"_s, _InfoLine::textValue(badges::guestName(badge))));
    rows->addWidget(new _InfoLine(icons::badge, u"Type"_s, new TypeTag(typeLabel, headerColour)));
    // The rows from here on are optional. The table needs only a value to be present, while the
    // event, the date and the phone are also left out when their text is empty.
    if (const auto table = badges::text(badge, "tableAssignee"_L1))
        rows->addWidget(new _InfoLine(icons::tableRestaurant, u"Table"_s, _InfoLine::textValue(*table)));
    if (const QString event = badges::text(resa, "nomEvenement"_L1).value_or(QString()); !event.isEmpty())
        rows->addWidget(new _InfoLine(icons::celebration, u"Événement"_s, _InfoLine::textValue(event)));
    if (const QString date =
            BadgePdfGenerator::_fmtDate(badges::text(resa, "dateDebut"_L1).value_or(QString()));
        !date.isEmpty())
        rows->addWidget(new _InfoLine(icons::calendarToday, u"Date"_s, _InfoLine::textValue(date)));
    if (const QString phone = badges::text(badge, "telephone"_L1).value_or(QString()); !phone.isEmpty())
        rows->addWidget(new _InfoLine(icons::phone, u"Téléphone"_s, _InfoLine::textValue(phone)));
    body->addWidget(m_details);

    auto* pdf = new _ActionButton(icons::pictureAsPdf, u"Badge PDF"_s, QColor::fromRgba(0xFFFF6600));
    pdf->setObjectName(u"badgePdf"_s);
    // The function is read at the click, not now, so setPdfAction can be called after
    // construction; until then a click does nothing.
    connect(pdf, &QAbstractButton::clicked, this, [this] {
        if (m_pdf)
            m_pdf();
    });
    body->addWidget(pdf);
    auto* whatsApp = new _ActionButton(icons::chat, u"Envoyer via WhatsApp"_s, QColor::fromRgba(0xFF25D366));
    whatsApp->setObjectName(u"whatsapp"_s);
    connect(whatsApp, &QAbstractButton::clicked, this, &_BadgeDetailSheet::_shareWhatsApp);
    body->addWidget(whatsApp);
    m_revokeButton = new _ActionButton(icons::block, u"Révoquer ce badge"_s, &AppColorsData::error);
    m_revokeButton->setObjectName(u"revoquer"_s);
    // Stays hidden until setRevokeAction finds that the badge can be revoked.
    m_revokeButton->hide();
    // The returned task is dropped here. A QCoro task starts at once and runs on without its Task
    // object, so _confirmRevoke itself has to cope with the sheet going away.
    connect(m_revokeButton, &QAbstractButton::clicked, this, [this] { _confirmRevoke(); });
    body->addWidget(m_revokeButton);
}

void _BadgeDetailSheet::setRevokeAction(std::function<void()> action) {
    m_revoke = std::move(action);
    // An empty function counts as no action, so passing one hides the button again.
    m_revokeButton->setVisible(!m_revoked && m_revoke);
}

void _BadgeDetailSheet::closeSheet() {
    if (Navigator* nav = Navigator::instance())
        nav->close(this);
}

QSize _BadgeDetailSheet::sizeHint() const {
    // As tall as its content; the navigator keeps it within the window.
    const QSize content = m_content->sizeHint();
    // Never narrower than 360: content of 300 by 500 gives 360 by 502.
    return {std::max(content.width(), 360), content.height() + 2};
}

// Reads the rows back from the widgets, not from the JSON, so the result is what the panel holds.
// The panel's children include its layout, which the cast to QWidget filters out.
QList<std::pair<QString, QString>> _BadgeDetailSheet::rows() const {
    QList<std::pair<QString, QString>> shown;
    for (QObject* child : m_details->children()) {
        auto* line = qobject_cast<QWidget*>(child);
        if (!line || !line->objectName().startsWith("ligne_"_L1))
            continue;
        // Drops the 6 characters of "ligne_", so "ligne_Table" gives "Table".
        const QString label = line->objectName().mid(6);
        if (auto* value = line->findChild<QLabel*>(u"valeur"_s))
            shown.append({label, value->text()});
        else if (auto* tag = line->findChild<TypeTag*>(u"typeTag"_s))
            shown.append({label, tag->text()});
    }
    return shown;
}

// Filled from badge_look::types() on the first call and kept until the program ends, so the
// returned reference stays valid.
const QMap<QString, QString>& _BadgeDetailSheet::_typeLabels() {
    static const QMap<QString, QString> labels = [] {
        QMap<QString, QString> map;
        for (const badge_look::Type& type : badge_look::types())
            map.insert(type.code, type.label);
        return map;
    }();
    return labels;
}

QColor _BadgeDetailSheet::_headerColors(const QString& code) {
    return badge_look::headerColour(code);
}

// Builds the message line by line; an empty string in the list becomes a blank line once joined.
// The asterisks and underscores are WhatsApp's marks for bold and italic.
QString _BadgeDetailSheet::_whatsAppMessage(const QJsonObject& badge, const QJsonObject& resa) {
    const QString code = badges::typeCode(badge);
    // A type code without a label is shown as the code itself, since it is also the lookup's
    // default.
    QStringList lines{u"*Badge Tavik Event*"_s, QString(), u"Nom : "_s + isolated(badges::guestName(badge)),
                      u"Type : "_s + _typeLabels().value(code, code),
                      u"Événement : "_s +
                          isolated(badges::text(resa, "nomEvenement"_L1).value_or(QString()))};
    // Unlike the fixed lines above, a date, table, phone or code that is absent leaves no line
    // behind. The date's pattern includes the time.
    if (const QString date = badges::formatDate(badges::text(resa, "dateDebut"_L1).value_or(QString()),
                                                u"dd MMM yyyy à HH:mm"_s);
        !date.isEmpty())
        lines << u"Date : "_s + date;
    if (const auto table = badges::text(badge, "tableAssignee"_L1))
        lines << u"Table : "_s + isolated(*table);
    if (const QString phone = badges::text(badge, "telephone"_L1).value_or(QString()); !phone.isEmpty())
        lines << u"Téléphone : "_s + phone;
    if (const QString qr = badges::text(badge, "codeQr"_L1).value_or(QString()); !qr.isEmpty())
        lines << QString() << u"Code QR : "_s + qr;
    lines << QString() << u"Présentez ce badge à l'entrée."_s << QString() << u"_Tavik Event_"_s;
    return lines.join(u'\n');
}

void _BadgeDetailSheet::_shareWhatsApp() {
    // No recipient: the user picks the chat in WhatsApp.
    if (!platform::urlLauncher().openBuiltUrl(whatsAppUrl(_whatsAppMessage(m_badge, m_resa))))
        showSnackBar(u"WhatsApp non disponible sur cet appareil"_s, SnackKind::Error);
}

// The sheet can be destroyed while the dialog is open, so after the co_await its members may be
// reached only through the QPointer, which is then null.
QCoro::Task<> _BadgeDetailSheet::_confirmRevoke() {
    QPointer<_BadgeDetailSheet> self(this);
    auto* dialog = new SheetScaffold(u"Révoquer ce badge ?"_s);
    dialog->setObjectName(u"confirmerRevocation"_s);
    dialog->column()->addWidget(
        textLabel(u"Ce badge ne sera plus valide à l'entrée. Cette action est irréversible."_s,
                  TextStyle::BodyMedium, dialog));
    QPushButton* no = dialog->addAction(u"Annuler"_s);
    no->setObjectName(u"annuler"_s);
    no->setProperty("tone", u"muted"_s);
    // The value given to close() is what the co_await below returns: false here, true for the
    // other button.
    connect(no, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QPushButton* yes = dialog->addAction(u"Révoquer"_s, u"dangerOutlined"_s);
    yes->setObjectName(u"confirmer"_s);
    connect(yes, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // Anything but true counts as a refusal, an invalid QVariant included. The action is tested
    // again because it may have been replaced while the dialog was open.
    if (!answer.toBool() || !self || !self->m_revoke)
        co_return;
    // The sheet neither closes nor turns to its revoked look here; that is left to the action,
    // with closeSheet() at hand.
    self->m_revoke();
}
