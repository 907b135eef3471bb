# The program that tst_replay_killed starts and kills in the middle of a replay.
add_executable(app_replay_helper ${CMAKE_CURRENT_LIST_DIR}/replay_helper.cpp)
target_link_libraries(app_replay_helper PRIVATE test_support)
target_compile_definitions(app_tst_replay_killed PRIVATE REPLAY_HELPER_PATH="$<TARGET_FILE:app_replay_helper>")
add_dependencies(app_tst_replay_killed app_replay_helper)

# app_tst_screen_sizes opens every page over the demo backend's data.
file(GLOB DEMO_SEEDS ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_*.cpp)
target_sources(app_tst_screen_sizes PRIVATE ${DEMO_SEEDS})
target_include_directories(app_tst_screen_sizes PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend)
