# The live client: per-frame cost with 100,000 records in store, and a whole flood into the window.
#   build/bin/live_bench
#   QT_QPA_PLATFORM=offscreen build/bin/live_flood_bench --rate 1000 --seconds 60
#   build/bin/sids_forward_bench --rate 100 --seconds 20 --fail-every 5
#   build/bin/alarm_command_flood_bench --rate 700 --seconds 60
add_executable(live_bench ${CMAKE_CURRENT_LIST_DIR}/live_bench.cpp)
target_link_libraries(live_bench PRIVATE sources beacon_builder benchmark::benchmark)
if(TLM_BUILD_UI)
  add_executable(live_flood_bench ${CMAKE_CURRENT_LIST_DIR}/live_flood_bench.cpp)
  target_link_libraries(live_flood_bench PRIVATE ui beacon_builder)
  target_compile_definitions(live_flood_bench PRIVATE KISS_TEST_SERVER="$<TARGET_FILE:kiss_test_server>")
  add_dependencies(live_flood_bench kiss_test_server)
  add_executable(sids_forward_bench ${CMAKE_CURRENT_LIST_DIR}/sids_forward_bench.cpp)
  target_link_libraries(sids_forward_bench PRIVATE live)
  add_executable(alarm_command_flood_bench ${CMAKE_CURRENT_LIST_DIR}/alarm_command_flood_bench.cpp)
  target_link_libraries(alarm_command_flood_bench PRIVATE live)
endif()
