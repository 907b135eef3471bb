/*
 * Gives a page a vertical layout without margins or spacing and puts the app bar in first, so
 * later widgets land below it.
 */
#include "features/pos/backoffice/backoffice_page.h"

#include "ui/widgets/app_bar.h"

#include <QVBoxLayout>

namespace backoffice_page {

AppBar* addBar(QWidget* page, const QString& title) {
    page->setWindowTitle(title);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title, page);
    layout->addWidget(bar);
    return bar;
}

} // namespace backoffice_page
