# The window's speed with 100,000 records: a channel click through to the replotted chart, the
# group chart, the line chart and the frame log's repaint. Runs on the offscreen platform.
#   build/bin/ui_bench
add_executable(ui_bench ${CMAKE_CURRENT_LIST_DIR}/ui_bench.cpp
                        ${CMAKE_CURRENT_LIST_DIR}/window_bench_main.cpp)
target_link_libraries(ui_bench PRIVATE ui beacon_builder benchmark::benchmark)

# Opening a 100,000-beacon capture in the window until the chart is drawn and input is taken.
#   build/bin/ui_open_bench
add_executable(ui_open_bench ${CMAKE_CURRENT_LIST_DIR}/ui_open_bench.cpp)
target_link_libraries(ui_open_bench PRIVATE ui beacon_generator_files benchmark::benchmark)

# The Alarms and Passes tabs with a million records: the pass list from scratch and per live
# beacon, the alarm list's paging and a new alarm.
#   build/bin/watch_bench
add_executable(watch_bench ${CMAKE_CURRENT_LIST_DIR}/watch_bench.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/window_bench_main.cpp)
target_link_libraries(watch_bench PRIVATE ui beacon_builder benchmark::benchmark)
# A whole capture open in the window: the open, the peak memory and each chart action on the row
# and the time axis. bench/window_scale.sh runs it at 1,000,000 and 10,000,000 beacons.
#   build/bin/window_scale_bench CAPTURE [REPEATS]
add_executable(window_scale_bench ${CMAKE_CURRENT_LIST_DIR}/window_scale_bench.cpp)
target_link_libraries(window_scale_bench PRIVATE ui)
