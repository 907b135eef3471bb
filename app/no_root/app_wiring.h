// Found before the application's root when a feature is compiled: a feature
// reaches the window through app/ui (routes, floating_layer), never the root.
#error "app/features must not include the application root: go through app/ui (routes, floating_layer)"
