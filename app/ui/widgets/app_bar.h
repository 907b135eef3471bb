#pragma once

#include <QFrame>
#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The bar at the top of a page: a leading button, the title and actions at the
// trailing end. The leading button is a back arrow shown when the navigator can
// go back, unless the page sets its own.
class AppBar : public QFrame {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);

    QToolButton* leadingButton() const { return m_leading; }
    // Replaces the back arrow, e.g. by a close button that checks a busy flag.
    void setLeading(char32_t icon, std::function<void()> action);
    void addAction(QWidget* action);

protected:
    void showEvent(QShowEvent*) override;

private:
    void updateBackArrow();

    QToolButton* m_leading;
    QLabel* m_title;
    QHBoxLayout* m_actions;
    std::function<void()> m_leadingAction;
    bool m_customLeading = false;
    bool m_followsNavigator = false;
};
