# Filter engine core: no browser in them (see quorvel_core_test()).
quorvel_core_test(tst_filterengine adblock/tst_filterengine.cpp)
quorvel_core_test(tst_filtercases adblock/tst_filtercases.cpp)
# Its cases are JSON, read by a header-only library.
target_link_libraries(tst_filtercases PRIVATE nlohmann_json::nlohmann_json)
quorvel_core_test(tst_filteragreement adblock/tst_filteragreement.cpp)
quorvel_core_test(tst_elementhiding adblock/tst_elementhiding.cpp)
quorvel_core_test(tst_filterparser adblock/tst_filterparser.cpp)
quorvel_core_test(tst_hugepages adblock/tst_hugepages.cpp)
quorvel_core_test(tst_bytescan adblock/tst_bytescan.cpp)
quorvel_core_test(tst_filtercheck adblock/tst_filtercheck.cpp)
target_compile_definitions(tst_filtercheck PRIVATE
  QUORVEL_FILTER_CHECK="$<TARGET_FILE:quorvel-filter-check>")
add_dependencies(tst_filtercheck quorvel-filter-check)
