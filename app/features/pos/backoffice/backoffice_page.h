#pragma once

#include "core/providers/async_value.h"
#include "ui/kit/async_state_view.h"

#include <QString>

class AppBar;
class QWidget;

namespace backoffice_page {

// Gives `page` a column holding its app bar titled `title` (also the window
// title); the page adds its body below with page->layout()->addWidget().
AppBar* addBar(QWidget* page, const QString& title);

// Shows loading, or "Erreur : " and the failure; true when the value has no data to show.
template <class T> bool showPending(AsyncStateView* states, const AsyncValue<T>& value) {
    switch (value.display()) {
    case AsyncDisplay::Loading:
        states->showLoading();
        return true;
    case AsyncDisplay::Error:
        states->showError(QStringLiteral("Erreur : ") + value.errorMessage());
        return true;
    case AsyncDisplay::Data:
        break;
    }
    return false;
}

} // namespace backoffice_page
