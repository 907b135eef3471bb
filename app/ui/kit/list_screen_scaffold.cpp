/*
 * Builds the frame of a list screen and keeps its filter chips in step with the chosen value. The
 * constructor puts a content widget inside an AsyncStateView that stretches in the ScreenFrame's
 * column, so whatever joins the content's column is shown or hidden with the content state.
 */
#include "ui/kit/list_screen_scaffold.h"

#include "ui/kit/screen_frame.h"
#include "ui/widgets/error_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ListScreenScaffold::ListScreenScaffold(QWidget* screen, const QString& title, const Options& options) {
    const ScreenFrame frame(screen, title);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(options.margins);
    m_column->setSpacing(options.spacing);
    m_states = new AsyncStateView(content, screen);
    setFailure(m_states, options.retry, options.errorName);
    frame.column()->addWidget(m_states, 1);
}

void ListScreenScaffold::addSummary(QWidget* summary, int left, int right) const {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(left, 0, right, 0);
    row->addWidget(summary);
    m_column->addLayout(row);
}

void ListScreenScaffold::setFailure(AsyncStateView* states, bool retry, const QString& errorName) {
    ErrorView* error = states->errorView();
    if (!errorName.isEmpty())
        error->setObjectName(errorName);
    if (!retry)
        states->setRetry(AsyncStateView::Retry::WhenUnanswered);
}

void ListScreenScaffold::checkChip(const QList<QPushButton*>& chips, const char* key, const QVariant& chosen,
                                   void (*look)(QPushButton* chip, bool chosen)) {
    for (QPushButton* chip : chips) {
        const QVariant value = chip->property(key);
        // A chip without the property yields an invalid QVariant, so an invalid `chosen` selects
        // that chip alone; a valid one selects the chip whose value equals it.
        const bool selected = chosen.isValid() ? value == chosen : !value.isValid();
        // setChecked() emits toggled, not clicked, so the handlers connected by filterChips do not
        // run from here.
        chip->setChecked(selected);
        QFont f = chip->font();
        f.setBold(selected);
        chip->setFont(f);
        look(chip, selected);
    }
}
