while(a)b();
while(a){
    b();
}
repeat {
    a();
}
while (b)
repeat {}while (b)
repeat a();
while (b)
