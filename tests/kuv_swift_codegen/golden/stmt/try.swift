do {
    a();
}
 catch let e {
    b();
}
do {
    a();
}
 catch  {
    b();
}
 finally{
    c();
}
do {} finally{}
