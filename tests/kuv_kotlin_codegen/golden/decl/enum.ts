enum E { A = 1, B = 2 }
enum S { X = "x", Y = 2 }
enum N {}
enum M { A, B }
