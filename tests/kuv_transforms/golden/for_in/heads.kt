for(k in obj){
    f(k);
}
for(k in obj)f(k);
for(val [a, b] in obj){}
for(k in obj){}
for (val x of list){
    for(inner in x)g(inner);
}
