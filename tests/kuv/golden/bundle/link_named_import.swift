func greet(_ name: String) -> String {
    return "hello " + name;
}
console.log(greet("kuv"));
