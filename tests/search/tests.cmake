quorvel_test(tst_pagescripts search/tst_pagescripts.cpp)
quorvel_test(tst_scriptpolicy search/tst_scriptpolicy.cpp)
quorvel_test(tst_searchlogo search/tst_searchlogo.cpp)
