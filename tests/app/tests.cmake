quorvel_test(tst_datalocations app/tst_datalocations.cpp)
