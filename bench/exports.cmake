# Exports: the CSV table of 100,000 records and the batch conversion of a 100,000-beacon capture.
# The whole command is timed as a process: build/bin/tlm-decoder --batch kiss FILE --csv
add_executable(exports_bench exports_bench.cpp)
target_link_libraries(exports_bench PRIVATE exports headless_batch beacon_builder benchmark::benchmark)
