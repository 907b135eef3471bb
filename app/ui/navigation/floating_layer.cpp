/*
 * Holds one widget factory and one navigation pointer for the whole process, each in a
 * function-local static built on first use.
 */
#include "ui/navigation/floating_layer.h"

#include <QPointer>
#include <QWidget>

namespace floating_layer {

namespace {

Factory& stored() {
    static Factory factory;
    return factory;
}

// A QPointer, so navigation() returns null once that widget is deleted.
QPointer<QWidget>& storedNavigation() {
    static QPointer<QWidget> navigation;
    return navigation;
}

} // namespace

void setFactory(Factory factory) {
    stored() = std::move(factory);
}

const Factory& factory() {
    return stored();
}

void setNavigation(QWidget* navigation) {
    storedNavigation() = navigation;
}

QWidget* navigation() {
    return storedNavigation();
}

} // namespace floating_layer
