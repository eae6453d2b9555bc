if (a) {
    b();
}
 else {
    c();
}
if (a) {
    b();
}
if (a) {
    ;
}
if (a) {
    x();
}
 else {
    if (b) {
        y();
    }
     else {
        z();
    }
}
if (a) {
    if (b) {
        c();
    }
}
