func outer() -> Void {
    func a() {
        func b() -> Void {}
        if (ok) {
            func c() {}
        }
    }
    for(;;){
        func d() {}
    }
    switch(k){
        case 1:
            func e() {}
    }
    do {
        func h() {}
    }
     catch let err {}
}
