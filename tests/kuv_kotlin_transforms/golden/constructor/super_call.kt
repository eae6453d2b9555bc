open class A : B {
    constructor(x: Number) : super(x) {
        this.x = x;
        if (x > 0) {
            super(1);
        }
    }
}
open class Twice : B {
    constructor() : super(2) {
        this.y = 2;
    }
}
open class NoSuper {
    constructor(){
        this.z = 1;
    }
}
