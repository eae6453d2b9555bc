fun greet(name: String): String {
    return "hello " + name;
}
val runBlock1 = run {
    console.log(greet("kuv"));
}
