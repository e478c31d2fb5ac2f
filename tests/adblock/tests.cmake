# Filter engine core.
quorvel_test(tst_filterengine adblock/tst_filterengine.cpp)
quorvel_test(tst_filtercases adblock/tst_filtercases.cpp)
quorvel_test(tst_filteragreement adblock/tst_filteragreement.cpp)
quorvel_test(tst_filterparser adblock/tst_filterparser.cpp)
quorvel_test(tst_hugepages adblock/tst_hugepages.cpp)
quorvel_test(tst_filtercheck adblock/tst_filtercheck.cpp)
target_compile_definitions(tst_filtercheck PRIVATE
  QUORVEL_FILTER_CHECK="$<TARGET_FILE:quorvel-filter-check>")
add_dependencies(tst_filtercheck quorvel-filter-check)
