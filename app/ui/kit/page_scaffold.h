#pragma once

#include <QObject>
#include <QString>
#include <limits>

class AppBar;
class AsyncStateView;
class BusyButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Lays a pushed page out: the app bar with the title (also the window title),
// then a scrolling column whose side padding follows the page's width. With
// `states`, the column sits in an AsyncStateView (loading, error, empty, content).
//
//   auto* page = new PageScaffold(this, u"Nouvelle réservation"_s, {.states = true});
//   page->column()->addWidget(...);
//   page->states()->showContent();
class PageScaffold : public QObject {
    Q_OBJECT
public:
    // The side padding: `side`, or (width − contentWidth) / 2 on pages wider
    // than `wideFrom`. Without a content width, responsiveHPad's: 20, or
    // centred 600 wide above 640 pixels.
    struct Padding {
        int side = 20;
        int contentWidth = 0;
        int wideFrom = 0;
        int top = 16;
        int bottom = 32;

        static Padding fixed(int side, int top = 20, int bottom = 32) {
            return {side, 1, std::numeric_limits<int>::max(), top, bottom};
        }
        // A narrow form, centred 440 wide above 720 pixels.
        static Padding narrowForm() { return {24, 440, 720, 20, 32}; }
        int sideFor(int width) const;
    };
    struct Options {
        Padding padding = {};
        bool states = false;
        int spacing = 12;
    };

    PageScaffold(QWidget* page, const QString& title, Options options);
    PageScaffold(QWidget* page, const QString& title) : PageScaffold(page, title, Options{}) {}

    AppBar* appBar() const { return m_appBar; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* body() const { return m_body; }
    QVBoxLayout* column() const { return m_column; }
    // Null unless built with `states`.
    AsyncStateView* states() const { return m_states; }

    // A section heading in the column (the accent colour, after a gap).
    void addSection(const QString& title);
    // Two widgets side by side in the column, sharing its width.
    void addRow(QWidget* first, QWidget* second);
    // A text button in the app bar that shows busy (e.g. "Créer" beside the title).
    BusyButton* addBusyAction(const QString& text, const QString& objectName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pad();

    QWidget* m_page;
    Padding m_padding;
    AppBar* m_appBar;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_column;
    AsyncStateView* m_states = nullptr;
};
