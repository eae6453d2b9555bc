fun over(a: Number): Unit;
fun over(a: Any): Unit {}
fun none() {}
fun <const T : V = W> tp(a: T, b: Number = 1): Unit {}
