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

} // namespace floating_layer
