#pragma once

#include "features/bilan/bilan_provider.h"

#include <QAbstractButton>
#include <QFrame>
#include <QJsonObject>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A tappable row of a card: an icon in a tinted square, a title, a subtitle
// (one line, cut with an ellipsis) and a chevron.
class CardRow : public QAbstractButton {
    Q_OBJECT
public:
    CardRow(char32_t icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override { return {280, 56}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    char32_t m_icon;
    QString m_subtitle;
};

// "Premiers pas": two first steps, until the user hides the card.
class PremiersPasCard : public QFrame {
    Q_OBJECT
public:
    explicit PremiersPasCard(QWidget* parent = nullptr);
    QPushButton* masquer() const { return m_masquer; }
    CardRow* step(int index) const { return index == 0 ? m_caisse : m_reservation; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPushButton* m_masquer;
    CardRow* m_caisse;
    CardRow* m_reservation;
};

// "Bilan du soir": from 18:00, the day's till sales so far, when there is at
// least one. The range is fixed when the summary is asked for and kept until
// renewed, so repainting never starts a new summary.
class BilanDuSoirCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit BilanDuSoirCard(QWidget* parent = nullptr);
    // Asks for today's summary up to now (or hides the card before 18:00).
    void renew();
    std::optional<BilanRange> range() const { return m_range; }
    QString total() const { return m_total; }
    QString line() const { return m_line; }
    QSize sizeHint() const override { return {280, 96}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showSummary(const AsyncValue<BilanData>& value);

    std::optional<BilanRange> m_range;
    Subscription m_summary;
    QString m_total;
    QString m_line;
};

// "À traiter": reservations awaiting confirmation and pending menu orders.
class ATraiterCard : public QFrame {
    Q_OBJECT
public:
    explicit ATraiterCard(QWidget* parent = nullptr);
    int count() const { return m_reservations + m_orders; }
    CardRow* reservationsRow() const { return m_reservationsRow; }
    CardRow* ordersRow() const { return m_ordersRow; }

    // "Table 4 · Aya", "À emporter"...
    static QString _apercuCommande(const QJsonObject& order);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    int m_reservations = 0;
    int m_orders = 0;
    QJsonObject m_firstOrder;
    CardRow* m_reservationsRow;
    QWidget* m_gap;
    CardRow* m_ordersRow;
};
