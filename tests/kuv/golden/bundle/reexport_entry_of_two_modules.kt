val x = 1;
val shared = 2;
val y = 3;
