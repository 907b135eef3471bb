#pragma once

#include "core/providers/provider_container.h"
#include "features/academie/html_render.h"

#include <QWidget>

class AsyncStateView;
class QVBoxLayout;

// One block of a guide, laid out and painted from its spans: no markup is
// ever read. Follows the theme at paint time.
class GuideBlockView : public QWidget {
    Q_OBJECT
public:
    explicit GuideBlockView(GuideBlock block, QWidget* parent = nullptr);

    const GuideBlock& block() const { return m_block; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, heightForWidth(60)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text's area within the widget's width, and its height for that width.
    QRect textBox(int width) const;
    int layOut(int width, QPainter* painter) const;

    GuideBlock m_block;
};

// One remote guide: its title and the blocks of its HTML. Object names: the
// states "etats", the title "titre", the blocks' column "blocs".
class GuideDetailScreen : public QWidget {
    Q_OBJECT
public:
    GuideDetailScreen(QString slug, QString title, QWidget* parent = nullptr);

    AsyncStateView* states() const { return m_states; }
    QList<GuideBlockView*> blocks() const;

private:
    void show(const AsyncValue<QString>& value);

    QString m_slug;
    QWidget* m_blocks;
    QVBoxLayout* m_blockColumn;
    AsyncStateView* m_states;
    Binding<AsyncValue<QString>> m_html;
};
