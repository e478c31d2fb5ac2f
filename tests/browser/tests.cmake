quorvel_test(tst_sitelists browser/tst_sitelists.cpp)
quorvel_test(tst_pagetools browser/tst_pagetools.cpp)
