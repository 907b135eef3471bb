/*
 * Builds the small widgets, dialogs and form pieces that the event tabs and sheets are put
 * together from. Colours travel as Tint functions and are resolved against the palette when a
 * widget paints or its style is rebuilt, not when it is created. TabStates holds three stacked
 * pages and shows one at a time, while its owner fills the column. The dialogs are coroutines that
 * suspend until their sheet closes and turn its QVariant into a plain result.
 */
#include "features/evenement/screens/event_widgets.h"

#include "core/errors.h"
#include "core/json/json_text.h"
#include "features/evenement/event_icons.h"
#include "platform/visible_text.h"
#include "ui/documents/qr_code.h"
#include "ui/kit/captioned_field.h"
#include "ui/kit/inputs.h"
#include "ui/kit/palette_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/row_canvas.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/progress_ring.h"
#include "ui/widgets/responsive_body.h"
#include "ui/widgets/snack_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace event_widgets {

// Keeps which field to read rather than its colour, so each call gives the value of the palette
// passed in; fixed() ignores that palette.
Tint role(QColor AppColorsData::*field) {
    return [field](const AppColorsData& c) { return c.*field; };
}

Tint fixed(QColor colour) {
    return [colour](const AppColorsData&) { return colour; };
}

// The style is a function of the palette, so the colour can be worked out again when the theme
// changes. The tint is moved into it because it must outlive this call.
void setLabelTint(QLabel* label, Tint tint, int pixels, bool bold) {
    followPalette(label, [tint = std::move(tint), pixels, bold](const AppColorsData& c) {
        return u"color: %1; font-size: %2px; font-weight: %3; background: transparent;"_s.arg(
            cssColor(tint(c)), QString::number(pixels), bold ? u"700"_s : u"400"_s);
    });
}

QLabel* colourLabel(const QString& text, Tint tint, int pixels, bool bold, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    setLabelTint(label, std::move(tint), pixels, bold);
    return label;
}

TintedBox::TintedBox(Tint tint, double fill, double border, QWidget* parent)
    : QFrame(parent), m_tint(std::move(tint)), m_fill(fill), m_border(border) {}

void TintedBox::setTint(Tint tint) {
    m_tint = std::move(tint);
    update();
}

void TintedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_tint(AppColors::of(this));
    p.setBrush(withAlpha(colour, m_fill));
    p.setPen(QPen(withAlpha(colour, m_border), 1));
    // A one pixel pen is centred on its path, so the half pixel inset keeps the whole line inside
    // the widget; without it the outer half would be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// Being checkable, a chip toggles itself on a click before clicked is sent, and nothing here makes
// chips exclusive. The click's handler therefore has to set the checks again, as checkChosen does,
// or a click on the chosen chip would leave it unchecked.
Chip::Chip(const QString& text, Tint tint, char32_t icon, QWidget* parent)
    : QAbstractButton(parent), m_tint(std::move(tint)), m_icon(icon) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Measured in bold even when unchecked, so the chip keeps its width once checked. The 28 is the
