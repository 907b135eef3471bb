// Found before Qt's own header when the core is compiled: the core holds no
// screen code, so any QtWidgets include stops the build here.
#error "app/core must not use QtWidgets: put screen code in app/ui or app/features"
