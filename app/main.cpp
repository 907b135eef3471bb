#include "app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Builds the application's root. The arguments are accepted and ignored.
QWidget* tavik_app_create_root(int argc, const char* const* argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("TavikEventApp"));
    root->setWindowTitle(QStringLiteral(TAVIK_APP_TITLE));
    auto* layout = new QVBoxLayout(root);
    auto* title = new QLabel(QStringLiteral(TAVIK_APP_TITLE), root);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    return root;
}
