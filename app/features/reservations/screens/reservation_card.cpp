#include "features/reservations/screens/reservation_card.h"

#include "core/format/money_formatter.h"
#include "features/reservations/reservation_record.h"
#include "features/reservations/screens/icons.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/empty_view.h"
#include "ui/widgets/icon_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One line of text cut with an ellipsis to the width it is given.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& name, const QString& text, TextStyle style, QWidget* parent)
        : QLabel(parent), m_full(text) {
        setObjectName(name);
        setTextStyle(this, style);
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

QLabel* label(const QString& name, const QString& text, TextStyle style, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    setTextStyle(l, style);
    return l;
}

// An icon followed by a short muted text.
QHBoxLayout* fact(char32_t icon, QLabel* text, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new IconLabel(icon, 14, &AppColorsData::textMuted, parent));
    row->addWidget(text);
    return row;
}

QString tint(const QColor& colour, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

} // namespace

ReservationCard::ReservationCard(const QJsonObject& record, QWidget* parent)
    : QFrame(parent), m_record(record) {
    using namespace reservation_record;
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);

    const bool pending = isPending(record);
    const StatutStyle style = statutStyle(statut(record));
    m_colour = pending ? &AppColorsData::gold : style.colour;
    const QColor colour = AppColors::of(this).*m_colour;
    const QString nomEvenement = text(record, QStringLiteral("nomEvenement"));
    setAccessibleName(nomEvenement);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    // Header: type tile, event over client, status pill.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* tile = new QFrame(this);
    tile->setFixedSize(44, 44);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint(colour, 40)));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new IconLabel(typeIcon(text(record, QStringLiteral("typeEvenement"), {})), 22, colour, tile), 0,
        Qt::AlignCenter);
    header->addWidget(tile);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(
        new ElidedLabel(QStringLiteral("nomEvenement"), nomEvenement, TextStyle::TitleMedium, this));
    names->addWidget(new ElidedLabel(QStringLiteral("clientNom"), text(client(record), QStringLiteral("nom")),
                                     TextStyle::BodySmall, this));
    header->addLayout(names, 1);
    auto* pill = new QLabel(this);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setText(pending ? QStringLiteral("À synchroniser") : style.label);
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 10px; "
                                       "font-size: 11px; font-weight: 700;")
                            .arg(colour.name(), tint(colour, 38)));
    if (pending) {
        auto* pillRow = new QHBoxLayout;
        pillRow->setSpacing(4);
        pillRow->addWidget(new IconLabel(icons::sync, 14, colour, this));
        pillRow->addWidget(pill);
        header->addLayout(pillRow);
        header->setAlignment(pillRow, Qt::AlignTop);
    } else {
        header->addWidget(pill, 0, Qt::AlignTop);
    }
    layout->addLayout(header);

    // Facts: start day, guests, badges, then the total.
    auto* facts = new QHBoxLayout;
    facts->setSpacing(14);
    if (const auto debut = localDateTime(record, QStringLiteral("dateDebut")))
        facts->addLayout(fact(icons::calendarToday,
                              label(QStringLiteral("date"), formatDay(*debut), TextStyle::BodySmall, this),
                              this));
    facts->addLayout(fact(icons::people,
                          label(QStringLiteral("invites"),
                                QStringLiteral("%1 inv.").arg(integer(record, QStringLiteral("nbInvites"))),
                                TextStyle::BodySmall, this),
                          this));
    if (const int count = badges(record); count > 0)
        facts->addLayout(fact(icons::qrCode,
                              label(QStringLiteral("badges"), QStringLiteral("%1 badges").arg(count),
                                    TextStyle::BodySmall, this),
                              this));
    facts->addStretch();
    auto* montant = new QLabel(
        moneyFormatter(QStringLiteral("FCFA")).format(amount(record, QStringLiteral("montantTotal"))), this);
    montant->setObjectName(QStringLiteral("montant"));
    montant->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 800; font-size: 14px;").arg(AppColors::of(this).gold.name()));
    facts->addWidget(montant);
    layout->addLayout(facts);

    // Space.
    auto* place = new QHBoxLayout;
    place->setSpacing(6);
    place->addWidget(new IconLabel(icons::domain, 14, &AppColorsData::textMuted, this));
    const QString espaceNom = text(espace(record), QStringLiteral("nom"));
    auto* space = new ElidedLabel(QStringLiteral("espaceNom"), espaceNom, TextStyle::BodySmall, this);
    place->addWidget(space, 1);
    place->addWidget(new IconLabel(icons::chevronRight, 18, &AppColorsData::textMuted, this));
    layout->addLayout(place);
}

QColor ReservationCard::colour() const {
    return AppColors::of(this).*m_colour;
}

void ReservationCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void ReservationCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        emit tapped();
    else
        QFrame::keyPressEvent(event);
}

ReservationsEmptyState::ReservationsEmptyState(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->addWidget(
        new EmptyView(icons::event, QStringLiteral("Aucune réservation"),
                      QStringLiteral("Créez votre première réservation pour commencer à gérer vos "
                                     "événements."),
                      this),
        1);
    auto* button = new QPushButton(materialQIcon(icons::add, Qt::white, 18),
                                   QStringLiteral("Nouvelle réservation"), this);
    button->setObjectName(QStringLiteral("nouvelleReservation"));
    layout->addWidget(button);
    layout->addStretch();
    connect(button, &QPushButton::clicked, this, &ReservationsEmptyState::create);
}
