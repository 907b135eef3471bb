# The program's tests. tst_quorvel_window drives the window in-process; the
# others start the built korvane, with the real library or with stand-ins
# that print what the program passes them.
foreach(variant fake_app fake_app_noentry)
    add_library(host_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/fake_app.cpp)
    set_target_properties(host_${variant} PROPERTIES PREFIX "" SUFFIX ".so")
    target_include_directories(host_${variant} PRIVATE ${CMAKE_SOURCE_DIR}/app)
    target_link_libraries(host_${variant} PRIVATE Qt6::Widgets)
endforeach()
target_compile_definitions(host_fake_app_noentry PRIVATE FAKE_APP_NO_ENTRY)

target_link_libraries(host_tst_quorvel_window PRIVATE korvane_host)
target_compile_definitions(host_tst_quorvel_window PRIVATE APP_LIBRARY_PATH="$<TARGET_FILE:app>")

target_compile_definitions(host_tst_korvane PRIVATE
    KORVANE_PATH="$<TARGET_FILE:korvane>"
    FAKE_APP_PATH="$<TARGET_FILE:host_fake_app>"
    FAKE_APP_NOENTRY_PATH="$<TARGET_FILE:host_fake_app_noentry>")
add_dependencies(host_tst_korvane korvane host_fake_app host_fake_app_noentry)
