# Fuzzers of this area: vezod_add_fuzzer(Fuzz<Name> SOURCES ... HEADERS ...)
