func f(_ x: String) async {
    await g(x);
}
func id(_ x: T) -> T {
    return x;
}
func typed(_ n: NSNumber) {
    use(n);
}
