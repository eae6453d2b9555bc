class A : B {
    init(){
        super.init(a);
        super.foo();
        super["x"];
    }
}
