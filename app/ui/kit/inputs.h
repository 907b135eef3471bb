#pragma once

#include <QComboBox>
#include <QSpinBox>

class QAbstractSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// A drop-down that keeps its value under the mouse wheel while it is closed:
// the wheel scrolls the page instead. It shows its arrow, and its placeholder
// in the muted colour while nothing is chosen (placeholderShown="true").
class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);
    DropDown(const QString& objectName, const QString& placeholder, QWidget* parent = nullptr);

    // A choice named in the data (a space, a client) never sets the width:
    // the drop-down shrinks with its page and cuts the chosen text with an ellipsis.
    QSize minimumSizeHint() const override;

protected:
    void initStyleOption(QStyleOptionComboBox* option) const override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followChoice();
};

// A whole-number field that the wheel changes only once it has the focus;
// before that the wheel scrolls the page.
class NumberField : public QSpinBox {
    Q_OBJECT
public:
    explicit NumberField(QWidget* parent = nullptr);
};

// The same wheel rule for any spin box (dates, times, decimals).
void keepWheelForPage(QAbstractSpinBox* box);

// A text field that accepts digits only, and "." too when `decimal`.
void acceptDigitsOnly(QLineEdit* edit, bool decimal = false);

// A text field named `objectName`, with a Material icon at its leading end
// drawn in the placeholder colour (it follows the palette).
QLineEdit* iconLineEdit(const QString& objectName, char32_t icon);

// A multi-line field `minLines` high, growing to `maxLines`.
void setVisibleLines(QPlainTextEdit* edit, int minLines, int maxLines);

// A 40-pixel icon button showing a Material icon, its tooltip also its accessible name.
QToolButton* iconToolButton(char32_t icon, const QString& tip, const QString& objectName, QWidget* parent);
