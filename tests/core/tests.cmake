quorvel_test(tst_datalocations core/tst_datalocations.cpp)
quorvel_test(tst_singleinstance core/tst_singleinstance.cpp)
quorvel_test(tst_privatefiles core/tst_privatefiles.cpp)
