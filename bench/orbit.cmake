# The orbit stage: SGP4 propagations per second on one core (goal: at least 1,000,000), near
# the earth and in deep space, and seven days of predicted passes of both satellites over one
# station (goal: under 50 ms).
#   build/bin/orbit_bench
add_executable(orbit_bench ${CMAKE_CURRENT_LIST_DIR}/orbit_bench.cpp)
target_link_libraries(orbit_bench PRIVATE orbit benchmark::benchmark)
