#pragma once

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QWidget>
#include <optional>

// A white pad to sign on with the mouse, a pen or a finger. Strokes are drawn
// in black, 3 pixels wide. The outline is the palette's border colour while
// the pad is empty (with "Signer ici" in its centre) and its accent once it
// holds a stroke.
class SignaturePad : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPenWidth = 3;
    // The pad gives up height to a short window down to this, which still
    // holds a signature.
    static constexpr int kMinimumHeight = 120;

    explicit SignaturePad(QWidget* parent = nullptr);

    bool isEmpty() const { return m_strokes.isEmpty(); }
    const QList<QPolygonF>& strokes() const { return m_strokes; }
    void clear();

    // The signature as a PNG: the area the strokes cover, widened by one pen
    // width on every side (whole pixels, the fraction dropped), black on
    // white. None while the pad is empty.
    std::optional<QByteArray> toPng() const;

signals:
    // Told only when the pad turns empty or stops being empty.
    void emptyChanged(bool empty);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    bool event(QEvent* event) override;

private:
    void begin(const QPointF& point);
    void extend(const QPointF& point);
    void end();
    static void drawStrokes(QPainter& painter, const QList<QPolygonF>& strokes);

    QList<QPolygonF> m_strokes;
    bool m_drawing = false;
};
