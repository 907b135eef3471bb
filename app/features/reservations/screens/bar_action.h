#pragma once

#include <QString>

class QToolButton;
class QWidget;

// An app bar's icon action with its tooltip, which also names it for screen readers.
QToolButton* barAction(char32_t icon, const QString& tooltip, QWidget* parent);
