class A {
    init(_ a: NSNumber, public b: String, private readonly c: NSNumber = 1){
        super.init();
    }
}
class B : A {
    init(){
        super.init(1);
    }
}
