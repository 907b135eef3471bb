# features_payout_tst_demo_payout reads the demo backend's payout books.
target_sources(features_payout_tst_demo_payout PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_payout.cpp
               ${CMAKE_SOURCE_DIR}/tools/demo_backend/demo_accounts.cpp)
target_include_directories(features_payout_tst_demo_payout PRIVATE ${CMAKE_SOURCE_DIR}/tools/demo_backend)
