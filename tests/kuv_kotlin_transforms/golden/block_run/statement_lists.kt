fun f(): Unit {
    run {
        a();
        run {
            b();
        }
    }
    if (c) {
        run {
            d();
        }
    }
     else {
        e();
    }
    while(c){
        run {
            g();
        }
    }
    val h = fun(){
        run {
            i();
        }
    }
    ;
    try {
        run {
            j();
        }
    }
     catch (err) {
        run {
            k(err);
        }
    }
}
open class C {
    open fun m(): Unit {
        run {
            n();
        }
    }
}
{
    top();
}
