#pragma once

#include "ui/documents/document_fonts.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;
class QRectF;

// The pieces a document page is made of. A document is one column of blocks
// that the page flow lays out top to bottom and paints page after page: a
// block that does not fit in what is left of a page is split (a paragraph
// between two lines, a column between its children, a box around its split
// content) and continues on the next page. Sizes given to blocks are in
// points; they measure and paint in the device's own units.
namespace doc {

// The device a document is measured and painted for.
struct Ctx {
    QPaintDevice* device = nullptr;
    qreal k = 1; // device units per point

    explicit Ctx(QPaintDevice* device);
    qreal px(qreal points) const { return points * k; }
};

struct TextStyle {
    DocFace face = DocFace::NotoRegular;
    qreal size = 10; // points
    QColor color = Qt::black;
    qreal letterSpacing = 0; // points after each character
    qreal lineSpacing = 0;   // points between two lines

    QFont font(const Ctx& ctx) const;
    // The face followed by the faces that draw what it lacks.
    QFont fallbackFont(const Ctx& ctx) const;

private:
    QFont spaced(QFont font, const Ctx& ctx) const;
};

// The Noto Sans styles documents are set in, by face.
TextStyle notoRegular(qreal size, const QColor& color);
TextStyle notoBold(qreal size, const QColor& color, qreal letterSpacing = 0);
TextStyle notoItalic(qreal size, const QColor& color);

struct Span {
    QString text;
    TextStyle style;
};

class Block;
using BlockPtr = std::shared_ptr<const Block>;

class Block : public std::enable_shared_from_this<Block> {
public:
    virtual ~Block() = default;

    // Height, in device units, at `width` device units.
    virtual qreal height(const Ctx& ctx, qreal width) const = 0;
    // Width the content needs without wrapping (device units).
    virtual qreal naturalWidth(const Ctx& ctx) const;
    // Paints into `rect`; `rect` may be taller than height() (a column then
    // hands the extra to its flexible spaces).
    virtual void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const = 0;

    // Cuts the block so that `head` fits in `available` and `tail` holds the
    // rest. Called only when the whole does not fit. A null head means nothing
    // fits (the block moves whole to the next page). With `mustPlace` (the top
    // of an empty page) the head is never null: what cannot be cut is placed
    // whole and clipped by the page. The default cannot cut.
    struct Split {
        BlockPtr head;
        BlockPtr tail;
    };
    virtual Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const;

    // Blank space that a page break may swallow (it is dropped at the top and
    // the bottom of a page).
    virtual bool isBreakable() const { return false; }
    // A flexible space: takes its share of the height left on the last page.
    virtual bool isFlexible() const { return false; }

    // Moves to the next page with the block after it rather than stay alone
    // at the bottom of a page (a section title).
    bool keepWithNext = false;
};

// The most characters one paragraph prints: about twenty A4 pages of body text.
inline constexpr qsizetype kLongestParagraph = 65'536;

// A paragraph of one or more styled runs, wrapped at word boundaries (inside
// a word when a word is wider than the line). "\n" starts a new line. Past
// kLongestParagraph characters it ends in "…".
class Text : public Block {
public:
    Text(QList<Span> spans, Qt::Alignment align = Qt::AlignLeft);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;
    Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const override;

    QString plainText() const;
    // Lines past the first `count` are left out (0: every line); the last line
    // kept then ends in "…".
    void setMaxLines(int count) { m_maxLines = count; }

private:
    struct Lines;
    Lines layout(const Ctx& ctx, qreal width) const;
    // The text drawn at `width`: this one, or a copy cut to end in "…" when
    // it runs past its last line.
    const Text& shown(const Ctx& ctx, qreal width) const;
    QList<Span> spansBetween(int from, int to) const;
    // Per run, the stretches its face lacks.
    const QList<QList<document_fonts::Stretch>>& missing() const;

    QList<Span> m_spans;
    Qt::Alignment m_align;
    int m_maxLines = 0;
    // The last measure, as a column measures its children many times.
    mutable qreal m_measuredWidth = -1;
    mutable qreal m_measuredK = 0;
    mutable qreal m_measuredHeight = 0;
    // Its width without wrapping, as a row asks it at every measure.
    mutable qreal m_naturalK = 0;
    mutable qreal m_naturalWidth = 0;
    mutable std::optional<QList<QList<document_fonts::Stretch>>> m_missing;
    // The cut copy for the last width asked (null: nothing to cut).
    mutable std::shared_ptr<const Text> m_cut;
    mutable qreal m_cutWidth = -1;
    mutable qreal m_cutK = 0;
};

// Fixed blank space.
class Spacer : public Block {
public:
    explicit Spacer(qreal points) : m_points(points) {}
    qreal height(const Ctx& ctx, qreal) const override { return ctx.px(m_points); }
    void paint(QPainter&, const Ctx&, const QRectF&) const override {}
    bool isBreakable() const override { return true; }

private:
    qreal m_points;
};

// Takes the height left over on the page it ends on, so that the blocks
// after it sit at the bottom of that page.
class Flexible : public Block {
public:
    qreal height(const Ctx&, qreal) const override { return 0; }
    void paint(QPainter&, const Ctx&, const QRectF&) const override {}
    bool isBreakable() const override { return true; }
    bool isFlexible() const override { return true; }
};

// A horizontal line across the width.
class Rule : public Block {
public:
    explicit Rule(QColor color, qreal thickness = 0.5) : m_color(std::move(color)), m_thickness(thickness) {}
    qreal height(const Ctx& ctx, qreal) const override { return ctx.px(m_thickness); }
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;

private:
    QColor m_color;
    qreal m_thickness;
};

// Children one under the other, `spacing` points apart, each as wide as the
// column.
class Column : public Block {
public:
    explicit Column(QList<BlockPtr> children, qreal spacing = 0);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;
    Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const override;

