# A feature reaches the window through app/ui: a source of a feature that
# includes the application's root must fail to build, with the guard's message.
add_library(features_root_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/root_probe.cpp)
target_include_directories(features_root_probe BEFORE PRIVATE ${TAVIK_FEATURES_GUARD})
target_link_libraries(features_root_probe PRIVATE app_ui tavik_strict)
add_test(NAME features_layers_refuse_root
         COMMAND sh -c "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target features_root_probe 2>&1 | grep -q 'must not include the application root'")
set_tests_properties(features_layers_refuse_root PROPERTIES TIMEOUT 120)
