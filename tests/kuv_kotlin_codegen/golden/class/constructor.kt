open class C : B {
    constructor(private readonly a: Number, b: String, public c: Int = 1){
        super(b);
    }
}
open class D {
    private constructor(){}
}
