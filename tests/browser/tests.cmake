quorvel_test(tst_addressinput browser/tst_addressinput.cpp)
quorvel_test(tst_window browser/tst_window.cpp)
