#include "ui/kit/sheet_scaffold.h"

#include "ui/kit/plain_text.h"
#include "ui/navigation/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SheetScaffold::SheetScaffold(const QString& title, QWidget* parent)
    : QFrame(parent), m_title(textLabel(title, TextStyle::TitleLarge, this)), m_column(new QVBoxLayout),
      m_actions(new QHBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);
    m_column->setSpacing(12);
    layout->addLayout(m_column, 1);
    m_actions->addStretch();
    layout->addLayout(m_actions);
}

QPushButton* SheetScaffold::addAction(const QString& text, const QString& variant) {
    auto* button = new QPushButton(text, this);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    return addAction(button);
}

QPushButton* SheetScaffold::addAction(QPushButton* button) {
    button->setParent(this);
    m_actions->addWidget(button);
    return button;
}

QCoro::Task<QVariant> SheetScaffold::openAsSheet(bool dismissible) {
    return open(true, dismissible);
}

QCoro::Task<QVariant> SheetScaffold::openAsDialog(bool dismissible) {
    return open(false, dismissible);
}

QCoro::Task<QVariant> SheetScaffold::open(bool sheet, bool dismissible) {
    Navigator* nav = Navigator::instance();
    if (!nav) {
        deleteLater();
        co_return QVariant();
    }
    // One await per branch: GCC 12 mishandles a task chosen inside the awaited expression.
    if (sheet)
        co_return co_await nav->showBottomSheet(this, dismissible);
    co_return co_await nav->showDialog(this, dismissible);
}

bool SheetScaffold::close(const QVariant& result) {
    Navigator* nav = Navigator::instance();
    return nav && nav->close(this, result);
}
