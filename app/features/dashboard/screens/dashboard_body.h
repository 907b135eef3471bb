#pragma once

#include "core/modules/feature_flags.h"
#include "features/dashboard/dashboard_providers.h"
#include "ui/list/list_view.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

class ATraiterCard;
class BilanDuSoirCard;
class NotificationBell;
class PremiersPasCard;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

using PaletteField = QColor AppColorsData::*;

// An icon in a rounded square tinted with a palette colour.
class TintedIcon : public QWidget {
public:
    TintedIcon(char32_t icon, int iconSize, PaletteField color, int box, qreal radius,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    int m_iconSize;
    PaletteField m_color;
    qreal m_radius;
};

// The round avatar that opens the profile (hidden while no profile page exists).
QToolButton* dashboardAvatar(QWidget* parent);

// The dashboard's header: "Bonjour, <first name> 👋", today's date, the QR
// scan menu, the notification bell and the avatar.
class DashboardHeader : public QWidget {
    Q_OBJECT
public:
    explicit DashboardHeader(QWidget* parent = nullptr);
    void setFirstName(const QString& firstName);
    QString greeting() const;
    QString dateText() const;
    QToolButton* qrMenu() const { return m_qr; }
    NotificationBell* bell() const { return m_bell; }
    // Shows the date of `today` ("EEEE d MMMM" in French).
    void setToday(const QDate& today);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitGreeting();

    QString m_greetingText;
    QLabel* m_greeting;
    QLabel* m_date;
    QToolButton* m_qr;
    NotificationBell* m_bell;
};

// One of the four figures: an icon in a tinted square, the value in large bold
// type in the card's colour, an optional sub-label and the label.
class KpiCard : public QWidget {
    Q_OBJECT
public:
    KpiCard(char32_t icon, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value, PaletteField color, const QString& subLabel = {});
    QString value() const { return m_value; }
    QString subLabel() const { return m_sub; }
    QString label() const { return m_label; }
    PaletteField color() const { return m_color; }
    QSize sizeHint() const override { return {160, 112}; }
    QSize minimumSizeHint() const override { return {120, 112}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    QString m_label;
    QString m_value;
    QString m_sub;
    PaletteField m_color = &AppColorsData::gold;
};

// A shortcut row: its icon, its label and a small arrow, tinted in its colour;
// a count badge in the error colour when it has one.
class QuickButton : public QAbstractButton {
    Q_OBJECT
public:
    QuickButton(char32_t icon, const QString& label, PaletteField color, QWidget* parent = nullptr);
    int badge() const { return m_badge; }
    void setBadge(int count);
    QSize sizeHint() const override { return {280, 52}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    PaletteField m_color;
    int m_badge = 0;
};

namespace dashboard_card {

// A reservation's status as its row shows it.
struct Statut {
    QString text;
    PaletteField color;
};
Statut statutOf(const QJsonObject& reservation);
// "d MMM yyyy • HH:mm" of "dateDebut" in local time; empty when it reads as no date-time.
QString dateLine(const QJsonObject& reservation);

} // namespace dashboard_card

// An upcoming reservation (not tappable): the status colour's event icon, the
// client, the space and the start, the status badge and the amount.
class ReservationRowPainter : public RowPainter<QJsonObject> {
public:
    QSize size(const QFont& font) const override;
    void paint(RowCanvas& canvas, const QJsonObject& reservation) const override;
};

// The dashboard's content: header, cards, figures, shortcuts and upcoming
// reservations, in a column at most 1040 pixels wide.
class DashboardBody : public QWidget {
    Q_OBJECT
public:
    explicit DashboardBody(QWidget* parent = nullptr);

    void setData(const DashboardData& data);
    // The evening card asks for the summary up to now again.
    void renewEveningRange();

    DashboardHeader* header() const { return m_header; }
    QList<KpiCard*> kpis() const { return m_kpis; }
    // The shortcut of that label, or null when it is not shown.
    QuickButton* shortcut(const QString& label) const;
    QStringList shortcuts() const;
    RecordList<QJsonObject>* reservations() const { return m_list; }
    QLabel* noReservations() const { return m_none; }
    QString sectionCount() const;
    PremiersPasCard* premiersPas() const { return m_premiersPas; }
    BilanDuSoirCard* bilanDuSoir() const { return m_bilan; }
    ATraiterCard* aTraiter() const { return m_aTraiter; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // "Menu & commandes": the choice of a space, then its menu hub.
    QCoro::Task<> _ouvrirMenus();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void updateShortcuts();
    void placeHeader();

    DashboardHeader* m_header;
    QScrollArea* m_scroll;
    QWidget* m_headerRoom;
    int m_headerOffset = 0;
    int m_lastScroll = 0;
    PremiersPasCard* m_premiersPas;
    BilanDuSoirCard* m_bilan;
    ATraiterCard* m_aTraiter;
    QList<KpiCard*> m_kpis;
    QList<QuickButton*> m_quick;
    QList<std::pair<QString, QString>> m_quickSwitches; // module switch and route of each shortcut
    QWidget* m_section;
    RecordList<QJsonObject>* m_list;
    QLabel* m_none;
    std::optional<FeatureMap> m_features;
    bool m_shownBefore = false;
};
