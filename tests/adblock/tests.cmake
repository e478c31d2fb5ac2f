# Filter engine core: no browser in them (see quorvel_core_test()). One
# test per module with behaviour of its own; the headers beside them
# (enginecases.h, guardedbuffer.h, scantexts.h) are shared by several.
quorvel_core_test(tst_filterparser adblock/tst_filterparser.cpp)
quorvel_core_test(tst_cosmeticparser adblock/tst_cosmeticparser.cpp)
quorvel_core_test(tst_filterset adblock/tst_filterset.cpp)
quorvel_core_test(tst_url adblock/tst_url.cpp)
quorvel_core_test(tst_hashing adblock/tst_hashing.cpp)
quorvel_core_test(tst_bytescan adblock/tst_bytescan.cpp)
quorvel_core_test(tst_pattern adblock/tst_pattern.cpp)
quorvel_core_test(tst_lazyregex adblock/tst_lazyregex.cpp)
quorvel_core_test(tst_request adblock/tst_request.cpp)
quorvel_core_test(tst_requesttype adblock/tst_requesttype.cpp)
quorvel_core_test(tst_domainresolver adblock/tst_domainresolver.cpp)
quorvel_core_test(tst_domainlist adblock/tst_domainlist.cpp)
quorvel_core_test(tst_tokenindex adblock/tst_tokenindex.cpp)
quorvel_core_test(tst_pageexceptions adblock/tst_pageexceptions.cpp)
quorvel_core_test(tst_cosmeticindex adblock/tst_cosmeticindex.cpp)
quorvel_core_test(tst_hugepages adblock/tst_hugepages.cpp)
quorvel_core_test(tst_buildarena adblock/tst_buildarena.cpp)
quorvel_core_test(tst_engine adblock/tst_engine.cpp)
# The whole engine against committed data: the filter cases, and the
# agreement with reference engines on a sample of requests.
quorvel_core_test(tst_filtercases adblock/tst_filtercases.cpp)
# Its cases are JSON, read by a header-only library.
target_link_libraries(tst_filtercases PRIVATE nlohmann_json::nlohmann_json)
quorvel_core_test(tst_filteragreement adblock/tst_filteragreement.cpp)
# The quorvel-filter-check tool, run as a user runs it.
quorvel_core_test(tst_filtercheck adblock/tst_filtercheck.cpp)
target_compile_definitions(tst_filtercheck PRIVATE
  QUORVEL_FILTER_CHECK="$<TARGET_FILE:quorvel-filter-check>")
add_dependencies(tst_filtercheck quorvel-filter-check)
