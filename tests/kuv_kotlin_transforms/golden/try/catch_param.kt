try {
    a();
}
 catch (e: Throwable) {
    b(e);
}
try {
    a();
}
 catch (e: Error) {
    b(e);
}
try {
    a();
}
 catch ({ message  }) {
    b(message);
}
try {
    a();
}
 catch {
    b();
}
 finally{
    c();
}
fun f(): Unit {
    try {
        a();
    }
     catch (inner: Throwable) {
        try {
            b();
        }
         catch (deeper: Throwable) {}
    }
}
