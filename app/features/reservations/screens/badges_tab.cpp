/*
 * Shows a reservation's badges as figures, a creation form and a list inside one scrolling column,
 * and starts creation, revocation and PDF export from there. The badges come from a provider bound
 * once the tab is visible with an id; its values go to _show, which switches between the loading,
 * error, empty and filled displays. Creation and revocation do not edit the list: they invalidate
 * the provider of the reservation they were started for. Both are coroutines that may still be
 * waiting when the tab goes away, so they hold it by QPointer and check after the wait before
 * using it.
 */
#include "features/reservations/screens/badges_tab.h"

#include "core/api/api_client.h"
#include "core/format/bidi_text.h"
#include "features/reservations/badge_pdf_generator.h"
#include "features/reservations/badges_api.h"
#include "features/reservations/badges_provider.h"
#include "features/reservations/screens/badge_detail_sheet.h"
#include "features/reservations/screens/badge_look.h"
#include "features/reservations/screens/icons.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/form_widgets.h"
#include "ui/kit/inputs.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/kit/submitter.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using badge_look::tint;

namespace {

// The card's boxes, from the fonts of its texts.
struct CardMetrics {
    // The fonts must stay declared before the heights: members are initialised in declaration
    // order, and the heights are measured from the fonts.
    QFont name, tag, chip, small;
    int nameHeight, chipHeight;
    static constexpr int kPadX = 14, kPadY = 12, kTile = 40, kLineGap = 6;

    explicit CardMetrics(const QFont& base)
        : name(RowCanvas::font(base, 14, QFont::DemiBold)), tag(RowCanvas::font(base, 11, QFont::Bold)),
          chip(RowCanvas::font(base, 11, QFont::DemiBold)),
          small(RowCanvas::font(base, TextStyle::BodySmall)), nameHeight(QFontMetrics(name).height()),
          chipHeight(std::max(QFontMetrics(chip).height(), QFontMetrics(small).height()) + 6) {}
    // The taller of the tile and the two text lines decides. With a name 18 high and a chip 20
    // high, the text takes 18 + 6 + 20 = 44, more than the tile's 40, so the card is 24 + 44 = 68
    // high.
    int height() const { return 2 * kPadY + std::max(kTile, nameHeight + kLineGap + chipHeight); }
};

} // namespace

// Measured with the same CardMetrics as paint(), so a change to a font or padding there moves the
// row height and the drawing together.
QSize BadgeCard::size(const QFont& font) const {
    return {300, CardMetrics(font).height()};
}

