quorvel_test(tst_addressinput browser/tst_addressinput.cpp)
quorvel_test(tst_window browser/tst_window.cpp)
quorvel_test(tst_sitelists browser/tst_sitelists.cpp)
quorvel_test(tst_pagetools browser/tst_pagetools.cpp)
