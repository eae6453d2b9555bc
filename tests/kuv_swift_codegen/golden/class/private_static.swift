class A {
    #a: NSNumber = 1;
    static #b: String;
    #m() -> Void {}
    get #g() -> NSNumber {
        return self.#a;
    }
    init {
        `init`();
    }
    ;
    [_ key: String]: Any
}
