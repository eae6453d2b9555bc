{
    var i = 0;
    while(i < n){
        f(i);
        i++;
    }
}
while(true){
    g();
}
{
    i = 0;
    while(i < 3){
        h(i);
    }
}
while(i < 3){
    k();
    i++;
}