    const QList<BlockPtr>& children() const { return m_children; }

private:
    QList<BlockPtr> m_children;
    qreal m_spacing;
};

// Content inside padding, on an optional fill with an optional border and
// rounded corners. Split, each part keeps its own box.
class Box : public Block {
public:
    struct Style {
        QMarginsF padding; // points
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent;
        qreal borderWidth = 0; // points
        qreal radius = 0;      // points
    };
    Box(BlockPtr child, Style style);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;
    Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const override;

private:
    QMarginsF inner(const Ctx& ctx) const;

    BlockPtr m_child;
    Style m_style;
};

// Children side by side.
class Row : public Block {
public:
    // How wide a child is: a fixed width in points, its natural width (at most
    // what is left), or a share of what is left once the others are placed.
    struct Item {
        enum class Width { Fixed, Natural, Flex };
        BlockPtr block;
        Width width = Width::Flex;
        qreal value = 1; // points for Fixed, the share for Flex
    };
    enum class Main { Start, SpaceBetween, Center };
    enum class Cross { Top, Center };

    explicit Row(QList<Item> items, qreal gap = 0, Main main = Main::Start, Cross cross = Cross::Top);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;
    Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const override;

private:
    QList<qreal> widths(const Ctx& ctx, qreal width) const;

    QList<Item> m_items;
    qreal m_gap;
    Main m_main;
    Cross m_cross;
};

// A table of columns whose widths stand in the given ratios, every outer and
// inner edge ruled. A table splits between its rows.
class Table : public Block {
public:
    struct Row {
        QList<BlockPtr> cells; // one per column
        QColor fill = Qt::transparent;
    };
    struct Style {
        QList<qreal> ratios;
        QMarginsF cellPadding; // points
        QColor rule;
        qreal ruleWidth = 0.5; // points
    };
    Table(QList<Row> rows, Style style);

    qreal height(const Ctx& ctx, qreal width) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;
    Split split(const Ctx& ctx, qreal width, qreal available, bool mustPlace) const override;

private:
    QList<qreal> columnWidths(qreal width) const;
    qreal rowHeight(const Ctx& ctx, const Row& row, const QList<qreal>& widths) const;

    QList<Row> m_rows;
    Style m_style;
};

// A picture fitted whole inside a box `height` points high and as wide as the
// block, centred, its proportions kept.
class Picture : public Block {
public:
    Picture(QImage image, qreal height);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;

private:
    QImage m_image;
    qreal m_height;
};

// A fixed-size figure drawn by a function (a dot, a bar, a QR code), given its
// rectangle in device units.
class Figure : public Block {
public:
    using Draw = std::function<void(QPainter& painter, const QRectF& rect)>;
    Figure(qreal width, qreal height, Draw draw);

    qreal height(const Ctx& ctx, qreal width) const override;
    qreal naturalWidth(const Ctx& ctx) const override;
    void paint(QPainter& painter, const Ctx& ctx, const QRectF& rect) const override;

private:
    qreal m_width;
    qreal m_height;
    Draw m_draw;
};

// Builders, so a document reads as its layout.
BlockPtr text(const QString& text, const TextStyle& style, Qt::Alignment align = Qt::AlignLeft,
              int maxLines = 0);
BlockPtr spans(QList<Span> spans, Qt::Alignment align = Qt::AlignLeft);
BlockPtr space(qreal points);
BlockPtr flexible();
BlockPtr rule(const QColor& color, qreal thickness = 0.5);
BlockPtr column(QList<BlockPtr> children, qreal spacing = 0);
BlockPtr box(BlockPtr child, const Box::Style& style);
BlockPtr row(QList<Row::Item> items, qreal gap = 0, Row::Main main = Row::Main::Start,
             Row::Cross cross = Row::Cross::Top);
BlockPtr figure(qreal width, qreal height, Figure::Draw draw);
// Marks a block to stay with the one after it across a page break.
BlockPtr keptWithNext(std::shared_ptr<Block> block);

Row::Item fixed(BlockPtr block, qreal points);
Row::Item natural(BlockPtr block);
Row::Item flex(BlockPtr block, qreal share = 1);

} // namespace doc
