func f() async -> Promise<Void> {
    for await (var x of xs){}
}
