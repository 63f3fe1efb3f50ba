# Strings benchmarks
