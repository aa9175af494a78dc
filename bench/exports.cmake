# Exports: the CSV table of 100,000 records and the batch conversion of a 100,000-beacon capture.
add_executable(exports_bench exports_bench.cpp)
target_link_libraries(exports_bench PRIVATE exports beacon_builder benchmark::benchmark)

add_executable(exports_batch_driver exports_batch_driver.cpp)
target_link_libraries(exports_batch_driver PRIVATE exports)
