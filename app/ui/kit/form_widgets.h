#pragma once

#include <QFrame>
#include <QPushButton>

class QLabel;
class ProgressRing;

// A failure shown in a form: the text in the error colour, with an error icon
// when asked, in a box tinted with the error colour or on the page itself.
// Hidden while it has no text. Styled by the application style sheet
// (inlineError="box" or "plain").
class InlineError : public QFrame {
    Q_OBJECT
public:
    enum class Look { Box, Plain };

    explicit InlineError(bool withIcon, QWidget* parent = nullptr);
    InlineError(const QString& objectName, Look look, bool withIcon = true);

    QString text() const;
    void setText(const QString& text);
    void clear() { setText({}); }
    void setLook(Look look);
    QLabel* label() const { return m_text; }

private:
    QLabel* m_text;
};
using ErrorBox = InlineError;

// A form's button that shows its work: while busy it is disabled and a small
// ring turns in place of its label (Look::Centre) or of its icon, the label
// staying (Look::Leading). The ring is white on a filled button and in the
// accent colour on a text or outlined one.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    enum class Look { Centre, Leading };

    // A height of 0 leaves the height to the style.
    explicit BusyButton(const QString& text, int height = 0, QWidget* parent = nullptr);
    // A button named `objectName` showing `icon` before its text, the ring in its place while busy.
    BusyButton(const QString& text, const QString& objectName, const QIcon& icon);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setLook(Look look);
    // The label and icon shown while not busy.
    void setLabel(const QString& text, const QIcon& icon = {});

private:
    void apply();

    QString m_label;
    QIcon m_icon;
    ProgressRing* m_ring;
    Look m_look = Look::Centre;
    bool m_busy = false;
};
