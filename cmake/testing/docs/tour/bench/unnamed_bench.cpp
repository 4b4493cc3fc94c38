// bench/unnamed_bench.cpp
