# features_pos_tst_pos_sync_hostile is a program of its own, so that adding it
# leaves the other programs' batches as they were.

# features_pos_tst_pos_sync_schedule is a program of its own too. Its long run
# (3,000 more schedules) is started by hand: cmake --build … --target pos_sync_schedule_long
add_custom_target(pos_sync_schedule_long
    COMMAND ${CMAKE_COMMAND} -E env ${TAVIK_TEST_ENV} TAVIK_SCHEDULE_SEEDS=3000
            $<TARGET_FILE:features_pos_tst_pos_sync_schedule>
    DEPENDS features_pos_tst_pos_sync_schedule
    USES_TERMINAL)
# features_pos_tst_pos_account_scope is a program of its own, so that adding it
# leaves the other programs' batches as they were.
# features_pos_tst_pos_view_crossings is a program of its own, so that adding it
# leaves the other programs' batches as they were.
