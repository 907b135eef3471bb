#pragma once

#include "features/pos/pos_session.h"

#include <QCoroTask>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace pos_floating_bubble {
// Rounded to a whole number (halves away from zero), grouped by three with a
// plain space, then " F": 15000.4 → "15 000 F".
QString formatFcfa(double x);
// "<n> commande<s> · <amount>" over the session's orders with items.
QString _resume(const PosSession& session);
// The text of the dialog that removes the floating till: the orders not
// cashed (`resumes`) and the tills that keep them, each name isolated.
QString _texteRetrait(const QStringList& resumes, const QStringList& noms);
} // namespace pos_floating_bubble

class _CloseTarget;

// The round button of the tills whose unpaid orders wait while their selling
// screen is closed. It is a small child of the page area, raised above the
// pages and sized to the drawn bubble: the pages beneath take every input
// outside it. A tap reopens the till (or offers the choice among several); a
// drag moves it, its place kept as fractions of the area; dropped on the close
// target it offers to hide those tills or to abandon their orders.
class PosFloatingBubble : public QWidget {
    Q_OBJECT
public:
    explicit PosFloatingBubble(QWidget* parent = nullptr);
    ~PosFloatingBubble() override;

    // The sessions drawn now.
    QList<std::shared_ptr<PosSession>> listed() const { return m_listed; }
    bool dragging() const { return m_drag.has_value(); }
    bool overTarget() const { return m_overTarget; }
    // The band the top-left corner may lie in, for the area's size.
    static QRectF band(const QSizeF& area);
    // The resting place of the top-left corner in the current area. Until the user moves
    // it, the lower-left corner of the band, right of the window's side bar when it shows one.
    QPointF restingPosition() const;
    QPointF targetCentre() const;

    void _ouvrir(QList<std::shared_ptr<PosSession>> sessions);
    QCoro::Task<> _retirer(QList<std::shared_ptr<PosSession>> sessions);

    static constexpr int kDisc = 62;
    static constexpr int kHeight = 80;
    static constexpr int kMargin = 8;
    static constexpr int kReserve = 72;
    static constexpr double kDragScale = 1.08;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow(QWidget* host);
    void refresh();
    void place();
    void endDrag();
    QSize areaSize() const;
    // Where the window's side bar ends in the area; 0 when it shows none.
    double navigationEdge() const;

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_navigation; // watched: the bubble moves when it shows, hides or resizes
    _CloseTarget* m_target = nullptr;
    QList<std::shared_ptr<PosSession>> m_listed;
    std::optional<QPointF> m_drag; // top-left corner while dragging
    QPointF m_pressAt;             // global position of the press
    QPointF m_pressCorner;
    bool m_pressed = false;
    bool m_overTarget = false;
};
