quorvel_test(tst_recordfiles records/tst_recordfiles.cpp)
