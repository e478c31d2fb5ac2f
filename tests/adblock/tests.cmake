# Filter engine core.
quorvel_test(tst_filterengine adblock/tst_filterengine.cpp)
quorvel_test(tst_filtercases adblock/tst_filtercases.cpp)
quorvel_test(tst_filteragreement adblock/tst_filteragreement.cpp)
quorvel_test(tst_filterparser adblock/tst_filterparser.cpp)
