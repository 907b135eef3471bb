# The core is compiled without QtWidgets: a source of the core that includes a
# Widgets header must fail to build, with the guard's message.
add_library(core_widgets_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/widgets_probe.cpp)
target_link_libraries(core_widgets_probe PRIVATE app_core tavik_core_guard tavik_strict)
add_test(NAME core_layers_refuse_widgets
         COMMAND sh -c "${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target core_widgets_probe 2>&1 | grep -q 'must not use QtWidgets'")
# It builds one object: on a busy machine that waits for the processors like any test.
set_tests_properties(core_layers_refuse_widgets PROPERTIES TIMEOUT ${TAVIK_TEST_TIMEOUT})
