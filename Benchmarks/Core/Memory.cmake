# Memory benchmarks
