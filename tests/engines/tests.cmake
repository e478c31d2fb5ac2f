quorvel_test(tst_pagescripts engines/tst_pagescripts.cpp)
quorvel_test(tst_scriptpolicy engines/tst_scriptpolicy.cpp)
quorvel_test(tst_injection engines/tst_injection.cpp)
