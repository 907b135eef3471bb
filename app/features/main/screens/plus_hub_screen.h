#pragma once

#include "features/main/hub_screens.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

// One card of the hub: the entry's icon on a tile of its accent, its title and
// its subtitle, drawn from the palette at paint time so a theme change
// restyles it at once. A click opens the entry's page above the current one.
class _HubCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit _HubCard(HubItem entry, QWidget* parent = nullptr);
    const HubItem& entry() const { return m_entry; }
    // The accent as drawn now.
    QColor accent() const;

    static constexpr double kAspect = 1.55; // width / height

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    HubItem m_entry;
};

// The cards of one section, two to a row, 12 pixels apart; each card 1.55
// times as wide as it is high.
class _HubGrid : public QWidget {
    Q_OBJECT
public:
    explicit _HubGrid(const QList<HubItem>& items, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(200)}; }
    const QList<_HubCard*>& cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<_HubCard*> m_cards;
};

// The hub's page layout: the title, then each section's title in capitals and
// its cards, in one scrolling column.
class _HubScaffold : public QWidget {
    Q_OBJECT
public:
    explicit _HubScaffold(const QString& title, QWidget* parent = nullptr);
    void setSections(const QList<HubSection>& sections);
    QList<_HubCard*> cards() const;
    // The section titles shown, in order (as written, before capitals).
    const QStringList& sectionTitles() const { return m_titles; }

private:
    QVBoxLayout* m_column;
    QWidget* m_sections;
    QStringList m_titles;
};

// The "Plus" destination: the secondary features in titled sections, rebuilt
// whenever the module switches change.
class PlusHubScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlusHubScreen(QWidget* parent = nullptr);
    _HubScaffold* scaffold() const { return m_scaffold; }

private:
    _HubScaffold* m_scaffold;
};