// two 14 pixel side margins and the 22 is the icon's 16 plus a gap of 6: a 50 pixel text with an
// icon asks for 100.
QSize Chip::sizeHint() const {
    return {RowCanvas::textWidth(RowCanvas::font(font(), 13, QFont::Bold), text()) + 28 + (m_icon ? 22 : 0),
            34};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorsData c = AppColors::of(this);
    const bool on = isChecked();
    const QColor colour = m_tint(c);
    p.setBrush(on ? withAlpha(colour, 0.15) : c.surface);
    // Being checked comes before having the focus: the gold edge appears on an unchecked chip
    // only.
    p.setPen(QPen(on ? colour : hasFocus() ? c.gold : c.border, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    const QColor ink = on ? colour : c.textMuted;
    QRect box = rect().adjusted(14, 0, -14, 0);
    if (m_icon) {
        p.setFont(materialIconFont(16));
        p.setPen(ink);
        p.drawText(QRect(box.left(), 0, 16, height()), Qt::AlignCenter, materialIcon(m_icon));
        box.setLeft(box.left() + 22);
    }
    p.setFont(RowCanvas::font(font(), 13, on ? QFont::Bold : QFont::Normal));
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

ColourButton::ColourButton(char32_t icon, const QString& text, Tint tint, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_tint(std::move(tint)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The 70 covers the 30 of icon and gap plus 40 at the sides, more than the 60 that painting sets
// aside, so at this width the label is not shortened. A 100 pixel text asks for 170 and is painted
// with 20 free on each side.
QSize ColourButton::sizeHint() const {
    return {RowCanvas::textWidth(RowCanvas::font(font(), 15, QFont::Bold), text()) + 70, 48};
}

void ColourButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint(AppColors::of(this));
    // Disabled is tested first, so a disabled button never shows the pressed shade.
    if (!isEnabled())
        fill = withAlpha(fill, 0.4);
    else if (isDown())
        fill = fill.darker(115);
    p.setPen(hasFocus() ? QPen(AppColors::of(this).textPrimary, 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    const QFont label = RowCanvas::font(font(), 15, QFont::Bold);
    // Sets aside 30 for icon and gap and at least 15 on each side. At a width of 120, a 100 pixel
    // text is cut to 60 with an ellipsis, and the group starts at 15.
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

QPushButton* outlinedButton(char32_t icon, const QString& text, const QString& objectName, Tint tint) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("variant", u"outlined"_s);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    // The icon is a picture already drawn in its colour, which a style sheet cannot recolour, so
    // it is made again here along with the style.
    followPalette(button, [button, icon, tint = std::move(tint)](const AppColorsData& c) {
        button->setIcon(materialQIcon(icon, tint(c), 20));
        return u"QPushButton { color: %1; border-color: %1; }"_s.arg(cssColor(tint(c)));
    });
    return button;
}

// The text is encoded once, as UTF-8, and the widget's size is fixed with a 12 pixel border: a
// side of 200 gives 224. When the text does not fit, m_image stays null, and paintEvent relies on
// that to show a message instead.
QrView::QrView(const QString& text, int side, QWidget* parent) : QWidget(parent), m_text(text), m_side(side) {
    setObjectName(u"qr"_s);
    setFixedSize(side + 24, side + 24);
    if (const std::optional<QrCode> code = QrCode::encodeIfFits(text.toUtf8(), QrCode::Level::M))
        m_image = code->image(8, 0);
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // White whatever the theme, since scanners expect a dark code on a light ground with a clear
    // margin.
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 14, 14);
    if (m_image.isNull()) {
        // A code stored before codes were kept short may hold more than a QR
        // code can: it is still admitted when typed at the gate.
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   u"Code trop long pour un code QR"_s);
        return;
    }
    p.drawImage(QRect(12, 12, m_side, m_side), m_image);
}

Stars::Stars(int rating, int pixels, bool editable, QWidget* parent)
    : QWidget(parent), m_rating(rating), m_pixels(pixels), m_editable(editable) {
    setObjectName(u"etoiles"_s);
    if (editable)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Code and taps both come through here, and both send ratingChanged. The early return keeps a
// handler that sets the same rating back from looping, and means that a tap on the current last
// star changes nothing. The value is not clamped, so callers keep it within 0 to 5.
void Stars::setRating(int rating) {
    if (rating == m_rating)
        return;
    m_rating = rating;
    update();
    emit ratingChanged(rating);
}

QSize Stars::sizeHint() const {
    return {5 * (m_pixels + 4), m_pixels + 4};
}

// Counts from 1, like the ratings. With 20 pixel stars each cell is 24 wide, so star 3 starts at
// 48 and the row is 120 wide. Painting and taps both use these cells, which keeps them in step.
QRect Stars::starRect(int k) const {
    return {(k - 1) * (m_pixels + 4), 0, m_pixels + 4, m_pixels + 4};
}

void Stars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(materialIconFont(m_pixels));
    p.setPen(kAmber);
    for (int k = 1; k <= 5; ++k)
        p.drawText(starRect(k), Qt::AlignCenter,
                   materialIcon(k <= m_rating ? event_icons::star : event_icons::starOutline));
}

void Stars::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_editable)
        return;
    // The cells do not overlap, so one star at most matches; a release outside them leaves the
    // rating alone.
    for (int k = 1; k <= 5; ++k)
        if (starRect(k).contains(event->position().toPoint()))
            setRating(k);
}

// m_column is built on m_content, so m_content must stay declared before it in the class: members
// are initialised in the order of declaration.
TabStates::TabStates(QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_loading(new QWidget),
      m_error(colourLabel(QString(), role(&AppColorsData::error), 14)), m_content(new QWidget),
      m_column(new QVBoxLayout(m_content)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    auto* ring = new QVBoxLayout(m_loading);
    m_loading->setObjectName(u"chargement"_s);
    ring->addWidget(new ProgressRing(32, 3, QColor()), 0, Qt::AlignCenter);
    // The order in which pages are added sets the indexes that the show methods use: 0 for
    // loading, 1 for the error, 2 for the content.
    m_stack->addWidget(m_loading);

    m_error->setObjectName(u"erreur"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(20, 0, 20, 0);
    m_stack->addWidget(m_error);

    auto* scroll = new QScrollArea;
    // Makes the content take the width of the view, so that rows wrap or shrink to it; the
    // horizontal bar is off, so anything wider could not be reached by one.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(u"contenu"_s);
    m_column->setContentsMargins(20, 16, 20, 16);
    m_column->setSpacing(12);
    scroll->setWidget(m_content);
    m_stack->addWidget(scroll);
}

void TabStates::showLoading() {
    m_stack->setCurrentIndex(0);
}

void TabStates::showError(std::exception_ptr error) {
    m_error->setText(u"Erreur : "_s + errorMessage(error));
    m_stack->setCurrentIndex(1);
}

// Only switches the page. The column keeps its widgets while another page shows, so a caller that
// rebuilds it calls clearColumn() first.
void TabStates::showContent() {
    m_stack->setCurrentIndex(2);
}

void TabStates::clearColumn() {
    clearLayout(m_column);
}

void clearLayout(QLayout* layout) {
    // Taking an item moves the others down, so index 0 is taken until none is left.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once (a click on it may still be running), deleted later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            // Emptied before it goes, because deleting a layout does not delete the widgets it
            // arranges.
            clearLayout(l);
            l->deleteLater();
        }
        delete item;
    }
}

void TabStates::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Replaces the side margins set in the constructor, following the tab's own width at each
    // resize.
    const int pad = int(responsiveHPad(double(width())));
    m_column->setContentsMargins(pad, 16, pad, 16);
}

// Returned without a parent, for the caller to place. The value label has the same object name in
// every figure, so it has to be looked up through its box.
QWidget* statFigure(const QString& value, const QString& label, Tint tint, const QString& objectName) {
    auto* box = new QWidget;
    box->setObjectName(objectName);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* v = colourLabel(value, std::move(tint), 22, true);
    v->setObjectName(u"valeur"_s);
    v->setAlignment(Qt::AlignCenter);
    QLabel* l = colourLabel(label, role(&AppColorsData::textMuted), 11);
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(v);
    column->addWidget(l);
    return box;
}

// The title is taken by value because a coroutine may outlive its caller's arguments: a reference
// could dangle once it suspends.
QCoro::Task<std::optional<QString>> pickTime(QString title) {
    auto* sheet = new SheetScaffold(title);
    sheet->setObjectName(u"choixHeure"_s);
    auto* edit = new QTimeEdit(QTime::currentTime());
    edit->setObjectName(u"heure"_s);
    edit->setDisplayFormat(u"HH:mm"_s);
    sheet->column()->addWidget(edit);
    QPushButton* cancel = sheet->addAction(u"Annuler"_s);
    QPushButton* ok = sheet->addAction(u"OK"_s);
    ok->setObjectName(u"ok"_s);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->close(); });
    // Hours and minutes are padded to two digits, so five past nine is returned as "09:05".
    QObject::connect(ok, &QPushButton::clicked, sheet,
                     [sheet, edit] { sheet->close(edit->time().toString(u"HH:mm"_s)); });
    const QVariant picked = co_await sheet->openAsDialog();
    // Cancel closes the sheet without a time, and an invalid QVariant is how that is told apart
    // from a picked one.
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toString();
}

