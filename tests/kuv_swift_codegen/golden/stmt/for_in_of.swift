for var k in o{
    a(k);
}
for k in oa();
for (var v of list){
    a(v);
}
for (var [a, b] of pairs){}
