# The web view's series: a day of beacons, a million records with points=2000 (goal: under
# 50 ms), and the recorder's series from a day capture.
#   build/bin/web_series_bench
add_executable(web_series_bench ${CMAKE_CURRENT_LIST_DIR}/web_series_bench.cpp)
target_link_libraries(web_series_bench PRIVATE web_content beacon_builder benchmark::benchmark)
