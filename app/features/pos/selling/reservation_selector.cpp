/*
 * Lets the user pick the reservation an order is linked to, in a sheet filled from the backend.
 * chooseReservation waits for the request, keeps the entries that are objects, opens the sheet and
 * waits again for its result. The sheet closes with the text "unlink" or with a map holding an id
 * and a label; another result leaves the choice at Kind::None. The painter and the result both go
 * through reservationId and reservationLabel, so the row marked as linked is found by the same
 * text the caller received.
 */
#include "features/pos/selling/reservation_selector.h"
#include "core/format/bidi_text.h"
#include "features/pos/pos_icons.h"

#include "core/api/api_client.h"
#include "core/errors.h"
#include "features/pos/selling/selling_style.h"
#include "ui/kit/plain_text.h"
#include "ui/kit/sheet_scaffold.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/icon_label.h"
#include "ui/widgets/snack_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr char32_t kEvent = 0xe878;
constexpr char32_t kLinkOff = 0xe16f;

class ReservationPainter : public RowPainter<QJsonObject> {
public:
    explicit ReservationPainter(std::optional<QString> linked) : m_linked(std::move(linked)) {}

    // The floor of 24 leaves room for the icons when the text is lower: a font 19 high gives a row
    // of 24 + 20 = 44.
    QSize size(const QFont& font) const override {
        return {200, std::max(24, QFontMetrics(RowCanvas::font(font, TextStyle::BodyLarge)).height()) + 20};
    }

    void paint(RowCanvas& canvas, const QJsonObject& r) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect();
        if (canvas.state().hovered || canvas.state().focused)
            canvas.panel(row, 10, lerpColor(c.card, c.textPrimary, 0.05));
        const QRect icon(row.left() + 8, row.top(), 24, row.height());
        canvas.icon("icone", icon, kEvent, 22, c.textMuted);
        // Compared as text, so the linked id has to be in the form reservationId gives.
        const bool linked = m_linked && *m_linked == pos_selling::reservationId(r);
        // Worked out for unlinked rows too, because the label ends 6 pixels before it: labels are
        // then cut at the same place in all rows.
        const QRect check(row.right() - 8 - 24, row.top(), 24, row.height());
        if (linked)
            canvas.icon("coche", check, pos_icons::check, 22, c.gold);
        canvas.text("label",
                    QRect(icon.right() + 14, row.top(), check.left() - icon.right() - 20, row.height()),
                    pos_selling::reservationLabel(r), canvas.font(TextStyle::BodyLarge), c.textPrimary);
    }

private:
    std::optional<QString> m_linked;
};

} // namespace

namespace pos_selling {

QString reservationLabel(const QJsonObject& reservation) {
    const QString reference = reservation.value(u"reference"_s).toString();
    const QString client = reservation.value(u"client"_s).toObject().value(u"nom"_s).toString();
    return isolated(reference) + u" — "_s + isolated(client);
}

// Seventeen significant digits keep a numeric id whole: 1234567 stays "1234567", where the default
// six would give "1.23457e+06". An id that is neither a number nor a string comes out empty.
QString reservationId(const QJsonObject& reservation) {
    const QJsonValue id = reservation.value(u"id"_s);
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 17);
    return id.toString();
}

// Both parameters are taken by value because the coroutine outlives the call. `screen` turns null
// if the widget is destroyed during the request, so it is tested after that wait.
QCoro::Task<ReservationChoice> chooseReservation(QPointer<QWidget> screen, std::optional<QString> linkedId) {
    QJsonValue answer;
    try {
        answer = co_await apiClient().get(u"/event/reservations"_s);
    } catch (const std::exception&) {
        if (screen)
            showSnackBar(erreurMessage(std::current_exception()), SnackKind::Error);
        co_return ReservationChoice{};
    }
    if (!screen || answer.isNull() || answer.isUndefined())
        co_return ReservationChoice{};
    // Nothing was thrown here, so an exception is made by hand to get its message through
    // erreurMessage, as for a failed request.
    if (!answer.isArray()) {
        showSnackBar(erreurMessage(std::make_exception_ptr(FormatError("la réponse n'est pas une liste"))),
                     SnackKind::Error);
        co_return ReservationChoice{};
    }
    QList<QJsonObject> reservations;
    for (const QJsonValue& v : answer.toArray())
        if (v.isObject())
            reservations.append(v.toObject());

    auto* sheet = new SheetScaffold(u"Lier à une réservation"_s);
    sheet->setObjectName(u"reservationSelector"_s);
    useSellingStyle(sheet);
    sheet->column()->addWidget(
        textLabel(u"Les ventes seront comptabilisées dans la rentabilité de cet événement"_s,
                  TextStyle::BodyMuted, sheet));
    if (linkedId) {
        const IconRow row = iconRow(u"dissocier"_s, kLinkOff, 22, &AppColorsData::error, u"Dissocier"_s,
                                    {12, 0, 12, 0}, 14, sheet);
        QPushButton* dissocier = row.button;
        dissocier->setProperty("menuRow", u"danger"_s);
        dissocier->setMinimumHeight(44);
        row.text->setProperty("menuRow", u"danger"_s);
        QObject::connect(dissocier, &QPushButton::clicked, sheet, [sheet] { sheet->close(u"unlink"_s); });
        sheet->column()->addWidget(dissocier);
    }
    auto* list = new RecordList<QJsonObject>(std::make_unique<ReservationPainter>(linkedId), sheet);
    list->setObjectName(u"reservationsListe"_s);
    list->setRowGap(2);
    list->model().setRecords(reservations);
    // The 2 added is the row gap set above and must change with it. Rows of 44 count for 46: five
    // give 234, while seven would give 326 and are held to 300, leaving the rest to scrolling.
    const int rowHeight = list->painter().size(list->font()).height() + 2;
    list->setFixedHeight(std::min(300, int(reservations.size()) * rowHeight + 4));
    QObject::connect(list, &ListView::rowActivated, sheet, [sheet, list](int row) {
        sheet->close(QVariantMap{{u"id"_s, reservationId(list->record(row))},
                                 {u"label"_s, reservationLabel(list->record(row))}});
    });
    sheet->column()->addWidget(list);
    const QVariant result = co_await sheet->openAsSheet();
    ReservationChoice choice;
    // The type of the result tells the outcomes apart; a sheet dismissed without a choice matches
    // neither branch.
    if (result.typeId() == QMetaType::QString && result.toString() == u"unlink"_s) {
        choice.kind = ReservationChoice::Kind::Unlink;
    } else if (result.typeId() == QMetaType::QVariantMap) {
        choice.kind = ReservationChoice::Kind::Link;
        choice.id = result.toMap().value(u"id"_s).toString();
        choice.label = result.toMap().value(u"label"_s).toString();
    }
    co_return choice;
}

} // namespace pos_selling
