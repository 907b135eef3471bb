# bench_startup compares korvane's start-up with this minimal Qt Widgets program.
add_executable(bench_minimal_window ${CMAKE_CURRENT_LIST_DIR}/minimal_window.cpp)
target_link_libraries(bench_minimal_window PRIVATE Qt6::Widgets)
# It reports its peak memory with the same function as korvane.
target_include_directories(bench_minimal_window PRIVATE ${CMAKE_SOURCE_DIR}/windows_host)
target_compile_definitions(bench_startup PRIVATE
    KORVANE_PATH="$<TARGET_FILE:korvane>"
    MINIMAL_WINDOW_PATH="$<TARGET_FILE:bench_minimal_window>")
add_dependencies(bench_startup korvane bench_minimal_window)