QCoro::Task<bool> confirm(QString title, QString text, QString action) {
    auto* dialog = new SheetScaffold(title);
    dialog->setObjectName(u"confirmation"_s);
    QLabel* body = textLabel(text, TextStyle::BodyMedium);
    dialog->column()->addWidget(body);
    QPushButton* cancel = dialog->addAction(u"Annuler"_s);
    cancel->setObjectName(u"annuler"_s);
    QPushButton* ok = dialog->addAction(action, u"danger"_s);
    ok->setObjectName(u"confirmer"_s);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(false); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(true); });
    const QVariant answer = co_await dialog->openAsDialog();
    // An invalid QVariant converts to false, so a dialog closed without an answer counts as a
    // refusal.
    co_return answer.toBool();
}

namespace {

// A null value and an absent key both give none, so callers need not tell them apart.
std::optional<QString> textOf(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return json_text::plain(v);
}

} // namespace

std::optional<QString> espaceIdOf(const QJsonObject& reservation) {
    return textOf(reservation.value(u"espaceId"_s));
}

// The flat key wins whenever it is present and not null. Otherwise the nested object is read;
// toObject() gives an empty object for a missing or different kind of value, so that case ends as
// none without a check of its own.
std::optional<QString> espaceNomOf(const QJsonObject& reservation) {
    if (auto nom = textOf(reservation.value(u"espaceNom"_s)))
        return nom;
    return textOf(reservation.value(u"espace"_s).toObject().value(u"nom"_s));
}

