#include "ui/navigation/floating_layer.h"

namespace floating_layer {

namespace {

Factory& stored() {
    static Factory factory;
    return factory;
}

} // namespace

void setFactory(Factory factory) {
    stored() = std::move(factory);
}

const Factory& factory() {
    return stored();
}

} // namespace floating_layer
