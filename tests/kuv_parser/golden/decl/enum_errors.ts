enum E { A B C, [k] = 1, 0x10 = 2, D = 3 E = 4 }