std::optional<QString> optionalText(const QString& raw) {
    const QString text = raw.trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Catches whatever is thrown, so that changeAndReload always goes on to its reload. The change has
// to do its work before it returns: a failure that comes later would not be caught here.
void runChange(const std::function<void()>& change) {
    try {
        change();
    } catch (...) {
        showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
    }
}

// Sets up the edit it is given and returns that same one, so it can be used inside a larger
// expression.
QLineEdit* iconField(QLineEdit* edit, const QString& name, const QString& caption, char32_t icon) {
    edit->setObjectName(name);
    edit->setPlaceholderText(caption);
    edit->addAction(materialQIcon(icon, AppColors::textMuted(), 18), QLineEdit::LeadingPosition);
    return edit;
}

CaptionedField* phoneField(QLineEdit* edit, const QString& name, const QString& caption) {
    iconField(edit, name, caption, event_icons::phone);
    acceptPhone(edit);
    return new CaptionedField(QString(), edit);
}

// Chips are appended to the list, which should come in empty: checkChosen matches chips to values
// by position, and earlier entries would shift them.
QWidget* chipFlow(qsizetype count, const std::function<Chip*(qsizetype)>& make,
                  const std::function<void(qsizetype)>& choose, QList<QAbstractButton*>& chips) {
    auto* host = new QWidget;
    auto* flow = new FlowLayout(host, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < count; ++i) {
        Chip* chip = make(i);
        flow->addWidget(chip);
        chips << chip;
        // Copies the function and the index, since the reference and the loop variable are gone by
        // the time a click arrives.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [choose, i] { choose(i); });
    }
    return host;
}

void addSubmit(QVBoxLayout* body, QPushButton* submit, const QString& name, QLineEdit* required) {
    submit->setObjectName(name);
    submit->setMinimumHeight(48);
    // Starts disabled and is looked at again only when the text changes, so a text set before this
    // call does not enable it.
    submit->setEnabled(false);
    body->addWidget(submit);
    QObject::connect(required, &QLineEdit::textChanged, submit,
                     [submit](const QString& text) { submit->setEnabled(!showsNothing(text)); });
}

void pickTimeInto(QLineEdit* field, QString title) {
    // The field and title are parameters, not captures: a coroutine keeps its parameters, while
    // captures would go with this temporary lambda at the first suspension. The QPointer turns
    // null if the field is deleted while the dialog is open.
    [](QPointer<QLineEdit> target, QString title) -> QCoro::Task<> {
        const std::optional<QString> picked = co_await pickTime(title);
        if (picked && target)
            target->setText(*picked);
    }(field, std::move(title));
}

QVBoxLayout* detailHeader(QVBoxLayout* body, const QColor& colour, char32_t icon, const QString& kind,
                          const QString& name, const QString& nameObject) {
    auto* header = new TintedBox(fixed(colour), 1.0, 1.0);
    header->setObjectName(u"entete"_s);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(16, 16, 16, 16);
    if (icon)
        head->addWidget(new IconLabel(icon, 28, QColor(Qt::white)), 0, Qt::AlignHCenter);
    QLabel* kindLabel = colourLabel(kind.toUpper(), fixed(Qt::white), 12, true);
    QFont spaced = kindLabel->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    kindLabel->setFont(spaced);
    // Created empty because showInLines sets the name itself, fitting it to the lines allowed.
    QLabel* nameLabel = colourLabel({}, fixed(Qt::white), 22, true);
    nameLabel->setObjectName(nameObject);
    // Two lines at most: the code below stays in view on a low window.
    showInLines(nameLabel, name, 2);
    for (QLabel* l : {kindLabel, nameLabel}) {
        l->setAlignment(Qt::AlignCenter);
        head->addWidget(l);
    }
    body->addWidget(header);
    return head;
}

// Installs a new layout on the host, which must not have one yet, as Qt refuses a second. The
// caller's texts go below the icon in the returned column.
QVBoxLayout* emptyColumn(QWidget* host, const QString& name, char32_t icon) {
    host->setObjectName(name);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 32, 0, 32);
    column->addWidget(new IconLabel(icon, 48, &AppColorsData::textMuted), 0, Qt::AlignHCenter);
    return column;
}

} // namespace event_widgets