// Lays the card out from both ends towards the middle: tile on the left, chevron on the right, and
// the two text lines in what remains. On a card 300 wide starting at 0, the tile covers 14 to 53,
// the chevron starts at 262, and the text runs from 66 to 254, which is 188 wide.
void BadgeCard::paint(RowCanvas& canvas, const QJsonObject& badge) const {
    const CardMetrics m(canvas.view().font());
    const AppColorsData& c = canvas.colors();
    const badge_look::State state = badge_look::state(badge, c);
    const QString code = badges::typeCode(badge);
    const QColor typeColour = _BadgesTab::_badgeColors(code, c);

    const QRect card = canvas.rect();
    const QColor fill = state.revoked ? c.surface : c.card;
    // Focus wins over hover, so the keyboard position stays visible under the mouse.
    const QColor border = canvas.state().focused   ? c.gold
                          : canvas.state().hovered ? tint(c.gold, 0.5)
                                                   : c.border;
    canvas.panel(card, 14, canvas.state().pressed ? lerpColor(fill, c.textPrimary, 0.06) : fill, border);
    const QRect inner =
        card.adjusted(CardMetrics::kPadX, CardMetrics::kPadY, -CardMetrics::kPadX, -CardMetrics::kPadY);

    const QRect tile(inner.left(), inner.top() + (inner.height() - CardMetrics::kTile) / 2,
                     CardMetrics::kTile, CardMetrics::kTile);
    canvas.panel(tile, 10, tint(state.tileColour, 0.10));
    canvas.icon("icone", tile, state.tileIcon, 22, state.tileColour);

    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
    // the + 1 wherever a neighbour is placed from it.
    const QRect chevron(inner.right() + 1 - 24, inner.top() + (inner.height() - 24) / 2, 24, 24);
    canvas.icon("", chevron, icons::chevronRight, 22, c.textMuted);

    const int left = tile.right() + 1 + 12;
    const int right = chevron.left() - 8;
    const int width = std::max(0, right - left);
    const int top =
        inner.top() + (inner.height() - (m.nameHeight + CardMetrics::kLineGap + m.chipHeight)) / 2;

    // First line: the name, cut before the type tag, which keeps its room.
    const QString label = badge_look::typeLabel(code);
    // The tag takes at most half the line, and the name gets the rest less an 8 px gap. In a width
    // of 188, a label 50 wide makes a tag of 62 and leaves the name up to 118.
    const int tagWidth = std::min(RowCanvas::textWidth(m.tag, label) + 12, width / 2);
    const int tagHeight = QFontMetrics(m.tag).height() + 4;
    QFont nameFont = m.name;
    nameFont.setStrikeOut(state.revoked);
    const QString name = badges::guestName(badge);
    const int nameWidth = std::max(0, std::min(RowCanvas::textWidth(nameFont, name), width - tagWidth - 8));
    const QRect nameBox = canvas.text("nom", QRect(left, top, nameWidth, m.nameHeight), name, nameFont,
                                      state.revoked ? c.textMuted : c.textPrimary);
    // The tag follows the box returned for the name, not the width reserved for it. With an empty
    // box it starts at the left edge, without the gap.
    const QRect tag(nameBox.isEmpty() ? left : nameBox.right() + 1 + 8, top + (m.nameHeight - tagHeight) / 2,
                    tagWidth, tagHeight);
    canvas.panel(tag, 6, tint(typeColour, 0.10));
    canvas.text("type", tag.adjusted(6, 0, -6, 0), label, m.tag, typeColour, Qt::AlignCenter);

    // Second line: the status chip, then the table.
    const int chipTop = top + m.nameHeight + CardMetrics::kLineGap;
    // The 34 px around the text are 8 of padding, a 14 px icon, a gap of 4 and 8 of padding. A
    // text 60 wide gives a chip of 94; its text box starts 26 px in and is 64 wide, so it ends 4
    // px before the chip does.
    const int chipWidth = std::min(14 + 4 + RowCanvas::textWidth(m.chip, state.text) + 16, width);
    const QRect chip(left, chipTop, chipWidth, m.chipHeight);
    canvas.panel(chip, 8, tint(state.chipColour, 0.10));
    canvas.icon("", QRect(chip.left() + 8, chip.top() + (chip.height() - 14) / 2, 14, 14), state.chipIcon, 13,
                state.chipColour);
    canvas.text("statut", QRect(chip.left() + 8 + 14 + 4, chip.top(), chip.width() - 30, chip.height()),
                state.text, m.chip, state.chipColour);
    // A badge without a table draws nothing here. The width is clamped at zero because a long
    // status chip can leave no room before the chevron.
    if (const auto table = badges::text(badge, "tableAssignee"_L1)) {
        const int tableLeft = chip.right() + 1 + 10;
        canvas.text("table", QRect(tableLeft, chipTop, std::max(0, right - tableLeft), m.chipHeight),
                    u"Table "_s + isolated(*table), m.small, c.textMuted);
    }
}

