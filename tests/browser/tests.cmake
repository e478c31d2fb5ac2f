quorvel_test(tst_sitelists browser/tst_sitelists.cpp)
