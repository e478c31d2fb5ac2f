quorvel_test(tst_pagescripts engines/tst_pagescripts.cpp)