BadgeList::BadgeList(QWidget* parent) : RecordList<QJsonObject>(std::make_unique<BadgeCard>(), parent) {
    setObjectName(u"badges"_s);
    setRowGap(kGap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed vertical policy makes the layout keep to the size hint, so the list grows or
    // shrinks only when updateGeometry() has the hint read again.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The page scrolls; the list is as tall as its rows.
    connect(&model(), &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

// Each row counts its gap, the last one included: three cards 68 high give 3 * 78 = 234, and an
// empty list gives 0.
QSize BadgeList::sizeHint() const {
    const int row = painter().size(font()).height() + kGap;
    return {painter().size(font()).width(), count() * row};
}

_StatChip::_StatChip(QColor AppColorsData::*colour, const QString& label, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_label(label), m_value(u"0"_s) {}

void _StatChip::setValue(const QString& value) {
    m_value = value;
    update();
}

namespace {

// Shared by sizeHint() and paintEvent(), so the value is drawn in the font it was measured in.
QFont statValueFont(const QFont& base) {
    return RowCanvas::font(base, 22, QFont::ExtraBold);
}

} // namespace

QSize _StatChip::sizeHint() const {
    const QFont value = statValueFont(font());
    const QFont label = RowCanvas::font(font(), TextStyle::BodySmall);
    return {std::max(RowCanvas::textWidth(value, m_value), RowCanvas::textWidth(label, m_label)) + 16,
            QFontMetrics(value).height() + 2 + QFontMetrics(label).height()};
}

// Centres value and label as one block, using the hint's height: a hint of 44 in a widget 60 high
// starts at 8. The palette is read on each paint and the colour is kept as a member pointer, so a
// repaint after a theme change picks up the new colour.
void _StatChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AppColorsData c = AppColors::of(this);
    const QFont value = statValueFont(font());
    const QFont label = RowCanvas::font(font(), TextStyle::BodySmall);
    const int valueHeight = QFontMetrics(value).height();
    const int top = (height() - sizeHint().height()) / 2;
    p.setFont(value);
    p.setPen(c.*m_colour);
    p.drawText(QRect(0, top, width(), valueHeight), Qt::AlignCenter | Qt::TextSingleLine, m_value);
    p.setFont(label);
    p.setPen(c.textMuted);
    p.drawText(QRect(0, top + valueHeight + 2, width(), QFontMetrics(label).height()),
               Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

BadgeTypeChip::BadgeTypeChip(const QString& code, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_code(code) {
    setObjectName(u"type_"_s + code);
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Measured in bold even when the chip is unselected and drawn in normal weight, so selecting a
// chip does not change its width and reflow the row.
QSize BadgeTypeChip::sizeHint() const {
    return {RowCanvas::textWidth(RowCanvas::font(font(), 13, QFont::Bold), text()) + 28, 32};
}

void BadgeTypeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorsData c = AppColors::of(this);
    const bool on = isChecked();
    const QColor colour = _BadgesTab::_badgeColors(m_code, c);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(on ? tint(colour, 0.15) : c.surface);
    // Selection wins over focus: a focused chip shows the gold outline only while it is not the
    // selected one.
    p.setPen(QPen(on ? colour : hasFocus() ? c.gold : c.border, 1));
    p.drawRoundedRect(box, 16, 16);
    p.setFont(RowCanvas::font(font(), 13, on ? QFont::Bold : QFont::Normal));
    p.setPen(on ? colour : c.textMuted);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// Builds the whole tab hidden-state first: figures, messages and list stay hidden until _show()
// has a value. The widgets made in the initialiser list have no parent yet and get one when they
// join a layout. m_name has to be declared before m_nameField, which wraps it and validates it.
_BadgesTab::_BadgesTab(const QString& reservationId, const QJsonObject& record, QWidget* parent)
    : QWidget(parent), m_record(record), m_type(u"STANDARD"_s), m_submit(new Submitter(this)),
      m_column(new QVBoxLayout), m_figures(new QFrame),
      m_exportAll(
          iconToolButton(icons::pictureAsPdf, u"Exporter tous les badges"_s, u"exporterTous"_s, nullptr)),
      m_name(iconLineEdit(u"nomInvite"_s, icons::person)),
      m_nameField(
          new CaptionedField(u"Nom de l'invité"_s, m_name, checks::required(m_name, u"Champ requis"_s))),
      m_phone(iconLineEdit(u"telephone"_s, icons::phone)),
      m_table(iconLineEdit(u"table"_s, icons::tableRestaurant)),
      m_generate(
          new BusyButton(u"Générer le badge"_s, u"generer"_s, materialQIcon(icons::qrCode, Qt::white, 20))),
      m_loading(new QWidget), m_error(textLabel(u"Erreur"_s, TextStyle::BodyMuted)),
      m_empty(textLabel(u"Aucun badge créé"_s, TextStyle::BodyMuted)), m_list(new BadgeList) {
    auto* content = new QWidget;
    // The column is installed on the content before anything is added, so the widgets added later
    // become children of the content.
    content->setLayout(m_column);
    m_column->setContentsMargins(20, 16, 20, 16);
    m_column->setSpacing(12);
    badge_look::scrollingBody(this, content);

    // Figures, once the list is loaded.
    auto* figures = static_cast<QFrame*>(m_figures);
    figures->setObjectName(u"chiffres"_s);
    figures->setProperty("card", u"true"_s);
    auto* figuresRow = new QHBoxLayout(figures);
    figuresRow->setContentsMargins(12, 12, 8, 12);
    // _show() and figures() address these by index: 0 is the total, 1 the entered, 2 the rate.
    // Keep the order.
    m_stats = {new _StatChip(&AppColorsData::gold, u"Badges"_s),
               new _StatChip(&AppColorsData::success, u"Entrés"_s),
               new _StatChip(&AppColorsData::info, u"Taux"_s)};
    for (_StatChip* stat : std::as_const(m_stats))
        figuresRow->addWidget(stat, 1);
    m_exportAll->setProperty("accentIcon", true);
    figuresRow->addWidget(m_exportAll, 0, Qt::AlignVCenter);
    m_column->addWidget(figures);
    // The explicit hide also serves as a flag: badges() and figures() take a hidden figures card
    // to mean that no list is loaded.
    figures->hide();

    // Creation.
    auto* card = new QFrame;
    card->setObjectName(u"creation"_s);
    card->setProperty("card", u"true"_s);
    auto* form = new QVBoxLayout(card);
    form->setContentsMargins(16, 16, 16, 16);
    form->setSpacing(12);
    form->addWidget(textLabel(u"Créer un badge invité"_s, TextStyle::TitleSmall));
    form->addWidget(m_nameField);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    pair->addWidget(new CaptionedField(u"Téléphone (opt.)"_s, m_phone), 1);
    pair->addWidget(new CaptionedField(u"Table (opt.)"_s, m_table), 1);
    form->addLayout(pair);
    auto* chipsHost = new QWidget;
    auto* chips = new FlowLayout(chipsHost, 8);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const badge_look::Type& type : _badgeTypes()) {
        auto* chip = new BadgeTypeChip(type.code, type.label);
        chips->addWidget(chip);
        m_chips << chip;
        // Connected to clicked, which setChecked() does not emit, so selectType() can update the
        // chips without calling itself again. The code is captured by copy.
        connect(chip, &QAbstractButton::clicked, this, [this, code = type.code] { selectType(code); });
    }
    form->addWidget(chipsHost);
    m_generate->setLook(BusyButton::Look::Leading);
    form->addWidget(m_generate);
    m_column->addWidget(card);
    // Has to come after the loop that fills m_chips, otherwise the default type would be set with
    // no chip checked.
    selectType(m_type);

    // The list and its states.
    m_loading->setObjectName(u"chargement"_s);
    auto* ring = new QHBoxLayout(m_loading);
    ring->setContentsMargins(0, 24, 0, 24);
    ring->addWidget(new ProgressRing(32, 3, QColor()), 0, Qt::AlignCenter);
    m_column->addWidget(m_loading);
    for (QLabel* message : {m_error, m_empty}) {
        message->setAlignment(Qt::AlignCenter);
        message->setContentsMargins(0, 24, 0, 24);
        message->hide();
        m_column->addWidget(message);
    }
    m_error->setObjectName(u"erreur"_s);
    m_empty->setObjectName(u"aucunBadge"_s);
    m_list->hide();
    m_column->addWidget(m_list);
    m_column->addStretch(1);

    m_submit->addButton(m_generate);
    // The message passed in is ignored; the text shown is derived from the exception itself.
    m_submit->setOnFailure([](const QString&, std::exception_ptr failure) {
        showSnackBar(erreurMessage(failure), SnackKind::Error);
    });
    connect(m_generate, &QPushButton::clicked, this, [this] { _createBadge(); });
    // The list is read from the binding at the moment of the click, so the export covers the
    // badges then loaded, or an empty list when there is no value.
    connect(m_exportAll, &QToolButton::clicked, this, [this] { _exportAll(m_badges.value().valueOr({})); });
    connect(m_list, &ListView::rowActivated, this,
            [this](int row) { _showBadgeDetail(m_list->record(row)); });

    // Comes last because it can reach follow(), which relies on everything above. The tab is not
    // visible during construction, so the binding itself waits for showEvent().
    setReservationId(reservationId);
}

_BadgesTab::~_BadgesTab() = default;

// An id set while the tab is hidden is only stored; the next showEvent() calls follow() and picks
// it up.
void _BadgesTab::setReservationId(const QString& id) {
    if (id == m_reservationId)
        return;
    m_reservationId = id;
    follow();
}

void _BadgesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

// Replaces the side margins set in the constructor with ones that depend on the width; the
// vertical margins stay at 16.
void _BadgesTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int pad = int(responsiveHPad(double(width())));
    m_column->setContentsMargins(pad, 16, pad, 16);
}

void _BadgesTab::follow() {
    // The list loads when the tab is first shown for a reservation.
    if (m_reservationId.isEmpty() || !isVisible())
        return;
    if (m_badges.isBound()) {
        m_badges.update();
        return;
    }
    // Bound only once; later calls go through update() above. The key is a function that reads
    // m_reservationId when called, so it gives the current id and not the one at binding time.
    m_badges.bind(
        this, badgesProvider, [this] { return m_reservationId; },
        [this](const AsyncValue<QList<QJsonObject>>& value) { _show(value); });
}

// Sets the visibility of every part from one value, so an earlier state leaves nothing behind. A
// loaded but empty list shows the figures at zero and the empty message, without the export
// button. While loading or after an error the model keeps its old records, and badges() hides them
// from callers.
void _BadgesTab::_show(const AsyncValue<QList<QJsonObject>>& value) {
    const AsyncDisplay display = value.display();
    const bool loaded = display == AsyncDisplay::Data;
    const QList<QJsonObject> list = loaded ? value.value() : QList<QJsonObject>();
    m_loading->setVisible(display == AsyncDisplay::Loading);
    m_error->setVisible(display == AsyncDisplay::Error);
    m_figures->setVisible(loaded);
    m_empty->setVisible(loaded && list.isEmpty());
    m_list->setVisible(loaded && !list.isEmpty());
    if (!loaded)
        return;
    const badges::Figures f = badges::figures(list);
    m_stats[0]->setValue(QString::number(f.total));
    m_stats[1]->setValue(QString::number(f.entered));
    m_stats[2]->setValue(QString::number(f.rate) + u'%');
    m_exportAll->setVisible(f.total > 0);
    // Runs for an empty list too, which clears the rows of the previous value.
    m_list->model().setRecords(list);
}

// Makes the chips exclusive. A click on the selected chip first unchecks it, as for any checkable
// button, and this loop checks it again, so one type stays chosen.
void _BadgesTab::selectType(const QString& code) {
    m_type = code;
    for (BadgeTypeChip* chip : std::as_const(m_chips))
        chip->setChecked(chip->code() == code);
}

bool _BadgesTab::isBusy() const {
    return m_submit->isBusy();
}

QList<QJsonObject> _BadgesTab::badges() const {
    // isHidden() reports whether the card itself was hidden, not whether it is on screen, so the
    // answer holds while another tab is in front.
    return m_figures->isHidden() ? QList<QJsonObject>() : m_list->model().records();
}

QStringList _BadgesTab::figures() const {
    if (m_figures->isHidden())
        return {};
    return {m_stats[0]->value(), m_stats[1]->value(), m_stats[2]->value()};
}

// The type is left alone, so the next badge starts with the type last chosen.
void _BadgesTab::clearFields() {
    m_name->clear();
    m_phone->clear();
    m_table->clear();
}

namespace {

// The picture of a data URI: the Base64 after its last comma.
QImage dataUriPicture(const QString& uri) {
    // Base64 contains no comma, so the last section is the data: "data:image/png;base64,QUJD"
    // gives "QUJD". A text without a comma is taken whole.
    const QByteArray encoded = uri.section(u',', -1).toLatin1();
    // Without the abort flag Qt skips invalid characters and returns damaged bytes in place of an
    // error.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding |
                                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(u"L'image du badge n'est pas lisible"_s);
    // Valid Base64 that is not a picture gives a null image and no exception; QrPicture then
    // paints only its white square.
    return QImage::fromData(*decoded);
}

// The parameters are taken by value because they live in the coroutine's frame across the wait;
// references could dangle by then.
QCoro::Task<> createBadge(Submitter::Guard guard, QString reservationId, BadgesApi::Creation creation,
                          QPointer<_BadgesTab> tab) {
    BadgesApi api(apiClient());
    const BadgesApi::Created created = co_await api.creer(reservationId, creation);
    // Has to stay between the wait and the first use of the tab, which may have closed in the
    // meantime.
    guard.check();
    // By now the badge exists on the server. Clearing the form and refreshing the list before the
    // picture is decoded means that an unreadable picture still leaves the new badge listed and
    // the form empty.
    tab->clearFields();
    providers().invalidate(badgesProvider(reservationId));
    // An answer without a picture is a success that simply opens no dialog; with a picture, the
    // badge must be an object because the dialog takes its title and type from it.
    if (!created.qrImage)
        co_return;
    if (!created.badgeIsObject)
        throw FormatError(u"Le badge créé n'est pas un objet"_s);
    tab->_showQrDialog(dataUriPicture(*created.qrImage), created.badge);
}

// The failure is stored so that one check of the tab covers both outcomes: once it is closed,
// neither the message nor the refresh happens. The reservation id is a copy, so the refresh
// targets the right list even if the tab has moved to another reservation.
QCoro::Task<> revokeBadge(QPointer<QWidget> tab, QString reservationId, QString badgeId) {
    std::exception_ptr failure;
    try {
        co_await BadgesApi(apiClient()).revoquer(badgeId, reservationId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!Submitter::isOpen(tab))
        co_return;
    if (failure)
        showSnackBar(erreurMessage(failure), SnackKind::Error);
    else
        providers().invalidate(badgesProvider(reservationId));
}

// The backend's QR picture on a white rounded square.
class QrPicture : public QWidget {
public:
    explicit QrPicture(QImage picture, QWidget* parent = nullptr)
        : QWidget(parent), m_picture(std::move(picture)) {
        setObjectName(u"qrImage"_s);
        // 224 is the 200 px picture plus a white margin of 12 on each side.
        setFixedSize(224, 224);
    }
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(rect(), 12, 12);
        if (!m_picture.isNull())
            p.drawImage(QRect(12, 12, 200, 200), m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

QCoro::Task<bool> _BadgesTab::_createBadge() {
    // A badge carries a name: an empty or blank one is refused under the field.
    if (!m_nameField->validate())
        return Submitter::refused();
    BadgesApi::Creation creation{m_name->text(), m_phone->text(), m_type, m_table->text()};
    // The lambda is not a coroutine: it copies its captures into createBadge's parameters, so
    // nothing depends on it during the wait. The field texts were copied above, so typing during
    // the request does not change what is sent.
    return m_submit->run([guard = m_submit->guard(), id = m_reservationId, creation, tab = QPointer(this)] {
        return createBadge(guard, id, creation, tab);
    });
}

void _BadgesTab::_showQrDialog(const QImage& picture, const QJsonObject& badge) {
    auto* dialog = new SheetScaffold;
    dialog->setObjectName(u"qrDialog"_s);
    // A long name takes two lines at most, as on the badge's sheet: the code stays in view.
    showInLines(dialog->title(), badges::text(badge, "nomInvite"_L1).value_or(u"Badge"_s), 2);
    dialog->title()->setVisible(true);
    // On a low window the picture and its type scroll, never overlap.
    QVBoxLayout* body = scrollingColumn(dialog->column());
    body->addWidget(new QrPicture(picture, dialog), 0, Qt::AlignHCenter);
    // This shows the raw type code, not the label used on the chips.
    QLabel* type = textLabel(badges::typeCode(badge), TextStyle::SectionTitle, dialog);
    type->setObjectName(u"qrType"_s);
    type->setAlignment(Qt::AlignCenter);
    body->addWidget(type);
    QPushButton* close = dialog->addAction(u"Fermer"_s);
    close->setObjectName(u"fermer"_s);
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    // The dialog is passed as a parameter and not captured: the temporary lambda dies at the end
    // of this statement, along with any captures, while parameters stay in the coroutine's frame.
    [](SheetScaffold* shown) -> QCoro::Task<> { co_await shown->openAsDialog(); }(dialog);
}

// A QCoro task starts at once and runs on after its returned object is dropped, so the result can
// be ignored here.
void _BadgesTab::_revoquer(const QString& badgeId) {
    revokeBadge(QPointer<QWidget>(this), m_reservationId, badgeId);
}

// The record is copied so the generator does not read the tab later. The lambda is a coroutine
// that reads its captures through the closure; it has no co_await, so it is done with them before
// it returns. Adding a wait would require the closure to live longer.
void _BadgesTab::_exportOne(const QJsonObject& badge) {
    const QJsonObject resa = m_record;
    BadgePdfGenerator::showExportSheet(
        this, [badge, resa]() -> QCoro::Task<Document> { co_return BadgePdfGenerator::single(badge, resa); },
        badges::singleFileName(badge));
}

void _BadgesTab::_exportAll(const QList<QJsonObject>& list) {
    const QJsonObject resa = m_record;
    BadgePdfGenerator::showExportSheet(
        this, [list, resa]() -> QCoro::Task<Document> { co_return BadgePdfGenerator::all(list, resa); },
        badges::allFileName(m_record, m_reservationId));
}

void _BadgesTab::_showBadgeDetail(const QJsonObject& badge) {
    Navigator* nav = Navigator::instance();
    // Leaves before the sheet is created, so no sheet is left without an owner.
    if (!nav)
        return;
    const bool revoked = badges::isRevoked(badge);
    // The tab and the sheet can disappear independently, so each action checks them separately.
    // The sheet is closed first, then the tab acts if it still exists.
    QPointer<_BadgesTab> self(this);
    auto* sheet = new _BadgeDetailSheet(badge, m_record, revoked);
    QPointer<_BadgeDetailSheet> shown(sheet);
    sheet->setPdfAction([self, shown, badge] {
        if (shown)
            shown->closeSheet();
        if (self)
            self->_exportOne(badge);
    });
    // A revoked badge gets no revoke action; its PDF can still be exported.
    if (!revoked)
        sheet->setRevokeAction([self, shown, id = badges::text(badge, "id"_L1).value_or(QString())] {
            if (shown)
                shown->closeSheet();
            if (self)
                self->_revoquer(id);
        });
    [](Navigator* on, QWidget* content) -> QCoro::Task<> { co_await on->showBottomSheet(content); }(nav,
                                                                                                    sheet);
}
