# Reading captures and exports headless, with the frame log kept.
#   build/bin/sources_bench
add_executable(sources_bench ${CMAKE_CURRENT_LIST_DIR}/sources_bench.cpp)
target_link_libraries(sources_bench PRIVATE sources beacon_generator_files benchmark::benchmark)
set(real_export ${CMAKE_CURRENT_LIST_DIR}/../tests/data/satnogs/44420-266-20210409T074243Z-all.csv)
target_compile_definitions(sources_bench PRIVATE TLM_REAL_SATNOGS_EXPORT="${real_export}")
