#pragma once

#include <functional>

class QWidget;

// The widget laid over every page (the till's floating bubble): a feature
// gives its factory when it installs its routes, the window's root builds it
// as a child of the page area, where it sizes and places itself. None until set.
namespace floating_layer {

using Factory = std::function<QWidget*()>;
void setFactory(Factory factory);
const Factory& factory();

// The side bar of navigation entries the window shows (hidden in a narrow window),
// which the floating widget starts clear of; none when there is none.
void setNavigation(QWidget* navigation);
QWidget* navigation();

} // namespace floating_layer
