# Math benchmarks
